// The package of the shared media-group frames: the frame that lists an object's photographs, and
// the full frame, which shows a row's photographs or one photograph.
#include "Fra_MediaGruppeEnhet.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "OXA_PackageInitInclude.h"

static void setUpMediagrupperPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TfraMediaGruppeEnhet_Enkel>(
      QStringLiteral("TfraMediaGruppeEnhet_Enkel")));
  package.AddViewerClass(
      oxa::TOxaObjectViewerFrame::FrameClass<oxa::TfraMediaGruppeEnhet>(QStringLiteral("TfraMediaGruppeEnhet")));
}

OXA_VIEWER_PACKAGE(setUpMediagrupperPackage)
