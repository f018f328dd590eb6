// The photo archive's package: the viewer of its photo cards.
#include "Fra_WEKInfoFotoKort.h"
#include "OXA_PackageInitInclude.h"

static void setUpWEKInfoPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TframeWEKInfoFotoKort>(QStringLiteral("TframeWEKInfoFotoKort")));
}

OXA_VIEWER_PACKAGE(setUpWEKInfoPackage)
