#pragma once
// What the tests of a photographer's work share: pictures of one colour with their name written
// along the bottom, saved as a camera's JPEGs; the file dialog answered with them as a user
// chooses several files; the settings of the automatic upload filled in as a photographer fills
// them; and the pictures told apart by the mean colour of their middle.

#include "DbTestSupport.h"
#include "F_BildeInnlegging.h"
#include "F_CaptureOneProperties.h"
#include "SystemViewersTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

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

// Text typed into a line edit, as the user replaces what it held.
inline void typeInto(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// A photographer at the windows of an upload, for a test's dialog answers: the batch window worked
// as the user works it (the files of the folder chosen in its file dialog, "Legg inn bilder!"
// pressed, the run waited for), the role of a dropped photograph chosen (the first), the settings of
// the automatic upload filled in, and a message read and closed. Other dialogs are not taken.
struct PhotographerAnswers {
  QTemporaryDir dir;   // where the pictures are
  QStringList chosen;  // the files the file dialog is answered with
  QStringList told;    // messages read and closed
  int batchWindows = 0;
  int setupWindows = 0;  // the batch window opened for its set-up only
  int roleDialogs = 0;
  QStringList settings;   // each "Innstillinger" as it was left
  bool xmlFirst = false;  // "Rediger XML" pressed before "Endre..."

  // The folders of the automatic upload, in the pictures' folder: the developing program's raw
  // files, its developed files (watched) and the transferred ones.
  QString folder(const char* name) const {
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    return path;
  }
  QString rawFolder() const { return folder("raw"); }
  QString developedFolder() const { return folder("fremkalt"); }
  QString transferredFolder() const { return folder("overfort"); }

  // "Innstillinger" of the automatic upload: the three folders and the raw extension typed, the
  // media card and relation chosen with "Endre..." where the dialog offers them, the process string
  // made in the batch window's set-up ("Rediger XML", left with "OK"), and "OK". Each dialog is
  // noted as it was left: the media card / the relation it names, or "-" without that group.
  void fillSettings(TfrmCaptureOneProperties& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    typeInto(d.findChild<QLineEdit*>(QStringLiteral("txtRawMappe")), rawFolder());
    typeInto(d.findChild<QLineEdit*>(QStringLiteral("txtFremkalteMappe")), developedFolder());
    typeInto(d.findChild<QLineEdit*>(QStringLiteral("txtOverfoerteMappe")), transferredFolder());
    typeInto(d.findChild<QComboBox*>(QStringLiteral("cboRawEkstensjon"))->lineEdit(), QStringLiteral("CR2"));
    auto* group = d.findChild<QGroupBox*>(QStringLiteral("grpMediakort"));
    if (group->isHidden()) {
      settings << QStringLiteral("-");
    } else {
      // "Rediger XML" pressed before a media card is chosen asks for the card first.
      QTest::mouseClick(d.findChild<QPushButton*>(xmlFirst ? QStringLiteral("btnRedigerXML")
                                                           : QStringLiteral("btnEndre")),
                        Qt::LeftButton);
      settings << d.findChild<QLineEdit*>(QStringLiteral("txtMediakort"))->text() + u'/' +
                      d.findChild<QLineEdit*>(QStringLiteral("txtRelasjon"))->text();
    }
    // The process string is made for the media card chosen (already, when it was pressed first).
    if (!xmlFirst || group->isHidden())
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnRedigerXML")), Qt::LeftButton);
    EXPECT_FALSE(d.findChild<QPlainTextEdit*>(QStringLiteral("memXMLScript"))->toPlainText().trimmed().isEmpty())
        << "the process string of the batch window's set-up";
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  }

  bool answer(QDialog& d) {
    if (auto* properties = qobject_cast<TfrmCaptureOneProperties*>(&d)) {
      fillSettings(*properties);
      return true;
    }
    auto* batch = qobject_cast<TfrmBildeInnlegging*>(&d);
    if (batch && child<QWidget>(batch, "pnlFilvalg")->isHidden()) {
      // The batch window in its set-up only: the photo set-up as it stands, and "OK".
      batch->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(batch));
      QTest::mouseClick(child<QPushButton>(batch, "btnOK"), Qt::LeftButton);
      ++setupWindows;
      return true;
    }
    if (auto* window = batch) {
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
    // The role of a dropped photograph: the first, clicked, and "OK".
    if (auto* roles = d.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"))) {
      d.show();
      QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, roles->visualItemRect(roles->item(0, 0)).center());
      for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) b->click();
      d.hide();
      ++roleDialogs;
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
