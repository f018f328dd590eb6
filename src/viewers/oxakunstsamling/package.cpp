// The art collection's package: the work viewer of its works.
#include "OXAV_Kunstsamling_Verk.h"
#include "OXA_PackageInitInclude.h"

static void setUpKunstsamlingPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOxavKunstsamlingVerk>(QStringLiteral("TOxavKunstsamlingVerk")));
}

OXA_VIEWER_PACKAGE(setUpKunstsamlingPackage)
