// The church collection's package: its object viewer.
#include "OXAV_Kirkesamlingen_Gjenstand.h"
#include "OXA_PackageInitInclude.h"

// Handed to the macro below; it adds the viewer's frame class to the package under the class's own
// name.
static void setUpKirkesamlingenPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Kirkesamlingen_Gjenstand>(
      QStringLiteral("TOXAV_Kirkesamlingen_Gjenstand")));
}

OXA_VIEWER_PACKAGE(setUpKirkesamlingenPackage)
