// Server-side reports run by the client's code: the report's statement with its placeholders
// filled and run on the server, then the stylesheet step, which must give XHTML.
#include "BasicsTestSupport.h"
#include "F_OXA_HTMLPrint.h"
#include "L1basis.h"
#include "OXA_Reports_Imp.h"
#include "ServerTestSupport.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtXml/QDomDocument>
#include <gtest/gtest.h>

#include <memory>

using namespace oxa::db;
using namespace oxa::test;

namespace {

const QString Xhtml = QStringLiteral("http://www.w3.org/1999/xhtml");

// The report's XML for these objects, made by the client's own code as the report action runs it.
QString runReport(Session& s, const QString& report, int tableId, const QVariantList& ids) {
  const QString implementation =
      value(s, QStringLiteral("select implementasjon from oxa_metadata.rapport__rapport where rapportnavn = :n"),
            {{QStringLiteral("n"), DataType::Text, report}})
          .toString();
  QStringList idTexts;
  for (const QVariant& id : ids) idTexts << id.toString();
  return oxa::RunReportStatement(&s, oxa::ReportStatement(implementation, tableId), idTexts);
}

QString transform(Session& s, const QString& xml, const QString& url) {
  auto q = run(s, QStringLiteral("call oxa_rapport.apply_stylesheet1(:I_XML, :I_STYLESHEETURL, null)"),
               {{QStringLiteral("I_XML"), DataType::Clob, xml},
                {QStringLiteral("I_STYLESHEETURL"), DataType::Text, url}});
  return q->fieldAsString(QStringLiteral("O_RESULT"));
}

QStringList texts(const QDomElement& root, const QString& tag) {
  QStringList out;
  const QDomNodeList nodes = root.elementsByTagNameNS(Xhtml, tag);
  for (int i = 0; i < nodes.size(); ++i) out << nodes.at(i).toElement().text().trimmed();
  return out;
}

}  // namespace

// Every report of every table it belongs to, with the XHTML format, on a few of the table's objects.
TEST(ReportTest, EveryReportGivesXhtmlForItsObjects) {
  auto s = administrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  run(*s, QStringLiteral("select compat.set_roles('ALL')"));
  auto reports = run(
      *s,
      QStringLiteral(
          "select t.rapportnavn, t.tittel, rop.tabell_id, tab.skjema || '.' || split_part(tab.navn, '.', 2) tabell, "
          "tab.primaer_nokkel_felt, "
          "(select primaer_soeke_felt from oxa_metadata.skjema__tabell where tabell_id = rop.tabell_id) soekefelt "
          "from oxa_metadata.rapport__rapport t, oxa_metadata.rapport__rapport_objekttype rop, oxa_metadata.skjema__tabell tab "
          "where t.rapportnavn=rop.rapportnavn and tab.tabell_id = rop.tabell_id order by 1, 3"));
  ASSERT_GE(reports->rowCount(), 3);
  for (; !reports->eof(); reports->next()) {
    const QString name = reports->fieldAsString(0);
    const int tableId = int(reports->fieldAsInteger(2));
    const QString table = reports->fieldAsString(3);
    const QString key = reports->fieldAsString(4);
    const QString searchField = reports->fieldAsString(5);
    SCOPED_TRACE(QString(name + QStringLiteral(" on ") + table).toStdString());

    // a few objects, and the texts a reader will look for in the report
    auto objects =
        run(*s, QStringLiteral("select %1, %2::text from %3 order by %1 desc limit 4").arg(key, searchField, table));
    QVariantList ids;
    QStringList titles;
    for (; !objects->eof(); objects->next()) {
      ids << objects->fieldAsInteger(0);
      titles << objects->fieldAsString(1);
    }
    ASSERT_FALSE(ids.isEmpty());

    const QString xml = runReport(*s, name, tableId, ids);
    QDomDocument source;
    ASSERT_TRUE(source.setContent(xml)) << xml.left(200).toStdString();

    auto formats = run(*s,
                       QStringLiteral(
                           "select f.formatnavn, rf.stylesheetnavn from oxa_metadata.rapport__rapport_med_format rf, "
                           "oxa_metadata.rapport__format f  where rf.rapportnavn= '%1' and "
                           "rf.formatnavn=f.formatnavn order by f.sorteringsnr")
                           .arg(name));
    ASSERT_FALSE(formats->eof());
    for (; !formats->eof(); formats->next()) {
      EXPECT_EQ(formats->fieldAsString(0).toUpper(), QStringLiteral("XHTML"));
      const QString url =
          value(*s, QStringLiteral("select url from oxa_metadata.rapport__stylesheet where lower(navn)=lower(:n)"),
                {{QStringLiteral("n"), DataType::Text, formats->fieldAsString(1)}})
              .toString();
      const QString html = transform(*s, xml, url);
      QDomDocument page;
      ASSERT_TRUE(page.setContent(html, true)) << html.left(300).toStdString();
      const QDomElement root = page.documentElement();
      EXPECT_EQ(root.localName(), QStringLiteral("html"));
      EXPECT_EQ(root.namespaceURI(), Xhtml);
      EXPECT_EQ(root.elementsByTagNameNS(Xhtml, QStringLiteral("body")).size(), 1);
      EXPECT_FALSE(texts(root, QStringLiteral("title")).value(0).isEmpty());
      // each object appears in the page with its title
      const QString body = root.text();
      for (const QString& t : titles) EXPECT_TRUE(body.contains(t)) << t.toStdString();
    }
  }
}

