// The version window: the program's name and version on the first page, the version strings of
// the loaded modules on the second, "Kopier", and clicks on the picture and the link.
#include "DbTestSupport.h"
#include "OXAF_FSplash.h"
#include "OXAF_FVersionInfo.h"
#include "Exception.h"
#include "OXA_VersionStamp.h"

#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

OXA_VERSION_STAMP(3, 1, 4, 15,
                  "ProductName=OXA samlingsklient\n"
                  "CompanyName=OXA\n"
                  "FileDescription=Prøve av versjonsvindauget\n")

using namespace oxa;

namespace {

// A splash picture of our own: a green corner (the see-through colour) and a dark field with the
// name.
QPixmap splashPicture() {
  QPixmap p(580, 350);
  p.fill(QColor(0, 128, 0));
  QPainter painter(&p);
  painter.setBrush(QColor(30, 50, 80));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRect(0, 0, 580, 350), 12, 12);
  painter.setPen(Qt::white);
  QFont f = painter.font();
  f.setPointSize(28);
  f.setBold(true);
  painter.setFont(f);
  painter.drawText(QRect(0, 0, 580, 350), Qt::AlignCenter, QStringLiteral("OXA"));
  return p;
}

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl& url) { urls << url; }
};

TEST(VersionInfoTest, ShowsTheProgramsNameAndVersion) {
  QApplication::setApplicationDisplayName(QStringLiteral("OXA samlingsklient"));
  TFormVersionInfo form(splashPicture());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("OXA samlingsklient"));
  EXPECT_EQ(form.LblVersion()->text(), QStringLiteral("Versjon 3.1.4.15"));
  EXPECT_EQ(form.size(), QSize(591, 451));
  EXPECT_EQ(form.PageControl()->tabText(0), QStringLiteral("Applikasjon"));
  EXPECT_EQ(form.PageControl()->tabText(1), QStringLiteral("Programmoduler"));
  // The see-through corner is not drawn.
  const QImage shown = form.Image()->pixmap().toImage();
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_GT(qAlpha(shown.pixel(290, 175)), 0);
  ASSERT_TRUE(form.grab().save(test::artifactDir() + QStringLiteral("/version-window.png")));
  form.PageControl()->setCurrentIndex(1);
  ASSERT_TRUE(form.grab().save(test::artifactDir() + QStringLiteral("/version-window-modules.png")));
}

TEST(VersionInfoTest, TheModulesPageListsEachModuleOnceHoweverOftenItIsShown) {
  TFormVersionInfo form(splashPicture());
  for (int i = 0; i < 2; ++i) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList lines = form.Memo()->toPlainText().split(u'\n');
    EXPECT_EQ(lines.value(0), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(lines.contains(QStringLiteral("FileVersion: 3.1.4.15")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ProductName: OXA samlingsklient")));
    EXPECT_EQ(lines.count(QStringLiteral("--------------")), 1) << lines.join(u'\n').toStdString();
    form.hide();
  }
}

TEST(VersionInfoTest, KopierCopiesTheWholeList) {
  TFormVersionInfo form(splashPicture());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.PageControl()->setCurrentIndex(1);
  QApplication::clipboard()->clear();
  ASSERT_TRUE(form.Memo()->actions().contains(form.ActKopier()));
  form.ActKopier()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), form.Memo()->toPlainText());
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST(VersionInfoTest, TheLinkOpensTheDownloadPageAndThePictureClosesTheWindow) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  TFormVersionInfo form(splashPicture());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.LblLink(), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toString(), form.LblLink()->text());
  EXPECT_TRUE(form.isVisible());
  QTest::mouseClick(form.Image(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The splash window as the program's start-up shows it: centred, without a frame, the picture with
// its corners rounded off, and the version of the program's file (this test's stamp) on it.
TEST(SplashScreenTest, ComesUpCentredWithRoundedCornersAndTheProgramsVersion) {
  InitOXAF_FSplash();
  TSplashScreen* splash = SplashScreen();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QSize(580, 465));
  EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(splash->cursor().shape(), Qt::WaitCursor);
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  EXPECT_EQ(splash->LblVersion->text(), QStringLiteral("Versjon 3.1.4.15"));
  EXPECT_TRUE(splash->LblVersion->isVisible());
  EXPECT_EQ(splash->LblVersion->geometry().top(), 32);
  EXPECT_FALSE(splash->Image1->isVisible());

  // 62 pixels of the corners are see-through, the top-left corner one pixel smaller than the others;
  // the pixels beside them are the picture's.
  const QImage picture = splash->Image->pixmap().toImage();
  ASSERT_EQ(picture.size(), QSize(580, 350));
  const QList<QPoint> corners = TSplashScreen::CornerPixels();
  EXPECT_EQ(corners.size(), 62);
  for (const QPoint& p : corners) EXPECT_EQ(qAlpha(picture.pixel(p)), 0) << p.x() << "," << p.y();
  struct Edge {
    QPoint clear, solid;
  };
  for (const Edge& e : {Edge{{0, 4}, {0, 5}}, Edge{{0, 344}, {0, 343}}, Edge{{3, 0}, {4, 0}}, Edge{{579, 5}, {579, 6}},
                        Edge{{579, 344}, {579, 343}}, Edge{{575, 0}, {573, 0}}}) {
    EXPECT_EQ(qAlpha(picture.pixel(e.clear)), 0) << e.clear.x() << "," << e.clear.y();
    EXPECT_EQ(qAlpha(picture.pixel(e.solid)), 255) << e.solid.x() << "," << e.solid.y();
  }
  ASSERT_TRUE(splash->grab().save(oxa::test::artifactDir() + QStringLiteral("/splash_screen.png")));

  // The main routine frees it once its window is there.
  FreeSplashScreen();
  EXPECT_EQ(SplashScreen(), nullptr);
  FinalizeOXAF_FSplash();
}

TEST(VersionInfoTest, WithoutASplashPictureTheWindowIsNotMade) {
  EXPECT_THROW(TFormVersionInfo form{QPixmap()}, EAssertionFailed);
}

}  // namespace

#include "VersionInfoTest.moc"
