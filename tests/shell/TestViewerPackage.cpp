// A viewer package for the tests: two viewer classes that record the objects they are asked to
// show (in the property "viewedKeys"), so a test sees which one the program chose.
#include "Fra_ObjectViewer.h"
#include "OXA_PackageInitInclude.h"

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
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<TOxaTestViewerA>(QStringLiteral("TOxaTestViewerA")));
  package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<TOxaTestViewerB>(QStringLiteral("TOxaTestViewerB")));
}

OXA_VIEWER_PACKAGE(setUpTestPackage)

#include "TestViewerPackage.moc"
