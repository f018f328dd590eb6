// The museum-system case package: the viewer of the museum system's case log.
#include "OXAV_MuseumSystemSak.h"
#include "OXA_PackageInitInclude.h"

static void setUpMuseumSystemSakPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_MuseumSystemSak>(QStringLiteral("TOXAV_MuseumSystemSak")));
}

OXA_VIEWER_PACKAGE(setUpMuseumSystemSakPackage)
