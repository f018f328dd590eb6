// The topark case package: the viewer of the archive's cases.
#include "OXAV_FrameOXAToparkSak.h"
#include "OXA_PackageInitInclude.h"

static void setUpToparkSakPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_ToparkSak>(QStringLiteral("TOXAV_ToparkSak")));
}

OXA_VIEWER_PACKAGE(setUpToparkSakPackage)
