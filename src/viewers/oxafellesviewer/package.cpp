// The common viewer package: the HTML view, which shows any object of any table. Its code lives in
// the program (the program exports it to its packages); the package only names the class.
#include "Fra_ViewHTML.h"
#include "OXA_PackageInitInclude.h"

static void setUpFellesViewer(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOxaViewHTML>(QStringLiteral("TOxaViewHTML")));
}

OXA_VIEWER_PACKAGE(setUpFellesViewer)