// The objects come in the order they were given, and only those.
TEST(ReportTest, ObjectListFollowsTheGivenIds) {
  auto s = registrator();
  s->setRoles(QStringLiteral("OXA_FOTO"));
  const QVariantList ids{7, 3, 500000};
  const QString xml = runReport(*s, QStringLiteral("OBJEKTLISTE"), 105, ids);
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(xml));
  const QDomNodeList objects = doc.documentElement().elementsByTagName(QStringLiteral("objekt"));
  ASSERT_EQ(objects.size(), ids.size());
  for (int i = 0; i < objects.size(); ++i)
    EXPECT_EQ(objects.at(i).toElement().attribute(QStringLiteral("id")), ids[i].toString());
  // a key with a pick list shows the list's text, not the number
  const QString photographer = value(*s, QStringLiteral("select etternavn from foto.fotograf f join foto.fotokort k "
                                                        "using (fotograf_id) where k.fotokort_id = 7"))
                                   .toString();
  EXPECT_TRUE(objects.at(0).toElement().text().contains(photographer));
}

// The trace marks bracket the report's statement whether it runs or fails.
TEST(ReportTest, TheTraceMarksCloseAlsoWhenTheStatementFails) {
  ProgramTraced traced;
  auto s = registrator();
  s->setRoles(QStringLiteral("OXA_FOTO"));
  const QString implementation =
      value(*s, QStringLiteral("select implementasjon from oxa_metadata.rapport__rapport where rapportnavn = :n"),
            {{QStringLiteral("n"), DataType::Text, QStringLiteral("OBJEKTLISTE")}})
          .toString();
  EXPECT_FALSE(
      oxa::RunReportStatement(s.get(), oxa::ReportStatement(implementation, 105), {QStringLiteral("7")}).isEmpty());
  // The registrar may not read table 204: the statement fails on the server.
  EXPECT_THROW(oxa::RunReportStatement(s.get(), oxa::ReportStatement(implementation, 204), {QStringLiteral("1")}),
               DbError);
  s->rollback();
  const QStringList marks{QStringLiteral("xBegin:executing report query"),
                          QStringLiteral("xEnd:executing report query"),
                          QStringLiteral("xBegin:executing report query"),
                          QStringLiteral("xEnd:executing report query")};
  ASSERT_TRUE(waitUntil([&] { return traced.program.calls().filter(QStringLiteral("report query")) == marks; }))
      << traced.program.calls().join(u'|').toStdString();
}

// The report's rights are the user's: a report on a table he may not read fails.
TEST(ReportTest, ReportRunsWithTheUsersRights) {
  auto s = registrator();
  const DbError e = errorOf(*s, QStringLiteral("call oxa_rapport.objektliste(:ids, 204, null)"),
                            {{QStringLiteral("ids"), DataType::IntegerArray, QVariantList{1, 2}}});
  EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << e.message().toStdString();
}

// Only the stylesheets of the database are used: a URL names one of them or nothing.
TEST(ReportTest, StylesheetsComeOnlyFromTheDatabase) {
  auto s = registrator();
  for (const QString& url : {QStringLiteral("http://example.com/x.xsl"), QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("oxa:stylesheet/finst-ikkje"), QStringLiteral("' or ''='")}) {
    SCOPED_TRACE(url.toStdString());
    EXPECT_EQ(errorOf(*s, QStringLiteral("call oxa_rapport.apply_stylesheet1('<objektliste/>', :u, null)"),
                      {{QStringLiteral("u"), DataType::Text, url}})
                  .sqlState(),
              QStringLiteral("58P01"));
  }
  // and a stylesheet cannot reach into the server's files
  EXPECT_FALSE(
      errorOf(*s, QStringLiteral("select xslt_process('<a/>', '<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
                                 "<b><xsl:value-of select=\"document(''/etc/hostname'')\"/></b></xsl:template>"
                                 "</xsl:stylesheet>')"))
          .sqlState()
          .isEmpty());
}

