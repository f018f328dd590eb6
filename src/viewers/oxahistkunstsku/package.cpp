// The historical art collection's package: the work viewer of its works.
#include "OXAV_HistKunstSku_Verk.h"
#include "OXA_PackageInitInclude.h"

static void setUpHistKunstSkuPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOxav_HistKunstSku_Verk>(QStringLiteral("TOxav_HistKunstSku_Verk")));
}

OXA_VIEWER_PACKAGE(setUpHistKunstSkuPackage)
