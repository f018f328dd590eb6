// The archive package: the first viewer of a physical document.
#include "OXA_PackageInitInclude.h"
#include "U_Topark_Operasjoner.h"
#include "V_Arkiv_Dokument.h"

static void setUpArkivPackage(oxa::IOXADynamicLoadPackageEx& package);

OXA_VIEWER_PACKAGE(setUpArkivPackage)

static void setUpArkivPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Arkiv_Dokument>(QStringLiteral("TOXAV_Arkiv_Dokument")));
  // The archive's operations on its document table, for the search window's menus.
  for (const auto& [name, handler] : oxa::ToparkOperasjonsHandlere()) package.AddOperationHandler(name, handler);
  // The folder tree opens documents and pages through the host this package was registered with.
  oxa::SettToparkDokumentAapner(oxaPackageInclude.Host());
}
