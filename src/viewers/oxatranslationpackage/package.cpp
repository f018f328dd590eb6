// The translation package: the viewer of the program's text strings.
#include "OXAV_FrameOXATranslationViewer.h"
#include "OXA_PackageInitInclude.h"

static void setUpTranslationPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXATranslationViewer>(QStringLiteral("TOXATranslationViewer")));
}

OXA_VIEWER_PACKAGE(setUpTranslationPackage)
