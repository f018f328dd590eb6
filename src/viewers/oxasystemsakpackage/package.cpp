// The system-case package: the viewer of the system's own case log.
#include "OXAV_SystemSak.h"
#include "OXA_PackageInitInclude.h"

static void setUpSystemSakPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_SystemSak>(QStringLiteral("TOXAV_SystemSak")));
}

OXA_VIEWER_PACKAGE(setUpSystemSakPackage)
