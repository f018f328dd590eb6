// The photo-sheet package: the viewer of a photo archive's photo sheets.
#include "Fra_Fotoark1.h"
#include "OXA_PackageInitInclude.h"

static void setUpFotoark1Package(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAVFotoark1>(QStringLiteral("TOXAVFotoark1")));
}

OXA_VIEWER_PACKAGE(setUpFotoark1Package)
