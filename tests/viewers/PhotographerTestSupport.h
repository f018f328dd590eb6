#pragma once
// What the tests of a photographer's work share: pictures of one colour with their name written
// along the bottom, saved as a camera's JPEGs; the file dialog answered with them as a user
// chooses several files; and the pictures told apart by the mean colour of their middle.

#include "DbTestSupport.h"
#include "F_BildeInnlegging.h"
#include "SystemViewersTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace oxa::test {

// The mean colour of the middle of a picture; invalid for no picture.
inline QColor middleColour(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRect middle(rgb.width() / 4, rgb.height() / 4, std::max(1, rgb.width() / 2), std::max(1, rgb.height() / 2));
  qint64 r = 0, g = 0, b = 0, n = 0;
  for (int y = middle.top(); y <= middle.bottom(); ++y)
    for (int x = middle.left(); x <= middle.right(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      r += qRed(p);
      g += qGreen(p);
      b += qBlue(p);
      ++n;
    }
  return QColor(int(r / n), int(g / n), int(b / n));
}

// Near enough to be the same picture after JPEG and scaling.
inline bool near(const QColor& a, const QColor& b) {
  return a.isValid() && std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
         std::abs(a.blue() - b.blue()) < 40;
}

inline std::string colourText(const QColor& c) { return c.isValid() ? c.name().toStdString() : "(ingen)"; }

// A picture of one colour with its name on it, as a camera's JPEG in the folder; its full path.
inline QString colourPicture(const QString& folder, const QString& stem, const QColor& colour) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 400, 640, 80), Qt::AlignCenter, stem);
  p.end();
  const QString path = QDir(folder).filePath(uniqueName(stem) + QStringLiteral(".jpg"));
  EXPECT_TRUE(image.save(path, "JPEG", 90));
  return path;
}

// The file dialog answered as a user chooses the files of one folder: the folder opened, their
// names typed as the dialog writes several chosen files, and "Open".
inline void chooseFiles(QFileDialog& files, const QString& folder, const QStringList& chosen) {
  files.show();
  files.setDirectory(folder);
  auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_NE(name, nullptr);
  if (!name) return;
  QStringList quoted;
  for (const QString& f : chosen) quoted << u'"' + QFileInfo(f).fileName() + u'"';
  name->setText(quoted.join(u' '));
  static_cast<QDialog&>(files).accept();
  EXPECT_EQ(files.selectedFiles().size(), chosen.size()) << files.selectedFiles().join(u',').toStdString();
}

// A photographer at the windows of an upload, for a test's dialog answers: the batch window worked
// as the user works it (the files of the folder chosen in its file dialog, "Legg inn bilder!"
// pressed, the run waited for), and a message read and closed. Other dialogs are not taken.
struct PhotographerAnswers {
  QTemporaryDir dir;   // where the pictures are
  QStringList chosen;  // the files the file dialog is answered with
  QStringList told;    // messages read and closed
  int batchWindows = 0;

  bool answer(QDialog& d) {
    if (auto* window = qobject_cast<TfrmBildeInnlegging*>(&d)) {
      ++batchWindows;
      window->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
      QTest::mouseClick(child<QPushButton>(window, "btnVelgBilder"), Qt::LeftButton);
      QTest::mouseClick(child<QPushButton>(window, "btnLeggInnBilder"), Qt::LeftButton);
      EXPECT_TRUE(waitUntil([window] { return !window->Kjorer(); }, 120000));
      QCoreApplication::processEvents();
      return true;
    }
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
      chooseFiles(*files, dir.path(), chosen);
      return true;
    }
    auto* box = qobject_cast<QMessageBox*>(&d);
    if (box && !box->button(QMessageBox::Yes)) {
      told << box->text();
      d.accept();
      return true;
    }
    return false;
  }
};

}  // namespace oxa::test
