// The art history's person package: the viewer of its persons and organisations.
#include "OXAV_KunsthistoriePerson.h"
#include "OXA_PackageInitInclude.h"

static void setUpKunsthistoriePersonPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_KunsthistoriePerson>(
      QStringLiteral("TOXAV_KunsthistoriePerson")));
}

OXA_VIEWER_PACKAGE(setUpKunsthistoriePersonPackage)
