// The rural collection's package: its object viewer.
#include "OXAV_Bygdesamlingen_Gjenstand.h"
#include "OXA_PackageInitInclude.h"

// The macro at the end of the file receives this function; the string repeats the class name apart
// from the template argument.
static void setUpBygdesamlingenPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Bygdesamlingen_Gjenstand>(
      QStringLiteral("TOXAV_Bygdesamlingen_Gjenstand")));
}

OXA_VIEWER_PACKAGE(setUpBygdesamlingenPackage)
