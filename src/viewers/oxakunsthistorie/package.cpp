// The art history's package: the frame of its work cards.
#include "Fra_Verk_kunsthistorie.h"
#include "OXA_PackageInitInclude.h"

static void setUpKunsthistoriePackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TframeVerkKunsthistorie>(QStringLiteral("TframeVerkKunsthistorie")));
}

OXA_VIEWER_PACKAGE(setUpKunsthistoriePackage)
