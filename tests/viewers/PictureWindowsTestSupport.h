#pragma once
// What the picture window tests share: the demo's media files by card, media files of a test's
// own, the window's commands by name, and a main window with an MDI area that the picture windows
// open in, with errors sent to the error routine noted.

#include "DbTestSupport.h"
#include "ErrorRoutine.h"
#include "L1basis.h"
#include "MediaTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>

namespace oxa::test {

// The media file of a demo photo card (cards 1 to 12 hold JPEGs; 20 a TIFF of three pages, 21 a
// PNG, 22 the large JPEG).
qint64 demoMediaFile(int card);
// A media file of the test's own with the given content (SQL; null: a media file without picture).
qint64 ownMediaFile(const QString& contentSql);
// The window's commands and fields, by their names in the form.
QAction* act(QWidget* window, const char* name);
QLineEdit* field(QWidget* window, const char* name);
// Which of red, green and blue is strongest at the point.
char mainColour(const QImage& image, QPoint at);

class PictureWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QMdiSubWindow* subOf(QWidget* w) const { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
  // The main window as it looks, kept in the artifacts folder.
  void shot(const QString& name);
  MediaDemo demo;
  std::unique_ptr<QMainWindow> main;
  QMdiArea* area = nullptr;
  QStringList reported;
};

}  // namespace oxa::test
