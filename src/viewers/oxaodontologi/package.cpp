// The odontological collection's package: its object viewer.
#include "OXAV_FrameOXAOdontologiViewer.h"
#include "OXA_PackageInitInclude.h"

// Registers the viewer's frame class under the text TOXAOdontologiViewer; the macro below takes
// this function as the package's set-up.
static void setUpOdontologiPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAOdontologiViewer>(QStringLiteral("TOXAOdontologiViewer")));
}

OXA_VIEWER_PACKAGE(setUpOdontologiPackage)