// Text in the objects is data in the report: markup in a title does not become markup.
TEST(ReportTest, MarkupInObjectsStaysText) {
  auto s = administrator();
  s->setRoles(QStringLiteral("OXA_EKS"));
  const QString title = QStringLiteral("<b>Fet</b> & 'sitat' </td></tr><script>x</script>");
  const qint64 id = value(*s, QStringLiteral("insert into eks.ting (tittel) values (:t) returning ting_id"),
                          {{QStringLiteral("t"), DataType::Text, title}})
                        .toLongLong();
  const QString html = transform(*s, runReport(*s, QStringLiteral("OBJEKTLISTE"), 12, {id}),
                                 QStringLiteral("oxa:stylesheet/objektliste"));
  QDomDocument page;
  ASSERT_TRUE(page.setContent(html, true));
  EXPECT_TRUE(texts(page.documentElement(), QStringLiteral("td")).contains(title));
  EXPECT_EQ(page.documentElement().elementsByTagNameNS(Xhtml, QStringLiteral("script")).size(), 0);
  s->rollback();
}

// The placeholders are found in any letter case, each as often as it stands, and the statement
// the client makes runs on the server.
TEST(ReportTest, PlaceholdersInAnyLetterCaseAreFilled) {
  auto s = registrator();
  s->setRoles(QStringLiteral("OXA_FOTO"));
  for (const QString& implementation :
       {QStringLiteral("call oxa_rapport.objektliste([%objektidliste%], [%OBJEKTTYPEID%], [%resultatobjekt%])"),
        QStringLiteral("call oxa_rapport.objektliste([%ObjektIdListe%], [%objekttypeid%], [%RESULTATOBJEKT%])"),
        QStringLiteral("call oxa_rapport.objektliste([%ObjektIDListe%], [%ObjektTypeID%] + 0 * [%ObjektTypeID%], "
                       "[%Resultatobjekt%])")}) {
    SCOPED_TRACE(implementation.toStdString());
    const QString statement = oxa::ReportStatement(implementation, 105);
    EXPECT_FALSE(statement.contains(QStringLiteral("[%")));
    QDomDocument doc;
    ASSERT_TRUE(
        doc.setContent(oxa::RunReportStatement(s.get(), statement, {QStringLiteral("3"), QStringLiteral("7")})));
    const QDomNodeList objects = doc.documentElement().elementsByTagName(QStringLiteral("objekt"));
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects.at(0).toElement().attribute(QStringLiteral("id")), QStringLiteral("3"));
    EXPECT_EQ(objects.at(1).toElement().attribute(QStringLiteral("id")), QStringLiteral("7"));
  }
}

// The object list as the preview prints it: its table over the page's width, and its lines broken
// between words, never inside a word or a date ("Drikke|horn", "2001-0|3-15").
TEST(ReportTest, ObjectListLiesOverThePageAndBreaksBetweenWords) {
  auto s = administrator();
  s->setRoles(QStringLiteral("OXA_EKS"));
  QVariantList ids;
  for (auto q = run(*s, QStringLiteral("select ting_id from eks.ting order by ting_id limit 30")); !q->eof(); q->next())
    ids << q->fieldAsInteger(0);
  ASSERT_FALSE(ids.isEmpty());
  const QString html = transform(*s, runReport(*s, QStringLiteral("OBJEKTLISTE"), 12, ids),
                                 QStringLiteral("oxa:stylesheet/objektliste"));
  std::unique_ptr<QTextDocument> printed;
  QSizeF page;
  QStringList others;
  oxa::SetDialogResponder([&](QDialog& d) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
    if (!preview) {
      others << d.windowTitle();
      d.setResult(QDialog::Rejected);
      return;
    }
    page = preview->printer()->pageLayout().paintRectPoints().size();
    printed.reset(oxa::TfrmHTMLPrint::Instance()->HTMLViewer1->document()->clone());
    d.setResult(QDialog::Accepted);
  });
  auto args = oxa::CreateHTMLPrintArgs();
  args->SetHTML(html);
  oxa::HTMLPrintPreview(args);
  oxa::SetDialogResponder({});
  EXPECT_TRUE(others.isEmpty()) << others.join(u'|').toStdString();
  ASSERT_TRUE(printed);

  // Laid out on the page as printing lays it out, in the screen's units.
  printed->setPageSize(page * 96.0 / 72.0);
  QTextTable* table = nullptr;
  for (QTextFrame* frame : printed->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(frame))) break;
  ASSERT_NE(table, nullptr);
  const qreal pageWidth = printed->documentLayout()->frameBoundingRect(printed->rootFrame()).width();
  EXPECT_GE(printed->documentLayout()->frameBoundingRect(table).width(), 0.9 * pageWidth);
  for (QTextBlock block = printed->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    QTextLayout* layout = block.layout();
    for (int i = 1; layout && i < layout->lineCount(); ++i) {
      const int at = layout->lineAt(i).textStart();
      EXPECT_TRUE(at > 0 && (text.at(at - 1).isSpace() || (text.at(at - 1) == u'-' && !text.at(at).isDigit())))
          << "\"" << text.left(at).toStdString() << "|" << text.mid(at).toStdString() << "\"";
    }
  }
}
