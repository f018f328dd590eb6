// A viewer package for the tests: two viewer classes that record the objects they are asked to
// show (in the property "viewedKeys"), so a test sees which one the program chose. It is built
// again under other file names with other names for its classes (OXA_TEST_VIEWER_A and _B), for
// tests whose viewers no other test may name.
#include "Fra_ObjectViewer.h"
#include "OXA_PackageInitInclude.h"

#ifndef OXA_TEST_VIEWER_A
#define OXA_TEST_VIEWER_A "TOxaTestViewerA"
#define OXA_TEST_VIEWER_B "TOxaTestViewerB"
#endif

#include <QtCore/QStringList>
#include <QtCore/QVariant>

class TOxaTestViewerA : public oxa::TOxaObjectViewerFrame {
  Q_OBJECT
 public:
  explicit TOxaTestViewerA(QWidget* parent = nullptr)
      : oxa::TOxaObjectViewerFrame(parent, QStringLiteral("OxaTestViewerA")) {}
  void ViewObject(const QString& key, std::shared_ptr<oxa::IOXAObjectViewerArgument>) override {
    setProperty("viewedKeys", property("viewedKeys").toStringList() << key);
  }
  void ClearObject(bool) override {}
};

class TOxaTestViewerB : public TOxaTestViewerA {
  Q_OBJECT
 public:
  using TOxaTestViewerA::TOxaTestViewerA;
};

static void setUpTestPackage(oxa::IOXADynamicLoadPackageEx& package) {
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<TOxaTestViewerA>(QString::fromUtf8(OXA_TEST_VIEWER_A)));
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<TOxaTestViewerB>(QString::fromUtf8(OXA_TEST_VIEWER_B)));
}

OXA_VIEWER_PACKAGE(setUpTestPackage)

#include "TestViewerPackage.moc"
