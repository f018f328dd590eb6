// The package of the collection: its object viewer.
#include "V_Tekstilsamlingen_Gjenstand.h"
#include "OXA_PackageInitInclude.h"

static void setUpPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Tekstilsamlingen_Gjenstand>(
      QStringLiteral("TOXAV_Tekstilsamlingen_Gjenstand")));
}

OXA_VIEWER_PACKAGE(setUpPackage)
