// The topark package: the second viewer of a physical document.
#include "OXA_PackageInitInclude.h"
#include "V_Topark_Dokument.h"

static void setUpToparkPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Topark_Dokument>(QStringLiteral("TOXAV_Topark_Dokument")));
}

OXA_VIEWER_PACKAGE(setUpToparkPackage)
