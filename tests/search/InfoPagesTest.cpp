// Information pages of object types on the demo database: which tables have one, for which
// application, the package following the services that ask, and the frame that shows a page.
#include "MetaDataTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "Fra_ApplicationInfo.h"
#include "OXA_ApplicationInfo.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "Oxa_OraclePackage_ApplicationInfo.h"

#include <QtCore/QUrl>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

class InfoPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMetaDataModules();
    services = CreateDBServices(newSession().release(), true);
  }
  void TearDown() override { FinalizeOXA_ApplicationInfo(); }
  std::shared_ptr<IOxaOracleDOADBServices> services;
};

TEST_F(InfoPagesTest, PagesByTableApplicationAndPlatform) {
  const struct {
    int table, application, platform;
    bool has;
    const char* contains;
  } cases[] = {
      {105, -1, 1, true, "<h1>Fotokort</h1>"},         // a page for every application
      {204, 2, 1, true, "Kunstverk i kunstsamlinga"},  // the application's own page first
      {204, 5, 1, true, "Opne kunstsamlinga"},         // else the one for all
      {305, -1, 1, true, "Arkivdokument"},             // a page for every platform
      {105, -1, 2, false, ""},                         // not for another platform
      {999, -1, 1, false, ""},                         // a table without a page
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasInfo(services, c.table, c.application, c.platform), c.has) << c.table << "/" << c.application;
    QString text = QStringLiteral("old");
    GetInfoText(services, c.table, c.application, c.platform, text);
    if (c.has) EXPECT_TRUE(text.contains(QString::fromUtf8(c.contains))) << c.table;
    else EXPECT_TRUE(text.isEmpty()) << c.table;
  }
}

TEST_F(InfoPagesTest, ThePackageMovesToTheSessionOfWhoeverAsks) {
  auto other = CreateDBServices(newSession().release(), true);
  EXPECT_EQ(ApplicationInfoPackage(), nullptr);
  HasInfo(services, 105, -1, 1);
  TOxaApplicationInfo* package = ApplicationInfoPackage();
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->GetSession(), services->GetSession());
  HasInfo(other, 105, -1, 1);
  EXPECT_EQ(ApplicationInfoPackage(), package);  // one object for the program
  EXPECT_EQ(package->GetSession(), other->GetSession());
  QString text;
  GetInfoText(services, 105, -1, 1, text);
  EXPECT_EQ(package->GetSession(), services->GetSession());
  EXPECT_THROW(EnsurePackage(nullptr), EAssertionFailed);
  // The call the package sends names its arguments.
  EXPECT_TRUE(TOxaApplicationInfo::CallSQL(QStringLiteral("has_info"))
                  .contains(QStringLiteral("I_PLATFORM_ID => :I_PLATFORM_ID")));
}

TEST_F(InfoPagesTest, TheFrameShowsThePageAndHandsLinksOn) {
  FakeMetaData rows;
  rows.addTable(105, QStringLiteral("FOTO.FOTOKORT"), {}, 0, {}, QStringLiteral("FOTOKORT_ID"));
  rows.addTable(999, QStringLiteral("FOTO.INGEN"), {}, 0, {}, QStringLiteral("ID"));
  auto model = TOXAMetaData::Create();
  model->BuildFromDatabaseConnection(rows.connection(), 1);

  TfraApplicationInfo frame;
  EXPECT_THROW(frame.ShowInfo(), EAssertionFailed);
  EXPECT_THROW(frame.SetSource(nullptr, model->FindTableByID(105), -1, 1), EAssertionFailed);
  EXPECT_THROW(frame.SetSource(services, nullptr, -1, 1), EAssertionFailed);
  QList<QUrl> opened;
  frame.SetLinkOpener([&](const QUrl& url) { opened.append(url); });
  frame.SetSource(services, model->FindTableByID(105), -1, kOxaApplicationInfoPlatformID);
  frame.resize(500, 400);
  frame.show();
  frame.ShowInfo();
  const QString shown = frame.Viewer()->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("Fotokort")));
  EXPECT_FALSE(shown.contains(QStringLiteral("<h1>")));  // shown as a page, not as its source
  const QString html = frame.Viewer()->toHtml();
  // A click on the link goes to the opener; the page stays.
  Q_EMIT frame.Viewer()->anchorClicked(QUrl(QStringLiteral("https://www.digitaltmuseum.no/")));
  EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.digitaltmuseum.no/"))}));
  EXPECT_EQ(frame.Viewer()->toHtml(), html);
  // A table without a page shows an empty one.
  frame.SetSource(services, model->FindTableByID(999), -1, 1);
  frame.ShowInfo();
  EXPECT_TRUE(frame.Viewer()->toPlainText().trimmed().isEmpty());
  // Pages load nothing from files or the network.
  EXPECT_FALSE(frame.Viewer()
                   ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
                   .isValid());
}

// Links of a page are clicked as a user clicks them: web pages go to the browser, every other
// scheme (a local file, a program's scheme, a script) opens nothing.
TEST_F(InfoPagesTest, OnlyWebLinksOfAPageAreOpened) {
  TfraApplicationInfo frame;
  QList<QUrl> opened;
  frame.SetLinkOpener([&](const QUrl& url) { opened.append(url); });
  frame.resize(700, 500);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const QStringList links = {QStringLiteral("https://a.example/side"),
                             QStringLiteral("http://b.example/"),
                             QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("mailto:post@example.org"),
                             QStringLiteral("smb://tenar/deling/program.exe"),
                             QStringLiteral("javascript:alert(1)"),
                             QStringLiteral("HTTPS://C.EXAMPLE/"),
                             QStringLiteral("/etc/hostname")};
  QString html = QStringLiteral("<html><body>");
  for (int i = 0; i < links.size(); ++i)
    html += QStringLiteral("<p><a href=\"%1\">lenke%2</a></p>").arg(links[i].toHtmlEscaped()).arg(i);
  html += QStringLiteral("</body></html>");
  QTextBrowser* viewer = frame.Viewer();
  viewer->setHtml(html);
  for (int i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(links[i].toStdString());
    QTextCursor cursor = viewer->document()->find(QStringLiteral("lenke%1").arg(i));
    ASSERT_FALSE(cursor.isNull());
    cursor.setPosition(cursor.selectionStart() + 2);
    const QPoint at = viewer->cursorRect(cursor).center();
    ASSERT_EQ(viewer->anchorAt(at), links[i]);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
  }
  EXPECT_EQ(opened, (QList<QUrl>{QUrl(links[0]), QUrl(links[1]), QUrl(links[6])}));
  EXPECT_EQ(viewer->toHtml().contains(QStringLiteral("lenke7")), true) << "the page stays";
}

}  // namespace
