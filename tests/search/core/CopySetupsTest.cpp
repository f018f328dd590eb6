// Copy set-ups on the photo application: the XML they are stored as, read back through the
// database; the type lookup and choice list; and the row duplicators that read one card's chosen
// fields and fill the empty fields of another.
#include "CopySetupsFixture.h"

#include "OXA_Kopieringsoppsett_Imp.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Writer_Imp.h"
#include "db/DataSet.h"

#include <QtXml/QDomDocument>

using namespace oxa;
using namespace oxa::test;

namespace {

// "TABLE: FIELD, FIELD; TABLE: ..." of a set-up's entries, in order.
QString describe(TOxaKopieringsoppsett_Tabeller& tables) {
  // Each part is the table's name, a colon and its fields, so an entry without fields still shows,
  // as "FOTOKORT_EMNEORD: " with nothing after the colon. Expected texts for such entries
  // therefore end in a colon and a space.
  QStringList parts;
  for (int i = 0; i < tables.Antall(); ++i)
    parts << tables.Tabell(i)->Navn() + QStringLiteral(": ") + tables.Tabell(i)->FeltNavn().join(QStringLiteral(", "));
  return parts.join(QStringLiteral("; "));
}

// Compared by plain equality with what HentXML writes, so line ends (CR LF), the three-space
// indentation and the order of tables and fields all count. The demo database's set-up 2 must give
// the same text; a change in how the writer lays out XML has to be matched here.
const QString kSetup2 = QStringLiteral(
    "<oppsett>\r\n"
    "   <tabell navn=\"FOTOKORT\" skjema=\"FOTO\">\r\n"
    "      <felt navn=\"FOTOGRAF_ID\"/>\r\n      <felt navn=\"STED_ID\"/>\r\n      <felt navn=\"TEKNIKK_ID\"/>\r\n"
    "      <felt navn=\"AAR\"/>\r\n      <felt navn=\"BREIDDE_CM\"/>\r\n      <felt navn=\"HOEGDE_CM\"/>\r\n"
    "   </tabell>\r\n"
    "   <tabell navn=\"FOTOKORT_EMNEORD\" skjema=\"FOTO\">\r\n      <felt navn=\"EMNEORD_ID\"/>\r\n   </tabell>\r\n"
    "</oppsett>\r\n");

// Works on the shared demo database, so what a test stores there has to be taken away again:
// set-ups through dropSetups, cards through the ids that newCard collects in madeCards.
class CopySetups : public PhotoControllerTest {
 protected:
  // The subject words of a card go before the card itself, since their rows carry its fotokort_id.
  // The base class comes last, because the clean-up still uses the fixture's own helpers.
  void TearDown() override {
    dropSetups();
    for (int id : madeCards)
      adminExec(QStringLiteral("delete from foto.fotokort_emneord where fotokort_id = %1;"
                               "delete from foto.fotokort where fotokort_id = %1")
                    .arg(id));
    PhotoControllerTest::TearDown();
  }
  TOxaMetaData_Field* field(const char* tableName, const char* fieldName) {
    return table(tableName)->FindFieldByName(QString::fromLatin1(fieldName));
  }
  // The two extras are spliced in behind the fixed columns and values, so each must begin with a
  // comma and both must list the same columns in the same order: ", sted_id, aar" goes with ", 5,
  // 1999". The chained arg calls fill the lowest marker left, so no argument may itself hold a
  // percent sign followed by a digit.
  int newCard(const QString& extraColumns = {}, const QString& extraValues = {}) {
    // The id is drawn from the sequence before the insert, so it is known here without reading the
    // new row back.
    const int id = int(services->SelectInteger(QStringLiteral("select nextval('foto.fotokort_seq')"), 0));
    adminExec(QStringLiteral(
                  "insert into foto.fotokort (fotokort_id, registreringsnr, tittel%1) values (%2, '%3', 'Nytt kort'%4)")
                  .arg(extraColumns)
                  .arg(id)
                  .arg(uniqueName(QStringLiteral("FK")).left(20))
                  .arg(extraValues));
    // Without this the card would outlive the test, as TearDown deletes only the ids listed here.
    madeCards << id;
    return id;
  }
  QList<int> madeCards;
};

// Goes round twice: entries built by hand are written as XML, stored, read by id into a second
// object and written again. Comparing both texts with the same constant shows that neither the
// writing nor the reading loses or reorders anything.
TEST_F(CopySetups, ASetUpTravelsThroughXmlAndTheDatabaseUnchanged) {
  TOxaKopieringsoppsett setup(controller.get(), services);
  // LeggTilTabell hands back the new entry, and the fields are then added to that entry. The order
  // of the calls becomes the order in the XML.
  TOxaKopieringsoppsett_Tabell* card = setup.Tabeller().LeggTilTabell(table("FOTOKORT"));
  for (const char* name : {"FOTOGRAF_ID", "STED_ID", "TEKNIKK_ID", "AAR", "BREIDDE_CM", "HOEGDE_CM"})
    card->Felter().LeggTil(card, field("FOTOKORT", name));
  TOxaKopieringsoppsett_Tabell* words = setup.Tabeller().LeggTilTabell(table("FOTOKORT_EMNEORD"));
  words->Felter().LeggTil(words, field("FOTOKORT_EMNEORD", "EMNEORD_ID"));
  EXPECT_EQ(setup.HentXML(), kSetup2);

  const int id = storeSetup(setup.HentXML());
  TOxaKopieringsoppsett read(controller.get(), services);
  read.LesFraID(id);
  EXPECT_EQ(read.OppsettID, id);
  EXPECT_EQ(describe(read.Tabeller()), QStringLiteral("FOTOKORT: FOTOGRAF_ID, STED_ID, TEKNIKK_ID, AAR, BREIDDE_CM, "
                                                      "HOEGDE_CM; FOTOKORT_EMNEORD: EMNEORD_ID"));
  EXPECT_EQ(read.HentXML(), kSetup2);
  // The set-up the demo database was delivered with reads and writes back to the same text.
  TOxaKopieringsoppsett demo(controller.get(), services);
  demo.LesFraID(2);
  EXPECT_EQ(demo.Navn, QStringLiteral("Alt utanom motiv"));
  EXPECT_EQ(demo.HentXML(), kSetup2);
  // An id without a row raises an error that names the id instead of leaving an empty set-up. The
  // object has already been read once, so a reused object reports it too.
  EXPECT_TRUE(
      errorOf([&] {
        demo.LesFraID(-77);
      }).contains(QStringLiteral("Fant ikke oppsett med kopi_oppsett_id= -77 KOPI_OPPSETT__OPPSETT meta-tabellen.")));
}

// One input with its outcome. An empty error means the reading must succeed and tables is
// compared; otherwise only error is used. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits.
struct XmlCase {
  const char* name;
  const char* xml;
  const char* tables;  // what is read, or
  const char* error;   // the error it raises
};

// Joins the database fixture with the parameter, so each XML case runs as a test of its own with
// its own set-up and clean-up.
class CopySetupXml : public CopySetups, public ::testing::WithParamInterface<XmlCase> {};

// The set-up already holds FOTOKORT before the reading, so the cases "Empty" and "Blank", which
// expect no tables at all, also prove that text without content clears what was there.
TEST_P(CopySetupXml, ReadsTheTablesAndFields) {
  TOxaKopieringsoppsett setup(controller.get(), services);
  setup.Tabeller().LeggTilTabell(table("FOTOKORT"));  // replaced by what is read
  const QString error = errorOf([&] { setup.LesFraXML(QString::fromUtf8(GetParam().xml)); });
  // Looks at the first character only: an empty string ends at once and picks the branch without
  // error. An expected error need only be contained in the message, which may say more around it.
  if (*GetParam().error) {
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().error))) << error.toStdString();
  } else {
    EXPECT_EQ(error, QString());
    EXPECT_EQ(describe(setup.Tabeller()), QString::fromUtf8(GetParam().tables));
  }
}

