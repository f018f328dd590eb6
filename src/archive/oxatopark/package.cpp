// The topark package: the second viewer of a physical document.
#include "OXA_PackageInitInclude.h"
#include "U_Topark_Operasjoner.h"
#include "V_Topark_Dokument.h"

static void setUpToparkPackage(oxa::IOXADynamicLoadPackageEx& package);

OXA_VIEWER_PACKAGE(setUpToparkPackage)

static void setUpToparkPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Topark_Dokument>(QStringLiteral("TOXAV_Topark_Dokument")));
  // The archive's operations on its document table, for the search window's menus.
  for (const auto& [name, handler] : oxa::ToparkOperasjonsHandlere()) package.AddOperationHandler(name, handler);
  // The folder tree opens documents and pages through the host this package was registered with.
  oxa::SettToparkDokumentAapner(oxaPackageInclude.Host());
}
