// The archive package: the first viewer of a physical document.
#include "OXA_PackageInitInclude.h"
#include "V_Arkiv_Dokument.h"

static void setUpArkivPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Arkiv_Dokument>(QStringLiteral("TOXAV_Arkiv_Dokument")));
}

OXA_VIEWER_PACKAGE(setUpArkivPackage)