// In the any-case example the field "aar" sits one level deeper, inside <b>, and the second table
// outside <a>; both are found, and the names come out as the meta-data spells them: "fotokort" as
// FOTOKORT, "Sted_Id" as STED_ID. An unknown field is passed over, while a missing name or an
// unknown table stops the reading with an error.
INSTANTIATE_TEST_SUITE_P(
    Reading, CopySetupXml,
    ::testing::Values(
        XmlCase{"Empty", "", "", ""}, XmlCase{"Blank", "  \r\n\t ", "", ""},
        XmlCase{"AnyRootAnyDepthAnyCase",
                "<x><a><tabell navn=\"fotokort\" skjema=\"FOTO\"><b><felt navn=\"aar\"/></b><felt navn=\"Sted_Id\"/>"
                "</tabell></a><tabell navn=\"FOTOKORT_EMNEORD\" skjema=\"FOTO\"/></x>",
                "FOTOKORT: AAR, STED_ID; FOTOKORT_EMNEORD: ", ""},
        XmlCase{"UnknownFieldIsSkipped",
                "<oppsett><tabell navn=\"FOTOKORT\" skjema=\"FOTO\"><felt navn=\"BORTE\"/><felt navn=\"AAR\"/></tabell>"
                "</oppsett>",
                "FOTOKORT: AAR", ""},
        XmlCase{"WithoutSchemaTheTableIsSoughtWithoutOne",
                "<oppsett><tabell navn=\"FOTOKORT\"><felt navn=\"AAR\"/></tabell></oppsett>", "",
                "Fant ikke meta-tabell: FOTOKORT i metabasen."},
        XmlCase{"TableWithoutName", "<oppsett><tabell skjema=\"FOTO\"/></oppsett>", "",
                "Manglende Tabellnavn for <Tabell> element"},
        XmlCase{"FieldWithoutName",
                "<oppsett><tabell navn=\"FOTOKORT\" skjema=\"FOTO\"><felt navn=\"\"/></tabell></oppsett>", "",
                "Manglende Feltnavn for <Felt> element"},
        XmlCase{"NotXml", "<oppsett><tabell>", "", "XML"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown field is no error: LesFraXML returns normally and the user gets a notice instead. The
// list is compared whole, so exactly one notice may come, and it names the table with its schema.
TEST_F(CopySetups, AnUnknownFieldIsReportedAndTheRestIsRead) {
  TOxaKopieringsoppsett setup(controller.get(), services);
  setup.LesFraXML(QStringLiteral("<oppsett><tabell navn=\"FOTOKORT\" skjema=\"FOTO\"><felt navn=\"AAR\"/>"
                                 "<felt navn=\"BORTE\"/><felt navn=\"STED_ID\"/></tabell>"
                                 "<tabell navn=\"FOTOKORT_EMNEORD\" skjema=\"FOTO\"/></oppsett>"));
  EXPECT_EQ(notices,
            QStringList{QStringLiteral("Fant ikke meta-felt: BORTE i metabasen. Dette for tabellen: FOTO.FOTOKORT")});
  // The fields before and after it, and the table after it, are read all the same.
  EXPECT_EQ(describe(setup.Tabeller()), QStringLiteral("FOTOKORT: AAR, STED_ID; FOTOKORT_EMNEORD: "));
}

TEST_F(CopySetups, AnyNameGivesWellFormedXml) {
  // A model of its own, because the demo application has no table or field with such names.
  auto model = TOXAMetaData::Create();
  const QString tableName = QStringLiteral("A\"<&>'B");
  // The tab matters: XML turns a literal tab in an attribute value into a space when it is read,
  // so the name only comes back unchanged if the writer puts a character reference there.
  const QString fieldName = QStringLiteral("F\"&<\tG");
  TOxaMetaData_Table* odd = model->AddTable(tableName);
  TOxaKopieringsoppsett_Tabell entry(odd);
  entry.Felter().LeggTil(&entry, odd->AddField(fieldName));
  ToxaWriterWithIndentHandlingImp writer;
  entry.SkrivXML(writer);
  QDomDocument document;
  ASSERT_TRUE(bool(document.setContent(QString::fromUtf8(writer.GetText()))));
  // The entry writes only its own element, without the surrounding <oppsett>, so the document's
  // root is the table itself.
  const QDomElement tableElement = document.documentElement();
  EXPECT_EQ(tableElement.attribute(QStringLiteral("navn")), tableName);
  EXPECT_EQ(tableElement.firstChildElement(QStringLiteral("felt")).attribute(QStringLiteral("navn")), fieldName);
}

// The name works as a LIKE pattern regardless of case: "foto%" finds type 1, and the underscore in
// "KUNSTVER_" stands for one character and finds type 2. Text with quotes is compared as it stands
// and matches nothing. The last argument decides what a miss does: false returns -1, true raises
// an error with the name.
TEST_F(CopySetups, TheTypeIsFoundByABoundPattern) {
  struct Case {
    const char* name;
    int id;
  };
  for (const Case& c : {Case{"FOTOKORT", 1}, Case{"fotokort", 1}, Case{"foto%", 1}, Case{"KUNSTVER_", 2},
                        Case{"O'Brien') or ('1'='1", -1}, Case{"", -1}}) {
    EXPECT_EQ(Oxa_FinnKopieringsoppsettType(*services, QString::fromUtf8(c.name), false), c.id) << c.name;
  }
  EXPECT_TRUE(errorOf([&] {
                Oxa_FinnKopieringsoppsettType(*services, QStringLiteral("INGEN"), true);
              }).contains(QStringLiteral("Ukjent kopi-oppsettstype: INGEN")));
}

// The list comes in with an old entry, which must be gone afterwards: filling replaces and does
// not append. The blank choice comes first with id 0, followed by the one set-up of type 2.
TEST_F(CopySetups, TheChoiceListStartsBlank) {
  QList<TOxaKopieringsoppsettValg> list{{QStringLiteral("gammal"), 9}};
  Oxa_FyllKopieringsoppsettListe(*services, 2, list);
  EXPECT_EQ(list, (QList<TOxaKopieringsoppsettValg>{{QStringLiteral("..blank.."), 0},
                                                    {QStringLiteral("Kunstnar og teknikk"), 3}}));
}

// The type lists what may be copied, a set-up what is chosen from it. Type 1 has the same tables
// and fields as kSetup2 plus MOTIV, the one field which that set-up leaves out.
TEST_F(CopySetups, TheTypeHoldsItsTablesWithTheirCopyableFields) {
  TOxaKopieringsoppsettType type(controller.get());
  type.LesFraID(1);
  EXPECT_EQ(type.Navn(), QStringLiteral("FOTOKORT"));
  EXPECT_EQ(type.DefaultOppsettID(), 1);
  EXPECT_FALSE(type.VisUtflatet());
  EXPECT_EQ(describe(type.Tabeller()), QStringLiteral("FOTOKORT: MOTIV, FOTOGRAF_ID, STED_ID, TEKNIKK_ID, AAR, "
                                                      "BREIDDE_CM, HOEGDE_CM; FOTOKORT_EMNEORD: EMNEORD_ID"));
  EXPECT_TRUE(errorOf([&] { type.LesFraID(999); }).contains(QStringLiteral("Fant ikke oppsettType med type_id= 999")));
}

// The viewer registers its card and the card's subject words; it reads them as it leaves card 10
// and pastes them into a new card: only the new card's empty fields are filled, and the words
// become rows of the new card.
TEST_F(CopySetups, RowsPastedIntoANewObjectFillOnlyItsEmptyFields) {
  db::DataSet card(session.get()), words(session.get()), other(session.get());
  card.setSql(QStringLiteral("select * from foto.fotokort where fotokort_id = :id"));
  words.setSql(QStringLiteral("select * from foto.fotokort_emneord where fotokort_id = :id order by emneord_id"));
  other.setSql(QStringLiteral("select * from foto.sted where sted_id = :id"));
  for (db::DataSet* ds : {&card, &words, &other}) {
    ds->setVariable(QStringLiteral("id"), 10);
    ds->open();
  }
  // The order of the AddDataset calls gives the index for Element: 0 is the card, 1 the words, 2
  // the place, registered under a name that set-up 2 doesn't have.
  TOxaKopieringsoppsett_RowDuplicators duplicators(1, services, controller.get());
  duplicators.AddDataset(QStringLiteral("FOTOKORT"), false, true, &card);
  duplicators.AddDataset(QStringLiteral("FOTOKORT_EMNEORD"), true, false, &words);
  duplicators.AddDataset(QStringLiteral("STED_ALIAS"), true, false, &other);
  // Has to run while the datasets still stand on card 10. They are reopened on the new card
  // further down, and by then the values to paste must have been read.
  duplicators.ReadRows(2);
  EXPECT_TRUE(duplicators.Element(0)->Active);
  EXPECT_TRUE(duplicators.Element(1)->Active);
  EXPECT_FALSE(duplicators.Element(2)->Active);  // no entry of the set-up has that name

  // Place and year are filled beforehand; the set-up's other fields are left empty, so the paste
  // has something to keep and something to fill.
  const int id = newCard(QStringLiteral(", sted_id, aar"), QStringLiteral(", 5, 1999"));
  int newWords = 0;
  // The set-up holds only EMNEORD_ID for the words, so nothing copied says which card a new row
  // belongs to. The hook supplies that key on every new record, and its counter shows that two
  // rows were made.
  words.hooks().onNewRecord = [&](db::DataSet& ds) {
    ds.fieldByName(QStringLiteral("FOTOKORT_ID")).setValue(id);
    ++newWords;
  };
  // The same dataset objects are moved to the new card, since those are the ones the duplicators
  // were given. A variable is set while the dataset is closed and takes effect when it opens.
  for (db::DataSet* ds : {&card, &words, &other}) {
    ds->close();
    ds->setVariable(QStringLiteral("id"), id);
    ds->open();
  }
  duplicators.WriteToDatasets();
  ASSERT_EQ(card.state(), db::DataSetState::Edit);  // the viewer posts the card itself
  // Must come before the select below, which reads the card's row from the database. The word rows
  // need no such call here: WriteToDatasets has finished them.
  card.post();
  EXPECT_EQ(other.state(), db::DataSetState::Browse);
  EXPECT_EQ(newWords, 2);

  const QVariant row = services->SelectRow(
      QStringLiteral("select fotograf_id, sted_id, teknikk_id, aar, breidde_cm, hoegde_cm, motiv from foto.fotokort "
                     "where fotokort_id = %1")
          .arg(id));
  const QVariantList values = row.toList();
  ASSERT_EQ(values.size(), 7);
  EXPECT_EQ(values[0].toInt(), 14);    // from card 10
  EXPECT_EQ(values[1].toInt(), 5);     // the new card's own place stays
  EXPECT_EQ(values[2].toInt(), 3);     // from card 10
  EXPECT_EQ(values[3].toInt(), 1999);  // the new card's own year stays
  EXPECT_EQ(values[4].toDouble(), 13.0);
  EXPECT_EQ(values[5].toDouble(), 18.0);
  EXPECT_TRUE(values[6].isNull() || values[6].toString().isEmpty());  // not in the set-up
  QStringList subjects;
  services->FillStrings(QStringLiteral("select emneord_id from foto.fotokort_emneord where fotokort_id = %1 "
                                       "order by emneord_id")
                            .arg(id),
                        subjects, false, 0);
  EXPECT_EQ(subjects, (QStringList{QStringLiteral("14"), QStringLiteral("21")}));
}

// ReadRows keeps the set-up it loaded last and loads again only after ForgetSetup. The test
// changes the stored XML in between to make the difference visible.
TEST_F(CopySetups, TheSameSetUpIsReadAgainWithoutReloadingUntilItIsForgotten) {
  db::DataSet card(session.get());
  card.setSql(QStringLiteral("select * from foto.fotokort where fotokort_id = 10"));
  card.open();
  const int id = storeSetup(QStringLiteral("<oppsett><tabell navn=\"FOTOKORT\" skjema=\"FOTO\"><felt navn=\"AAR\"/>"
                                           "</tabell></oppsett>"));
  TOxaKopieringsoppsett_RowDuplicators duplicators(1, services, controller.get());
  // Registered in lower case while the set-up says FOTOKORT; the entry is found all the same.
  duplicators.AddDataset(QStringLiteral("fotokort"), false, true, &card);
  duplicators.ReadRows(id);
  EXPECT_EQ(duplicators.Element(0)->RowDuplicator()->GetColumnNames(), QStringList{QStringLiteral("AAR")});
  adminExec(
      QStringLiteral("update oxa_metadata.kopi_oppsett__oppsett set kopi_oppsett_innhold = "
                     "'<oppsett><tabell navn=\"FOTOKORT\" skjema=\"FOTO\"/></oppsett>' where kopi_oppsett_id = %1")
          .arg(id));
  // The stored set-up now has no fields, yet AAR is still the column and the card still takes
  // part: the same id is answered from what was loaded before.
  duplicators.ReadRows(id);
  EXPECT_EQ(duplicators.Element(0)->RowDuplicator()->GetColumnNames(), QStringList{QStringLiteral("AAR")});
  EXPECT_TRUE(duplicators.Element(0)->Active);
  duplicators.ForgetSetup();
  duplicators.ReadRows(id);
  // The table has no fields left in the set-up: the card takes no part.
  EXPECT_FALSE(duplicators.Element(0)->Active);
  // The set-up counts as the current one even though no dataset takes part in it.
  EXPECT_EQ(duplicators.CurrentSetupID(), id);
}

}  // namespace
