// The model of the demo applications loaded from the stand-in of the metadata schema, and a small
// application of the test's own for what the demo does not hold (a key to ignore, a loop of
// represented tables, an empty icon).
#include "MetaDataTestSupport.h"

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "OXA_GraphicSymbols.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test gets its own session in SetUp, and load builds a model over it through a connection
// that records its statements. The tests compare the model with known rows, or with what they read
// themselves over the same session.
class MetaDataLoadTest : public ::testing::Test {
 protected:
  // The administrator, as the program logs on: the search path reaches the metadata schema and the
  // compat schema, and no collection role is enabled yet.
  void SetUp() override {
    startMetaDataModules();
    session = newSessionAs(QStringLiteral("administrator"), QStringLiteral("administrator"));
  }
  // The connection is kept in the fixture because the model reads more through it later, when
  // field details are first asked for. A second load replaces it, so the recorded statements are
  // those of the latest model.
  std::shared_ptr<TOXAMetaData> load(int applicationID) {
    connection = std::make_shared<RecordingConnection>(CreateMetaDataConnection(session.get()));
    auto model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(connection, applicationID);
    return model;
  }
  // The names come in the model's own order and include the schema, so a comparison checks order
  // as well as content.
  QStringList tableNames(TOXAMetaData& model) {
    QStringList names;
    for (int i = 0; i < model.TableCount(); ++i) names << model.GetTable(i)->NAVN();
    return names;
  }
  // Reads the picture straight from the table, past the model, to have something independent to
  // compare with. A missing row gives an empty array, which then fails to decode as an image.
  QByteArray storedImage(const QString& name, const QString& format) {
    db::Query q(session.get());
    q.setSql(
        QStringLiteral("select compat.getcontent(image) from oxa_metadata.oxa__image where name = :n and format = :f"));
    q.declareVariable(QStringLiteral("n"), db::DataType::Text);
    q.declareVariable(QStringLiteral("f"), db::DataType::Text);
    q.setVariable(QStringLiteral("n"), name);
    q.setVariable(QStringLiteral("f"), format);
    q.execute();
    return q.eof() ? QByteArray() : q.fieldAsBytes(0);
  }
  // Takes the same way as a user of the model: the symbol by name, the list by format, then the
  // symbol's index in that list. The index differs from a missing one by raising, since the last
  // argument is true.
  QImage picture(IOxaGraphicSymbolProvider& provider, const QString& symbolName, const QString& format) {
    auto symbol = provider.FindSymbol(symbolName, true);
    auto list = provider.FindImageList(format, true);
    return list->GetImageList()->Image(list->FindImageIndex(symbol.get(), true));
  }

  // A test may put another user's session here before it calls load, which takes whatever session
  // is set at that time.
  std::unique_ptr<db::Session> session;
  // Set by load; the statements it recorded show how many reads a step has cost.
  std::shared_ptr<RecordingConnection> connection;
};

TEST_F(MetaDataLoadTest, TheArtCollectionLoadsWithItsTablesFieldsAndKeys) {
  auto model = load(2);
  EXPECT_EQ(model->GetApplicationID(), 2);
  // The photographs' own table is in every collection: their pictures are dragged between them.
  EXPECT_EQ(tableNames(*model), (QStringList{"KUNST.KUNSTNAR", "KUNST.PLASSERING", "KUNST.TEKNIKK", "KUNST.UTSTILLING",
                                             "KUNST.VERK", "KUNST.VERK_UTSTILLING", "OXA_FELLES.MEDIAGRUPPE_ENHET"}));

  // Name and schema are given apart here, while the lookup of TEKNIKK below gives the full name
  // and leaves the schema empty. Both ways must reach a table.
  TOxaMetaData_Table* verk = model->TableByName(QStringLiteral("VERK"), QStringLiteral("KUNST"));
  EXPECT_EQ(verk->TABELL_ID(), 204);
  EXPECT_EQ(verk->DISPLAY_NAVN(), QStringLiteral("Kunstverk"));
  EXPECT_EQ(verk->GetTableType(), 0);
  EXPECT_EQ(verk->SKJEMA(), QStringLiteral("KUNST"));
  EXPECT_EQ(verk->GetFullName(), QStringLiteral("KUNST.VERK"));
  EXPECT_EQ(verk->KATEGORI_ID(), 2);
  EXPECT_EQ(verk->SORTERINGSNR(), 10);
  EXPECT_EQ(verk->SEKVENS(), QStringLiteral("KUNST.VERK_SEQ"));
  EXPECT_EQ(verk->OBJEKTVISER_FLAPP_TITTEL(), QStringLiteral("Kunstverk"));
  EXPECT_EQ(verk->PrimaryKeyFieldName(), QStringLiteral("VERK_ID"));
  EXPECT_EQ(verk->GetPrimarySearchField()->NAVN(), QStringLiteral("TITTEL"));
  EXPECT_FALSE(verk->NORMALISERING());

  TOxaMetaData_Table* teknikk = model->FindTableByName(QStringLiteral("KUNST.TEKNIKK"), QString());
  EXPECT_EQ(teknikk->GetTableType(), 1) << "a reference table";
  EXPECT_TRUE(teknikk->NORMALISERING());
  EXPECT_EQ(teknikk->OBJEKTVISER_FLAPP_TITTEL(), QStringLiteral("Objektvisning"));
  // A table of type 2 without a primary key must load too. Its category comes out as 0, where VERK
  // has 2.
  TOxaMetaData_Table* link = model->FindTableByID(206);
  EXPECT_EQ(link->GetTableType(), 2);
  EXPECT_FALSE(link->HasPrimaryKey());
  EXPECT_EQ(link->KATEGORI_ID(), 0);

  // Fields in SORTERINGSNR order, their full rows read on first use.
  QStringList fields;
  for (int i = 0; i < verk->FieldCount(); ++i) fields << verk->GetField(i)->NAVN();
  EXPECT_EQ(fields, (QStringList{"VERK_ID", "INVENTARNR", "TITTEL", "KUNSTNAR_ID", "DATERING", "AAR", "TEKNIKK_ID",
                                 "HOEGDE_CM", "BREIDDE_CM", "PLASSERING_ID", "ERVERVA_AAR", "BESKRIVELSE", "BILDE"}));
  // Counted before any field detail is asked for, so that the growth from here on is the cost of
  // those details.
  const int before = int(connection->statements.size());
  // The lookup ignores case and does not itself read the full row, which the next check confirms.
  TOxaMetaData_Field* tittel = verk->FindFieldByName(QStringLiteral("tittel"));
  EXPECT_FALSE(tittel->IsFieldInfoRead());
  // The first question for a detail starts the read. It covers the whole table, so the details of
  // the other fields below cost no further statement.
  EXPECT_EQ(tittel->GetDisplayName(), QStringLiteral("Tittel"));
  EXPECT_EQ(connection->statements.size(), before + 1);
  EXPECT_EQ(tittel->GetFieldType(), ftString);
  EXPECT_EQ(tittel->GetDataLength(), 200);
  EXPECT_EQ(tittel->GetDefaultWidth(), 220);
  EXPECT_TRUE(tittel->ER_OBLIGATORISK());
  EXPECT_EQ(tittel->GetMarker(), QStringLiteral("(%)"));
  TOxaMetaData_Field* skildring = verk->MustFindFieldByName(QStringLiteral("BESKRIVELSE"));
  // The marker is added after the display name with a blank between: Skildring and (K) give
  // Skildring (K). A field without a marker, such as AAR below, gives an empty one.
  EXPECT_EQ(skildring->GetDisplayNameWithMarker(), QStringLiteral("Skildring (K)"));
  TOxaMetaData_Field* kunstnar = verk->FindFieldByID(20404);
  EXPECT_EQ(kunstnar->GetPopupType(), 1);
  EXPECT_TRUE(kunstnar->GetPopupQuery().startsWith(QStringLiteral("select kunstnar_id id")));
  EXPECT_TRUE(kunstnar->IncludeInCopying());
  EXPECT_EQ(verk->FindFieldByName(QStringLiteral("INVENTARNR"))->GetCharCase(), ecUpperCase);
  EXPECT_EQ(verk->FindFieldByName(QStringLiteral("AAR"))->GetMarker(), QString());
  EXPECT_EQ(connection->statements.size(), before + 1) << "one read for all fields of the table";

  // The picture field.
  TOxaMetaData_Field* bilde = verk->FindFieldByName(QStringLiteral("BILDE"));
  // Image information is there for a picture field and null for others, such as TITTEL below, so a
  // caller must test it before use.
  ASSERT_TRUE(bilde->GetImageInfo());
  EXPECT_EQ(bilde->GetImageInfo()->FORMAT(), QStringLiteral("128x128"));
  EXPECT_EQ(bilde->GetImageInfo()->MAKS_BREDDE(), 128);
  EXPECT_EQ(bilde->GetImageInfo()->MAKS_HOYDE(), 128);
  EXPECT_EQ(bilde->GetFieldType(), ftBlob);
  EXPECT_EQ(tittel->GetImageInfo(), nullptr);

  // Foreign keys with their field pairs.
  QStringList keys;
  for (int i = 0; i < model->ForeignKeyCount(); ++i) keys << model->GetForeignKey(i)->NAVN();
  EXPECT_EQ(keys, (QStringList{"KUNSTNAR_LAERAR", "VERK_KUNSTNAR", "VERK_PLASSERING", "VERK_TEKNIKK",
                               "VERK_UTSTILLING_UTSTILLING", "VERK_UTSTILLING_VERK"}));
  // The key is found from the field it starts in. The pair must hold the very same field object as
  // the table, not a copy, which is why pointers are compared.
  TOxaMetaData_ForeignKey* verkKunstnar = model->FindForeignKeyOfField(kunstnar);
  ASSERT_TRUE(verkKunstnar);
  EXPECT_EQ(verkKunstnar->NAVN(), QStringLiteral("VERK_KUNSTNAR"));
  EXPECT_EQ(verkKunstnar->GetToTable()->NAVN(), QStringLiteral("KUNST.KUNSTNAR"));
  ASSERT_EQ(verkKunstnar->FieldPairCount(), 1);
  EXPECT_EQ(verkKunstnar->GetFieldPairs()->GetPair(0)->GetFromField(), kunstnar);
  EXPECT_EQ(verkKunstnar->GetFieldPairs()->GetPair(0)->GetToField()->FELT_ID(), 20101);
  // A key from a table to itself is met once as outgoing and once as incoming, so the single
  // teacher key counts as two, while the key between VERK and KUNSTNAR counts as one.
  TOxaMetaData_Table* kunstnarTable = model->FindTableByID(201);
  EXPECT_EQ(kunstnarTable->GetForeignKeysToRelatedTable(kunstnarTable)->Count(), 2) << "the teacher key, both ends";
  EXPECT_EQ(kunstnarTable->GetForeignKeysToRelatedTable(verk)->Count(), 1);
  // The result is both the count and the filled list. Keys that point to VERK are wanted, so the
  // three that start in it are not among them.
  QList<TOxaMetaData_ForeignKey*> inverse;
  EXPECT_EQ(model->GetForeignKeysToTable(204, inverse, true), 1);
  EXPECT_EQ(inverse[0]->NAVN(), QStringLiteral("VERK_UTSTILLING_VERK"));
  // The order of the arguments is from table, then to table. With 204 and 203 swapped, as in the
  // next check, no key is found and the call raises instead of giving null.
  EXPECT_EQ(model->MustFindSingleForeignKeyRelatingTables(204, 203, QString())->NAVN(),
            QStringLiteral("VERK_PLASSERING"));
  EXPECT_TRUE(errorOf([&] {
                model->MustFindSingleForeignKeyRelatingTables(203, 204, QString());
              }).contains(QStringLiteral("mellom tabellene med ID 203 og 204, men istedet ble 0 nøkler funnet")));
}

TEST_F(MetaDataLoadTest, ADataSetOnATableTakesTheFieldsCaptionsAndRequiredFlags) {
  auto model = load(2);
  TOxaMetaData_Table* verk = model->FindTableByID(204);
  // The administrator has no collection role enabled, so the rows of the art table are read over a
  // session of its own.
  auto superuser = newSession();
  db::DataSet ds(superuser.get());
  // The column ekstra has no field in the metadata. It must pass through both helpers unharmed,
  // keeping its own name as label and staying optional.
  ds.setSql(QStringLiteral("select verk_id, tittel, datering, 1 as ekstra from kunst.verk"));
  ds.open();
  // Both helpers work on the open data set and match its columns to the table's fields by name, so
  // a query may take just some of the fields.
  ApplyRequiredFlags(&ds, verk);
  ApplyDisplayLabels(&ds, verk);
  EXPECT_TRUE(ds.fieldByName(QStringLiteral("TITTEL")).required());
  EXPECT_FALSE(ds.fieldByName(QStringLiteral("DATERING")).required());
  EXPECT_EQ(ds.fieldByName(QStringLiteral("TITTEL")).displayLabel(), QStringLiteral("Tittel"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("DATERING")).displayLabel(), QStringLiteral("Datering"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("EKSTRA")).displayLabel(), QStringLiteral("EKSTRA"))
      << "no field of the table";
  EXPECT_FALSE(ds.fieldByName(QStringLiteral("EKSTRA")).required());
  // If the helpers switch the controls off while they work, they must have switched them on again
  // by now.
  EXPECT_FALSE(ds.controlsDisabled());
}

TEST_F(MetaDataLoadTest, CategoriesOfEveryApplicationFormATree) {
  auto model = load(2);
  // These are lower bounds, since categories are loaded for all applications and other tests add
  // rows of their own to the same table.
  ASSERT_GE(model->CategoryCount(), 7);
  TOxaMetaData_TableCategory* root = model->GetRootCategory();
  ASSERT_GE(root->SubCategoryCount(), 4);
  QList<int> top;
  // The first four are enough: categories added by others may follow them, but must not come in
  // between.
  for (int i = 0; i < 4; ++i) top << root->GetSubCategory(i)->KATEGORI_ID();
  EXPECT_EQ(top, (QList<int>{1, 2, 3, 9})) << "top-level categories in the order of the rows";

  TOxaMetaData_TableCategory* art = model->CategoryByID(2, QString());
  EXPECT_EQ(art->NAVN(), QStringLiteral("Kunstsamlinga"));
  ASSERT_EQ(art->TableCount(), 2);
  EXPECT_EQ(art->GetTable(0)->NAVN(), QStringLiteral("KUNST.VERK"));
  EXPECT_EQ(art->GetTable(1)->NAVN(), QStringLiteral("KUNST.UTSTILLING"));
  ASSERT_EQ(art->SubCategoryCount(), 1);
  // The trailing underscore is needed because register is a reserved word in C++.
  TOxaMetaData_TableCategory* register_ = art->GetSubCategory(0);
  EXPECT_EQ(register_->KATEGORI_ID(), 21);
  EXPECT_EQ(register_->GetParent(), art);
  QStringList registers;
  for (int i = 0; i < register_->TableCount(); ++i) registers << register_->GetTable(i)->DISPLAY_NAVN();
  EXPECT_EQ(registers, (QStringList{"Kunstnar", "Kunstteknikk", "Plassering"}));
  EXPECT_TRUE(art->HasTables());
  // Of the photo collection's tables only the photographs, which every collection links to its objects.
  TOxaMetaData_TableCategory* photo = model->CategoryByID(1, QString());
  ASSERT_EQ(photo->TableCount(), 1);
  EXPECT_EQ(photo->GetTable(0)->TABELL_ID(), 1001);
  EXPECT_FALSE(model->CategoryByID(11, QString())->HasTables()) << "the photo registers are not in this application";
}

TEST_F(MetaDataLoadTest, GraphicSymbolsAreTheStoredBitmaps) {
  auto model = load(2);
  auto provider = model->GetGraphicSymbolProvider();
  ASSERT_TRUE(provider);
  // The stored name is 128x128; asking with a capital X shows that the lookup of formats ignores
  // case.
  ASSERT_TRUE(provider->FindGraphicFormat(QStringLiteral("128X128"), true));
  EXPECT_EQ(provider->FindGraphicFormat(QStringLiteral("32x32"), true)->GetWidth(), 32);

  for (const QString& format : {QStringLiteral("16x16"), QStringLiteral("32x32")}) {
    SCOPED_TRACE(format.toStdString());
    auto list = provider->FindImageList(format, true);
    // The seven table icons match the seven tables of this application, and both sizes hold a full
    // set.
    EXPECT_EQ(list->GetImageList()->Count(), 11 + 7) << "eleven named pictures and seven table icons";
    for (const QString& name : {QStringLiteral("Mappe"), QStringLiteral("Kunstverk"), QStringLiteral("Emneord")}) {
      // The stored bytes are decoded here by Qt directly, to be set against the picture that went
      // through the model's image list.
      const QImage stored = QImage::fromData(storedImage(name, format));
      ASSERT_FALSE(stored.isNull());
      const QImage loaded = picture(*provider, name, format);
      EXPECT_EQ(loaded.size(), stored.size());
      // Both pictures are brought to the same pixel format first, so that the comparison is about
      // colours and transparency and not about how the pixels are stored.
      EXPECT_EQ(loaded.convertToFormat(QImage::Format_ARGB32), stored.convertToFormat(QImage::Format_ARGB32))
          << name.toStdString();
    }
  }
  // A real picture: some pixels drawn, some transparent.
  const QImage folder = picture(*provider, QStringLiteral("Mappe"), QStringLiteral("32x32"));
  int opaque = 0, clear = 0;
  for (int y = 0; y < folder.height(); ++y)
    for (int x = 0; x < folder.width(); ++x) (qAlpha(folder.pixel(x, y)) > 0 ? opaque : clear)++;
  EXPECT_GT(opaque, 50);
  EXPECT_GT(clear, 50);

  // The tables' icons, under their symbol keys.
  TOxaMetaData_Table* verk = model->FindTableByID(204);
  auto key = provider->FindSymbol(verk->GetGraphicSymbolKey(), false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->GetName(), QStringLiteral("ObjectType:KUNST.VERK"));
  // The eleven named pictures hold the indexes 0 to 10, so the icons of tables begin at 11.
  EXPECT_GE(provider->FindImageList(QStringLiteral("16x16"), true)->FindImageIndex(key.get(), true), 11);
  EXPECT_FALSE(provider->FindSymbol(QStringLiteral("ObjectType:FOTO.FOTOKORT"), false))
      << "icons of tables outside the application are not loaded";
  // With true as last argument a missing symbol raises with its name; with false, as just above,
  // it gives null.
  EXPECT_TRUE(errorOf([&] {
                provider->FindSymbol(QStringLiteral("Finst ikkje"), true);
              }).contains(QStringLiteral("Klarte ikke finne grafisk symbol med navn: Finst ikkje")));
}

TEST_F(MetaDataLoadTest, EveryApplicationLoads) {
  struct AppCase {
    int id;
    int tables;
    int keys;
  };
  // The columns are the application ID, its number of tables and its number of foreign keys.
  // Application 2 has the seven tables and six keys that are listed by name in the first test. No
  // keys at all is a valid result, as for 40.
  const AppCase cases[] = {{-1, 61, 21}, {1, 7, 5},  {2, 7, 6},  {3, 10, 5}, {10, 3, 2},
                           {40, 17, 0},  {95, 3, 0}, {20, 5, 0}, {21, 3, 0}, {22, 4, 0},
                           {23, 3, 0},   {24, 3, 0}, {30, 5, 1}, {31, 5, 1}, {32, 4, 1}};
  for (const AppCase& c : cases) {
    SCOPED_TRACE(c.id);
    auto model = load(c.id);
    EXPECT_EQ(model->TableCount(), c.tables);
    EXPECT_EQ(model->ForeignKeyCount(), c.keys);
    // A foreign key that cannot be read is left out with a notice and does not stop the load, so
    // the absence of notices shows that no key was dropped that way.
    EXPECT_TRUE(caughtNotices().isEmpty()) << caughtNotices().join(QLatin1Char('\n')).toStdString();
    auto small = model->GetGraphicSymbolProvider()->FindImageList(QStringLiteral("16x16"), true);
    for (int i = 0; i < model->TableCount(); ++i) {
      // The symbol lookup raises if the table has none. The index lookup gives -1 instead, so that
      // the failed check can name the table.
      auto symbol = model->GetGraphicSymbolProvider()->FindSymbol(model->GetTable(i)->GetGraphicSymbolKey(), true);
      EXPECT_GE(small->FindImageIndex(symbol.get(), false), 0) << model->GetTable(i)->NAVN().toStdString();
    }
  }
}

// The model's rows read their numbers and pictures straight from the server's text; what is no
// plain whole number or hex picture is read the general way, with the same result.
// Reads sent ahead by one connection over a session are its own: once it has taken them all, its
// end (or its next read of another statement) leaves alone what another connection over the same
// session sent after them.
TEST_F(MetaDataLoadTest, AConnectionThatTookItsReadsAheadLeavesAnotherConnectionsAlone) {
  // The name window is for a first reader and model for a second, both over the fixture's session.
  // The order matters: the first must have taken its read before the second sends its own, and
  // must end while that one is still waiting.
  const QString first = QStringLiteral("select 1 as verdi"), second = QStringLiteral("select 2 as verdi");
  auto window = CreateMetaDataConnection(session.get());
  window->ReadAhead({first});
  // A read sent ahead is taken by asking for the same SQL text.
  EXPECT_EQ(window->OpenRows(first)->AsInteger(QStringLiteral("VERDI")), 1);
  auto model = CreateMetaDataConnection(session.get());
  model->ReadAhead({second});
  // Asserted before the first connection ends, as the check after it would show nothing if the
  // second read were not waiting on the session.
  ASSERT_TRUE(session->nextReadSentIs(second.toUtf8()));
  window.reset();
  EXPECT_TRUE(session->nextReadSentIs(second.toUtf8())) << "the other connection's read was let go";
  // The read must not just be left in place but also still deliver its row.
  EXPECT_EQ(model->OpenRows(second)->AsInteger(QStringLiteral("VERDI")), 2);
}

TEST_F(MetaDataLoadTest, TheRowsReadNumbersAndBytesAsTheServerWroteThem) {
  struct NumberCase {
    const char* value;
    qint64 expected;
  };
  // Null gives 0, and 12.0 takes the general way since its text is not a plain whole number. The
  // lowest value is quoted in SQL because the cast binds tighter than the minus sign: unquoted,
  // the positive number would be cast first and overflow.
  const NumberCase numbers[] = {{"42::int4", 42},
                                {"-42::int8", -42},
                                {"0::int2", 0},
                                {"null::int4", 0},
                                {"123456789012345678::int8", 123456789012345678},
                                {"9223372036854775807::int8", 9223372036854775807},
                                {"'-9223372036854775808'::int8", std::numeric_limits<qint64>::min()},
                                {"12.0::numeric", 12}};
  // This local connection hides the fixture's member of the same name; no model is loaded in this
  // test.
  auto connection = CreateMetaDataConnection(session.get());
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(c.value);
    auto rows = connection->OpenRows(QStringLiteral("select %1 as verdi").arg(QLatin1String(c.value)));
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->AsInteger(QStringLiteral("VERDI")), c.expected);
    // The same column asked for by a name made at run time, not a literal.
    EXPECT_EQ(rows->AsInteger(QString::fromLatin1("verdi").toUpper()), c.expected);
  }

  struct BytesCase {
    const char* value;
    QByteArray expected;
  };
  // The hex digits come in both cases, and 10Ab must give the bytes 10 and ab. The first byte is
  // zero, so the expected array needs its length of 4 given, or it would end before it began.
  // Empty and null both give an empty array.
  const BytesCase bytes[] = {{"'\\x00ff10Ab'::bytea", QByteArray("\x00\xff\x10\xab", 4)},
                             {"''::bytea", QByteArray()},
                             {"null::bytea", QByteArray()},
                             {"convert_to('abc', 'UTF8')", QByteArray("abc")}};
  for (const BytesCase& c : bytes) {
    SCOPED_TRACE(c.value);
    auto rows = connection->OpenRows(QStringLiteral("select %1 as bilde").arg(QLatin1String(c.value)));
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->AsBytes(QStringLiteral("BILDE")), c.expected);
  }
}

TEST_F(MetaDataLoadTest, AUserWithoutCollectionRolesLoadsTheModel) {
  // Replaces the administrator's session from SetUp before anything is loaded, so model and
  // connection below both belong to this user.
  session = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  auto model = load(1);
  // The same number of tables as the administrator gets for application 1: the model does not
  // depend on collection roles.
  EXPECT_EQ(model->TableCount(), 7);
  EXPECT_EQ(model->FindTableByID(105)->FindFieldByName(QStringLiteral("TITTEL"))->GetDisplayName(),
            QStringLiteral("Tittel"));
  EXPECT_TRUE(model->FindTableByID(105)->UsesInitLayout());
  EXPECT_EQ(model->FindTableByID(105)->GetPersonUniverseForMediaCard(), 1);
  // The value -1 stands for a table without a person universe for media cards; 105 has number 1.
  EXPECT_EQ(model->FindTableByID(101)->GetPersonUniverseForMediaCard(), -1);

  // The table's roles are enabled whether the question was asked when enabling, sent ahead (as a
  // window sends it while it reads its layouts), or sent ahead and let go by another statement.
  const QString roles = QStringLiteral("select oxa_role_admin.get_enabled_roles()");
  // Kept as text so that the roles can be set back to this state before each way is tried.
  const QString initial = connection->SelectString(roles, QString());
  // If the role were enabled from the start, the check after enabling would pass without anything
  // having been done.
  ASSERT_FALSE(initial.contains(QStringLiteral("oxa_foto"), Qt::CaseInsensitive));
  // The function runs between setting the roles back and enabling them, and is the one thing that
  // differs between the ways.
  struct Way {
    const char* what;
    std::function<void(TOxaMetaData_Table*)> before;
  };
  const std::vector<Way> ways{
      {"asked when enabling", [](TOxaMetaData_Table*) {}},
      {"sent ahead", [&](TOxaMetaData_Table* table) { ReadRolesForMetaTableAhead(*connection, table); }},
      {"sent ahead, then another read first",
       [&](TOxaMetaData_Table* table) {
         // The second statement is another than the one sent ahead, so the waiting answer is let
         // go, and enabling the roles must then ask again by itself.
         ReadRolesForMetaTableAhead(*connection, table);
         EXPECT_EQ(connection->SelectInteger(QStringLiteral("select 7"), 0), 7);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // The round before has enabled oxa_foto. Without this the later rounds would start with the
    // role already there.
    session->setRoles(initial);
    way.before(model->FindTableByID(105));
    EnableRolesForMetaTable(*connection, model->FindTableByID(105));
    const QString enabled = connection->SelectString(roles, QString());
    EXPECT_TRUE(enabled.contains(QStringLiteral("oxa_foto"), Qt::CaseInsensitive)) << enabled.toStdString();
    // Just the roles of the table's own collection may be enabled, so the art role must stay out.
    // The last check sees to it that no transaction is left open on the session.
    EXPECT_FALSE(enabled.contains(QStringLiteral("oxa_kunst"), Qt::CaseInsensitive)) << enabled.toStdString();
    EXPECT_FALSE(session->transactionBlockOpen());
  }
}

// The test's own application ---------------------------------------------------------------------------------

QString pngHex(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Two pixels on each side stay transparent: a size of 32 by 32 gets a filled square of 28 by 28
  // from point 2,2. The icon test looks at one pixel inside the square and one in the frame.
  p.fillRect(QRect(QPoint(2, 2), size - QSize(4, 4)), colour);
  // Painting is ended before the image is saved, so that what is saved is the finished picture.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QStringLiteral("'\\x") + QString::fromLatin1(bytes.toHex()) + QStringLiteral("'::bytea");
}

// Adds a small application of its own rows to the metadata schema, so that a test can load it with
// load(app->id()). Rows are known by small offsets, which idOf turns into the real IDs and which
// stand in braces in the SQL.
class OwnApplicationTest : public MetaDataLoadTest {
 protected:
  void SetUp() override {
    MetaDataLoadTest::SetUp();
    app = std::make_unique<TestApplication>();
    // TI is represented by FEM, while BETA and ALFA represent each other in a ring. TOM has no
    // fields, category or sort number. FEM has an empty small icon and a red large one, ALFA a
    // blue small one and no large one. Of the three keys one is good, one is flagged to be
    // ignored, and one names a field that does not exist.
    app->exec(
        QStringLiteral(
            "insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id) values "
            "  ({1}, 'Test', null), ({2}, 'Under', {1});"
            "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, "
            "  kategori_id, sorteringsnr, bruk_init_oppsett, ikon_lite, ikon_stort) values "
            "  ({1}, 'T{A}.TI', 'Ti', 1, 'ID', {1}, 10, 1, null, null),"
            "  ({2}, 'T{A}.FEM', 'Fem', 1, 'ID', {1}, 5, 0, '\\x'::bytea, %1),"
            "  ({3}, 'T{A}.BETA', 'beta', 1, 'ID', {2}, 20, 0, null, null),"
            "  ({4}, 'T{A}.ALFA', 'Alfa', 1, 'ID', {2}, 20, 0, %2, null),"
            "  ({5}, 'T{A}.TOM', 'Tom', 1, null, null, null, 0, null, null);"
            "insert into oxa_metadata.skjema__tabell_for_appl select {A}, tabell_id from oxa_metadata.skjema__tabell "
            "  where tabell_id between {1} and {9};"
            "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, sorteringsnr) values "
            "  ({11}, {1}, 'ID', 'Id', 'NUMBER', 1), ({12}, {1}, 'NAMN', 'Namn', 'VARCHAR2', 2),"
            "  ({21}, {2}, 'ID', 'Id', 'NUMBER', 1), ({22}, {2}, 'TI_ID', 'Ti', 'NUMBER', 2),"
            "  ({31}, {3}, 'ID', 'Id', 'NUMBER', 1), ({41}, {4}, 'ID', 'Id', 'NUMBER', 1);"
            "insert into oxa_metadata.skjema__fremmed_nokkel (nokkel_id, navn, display_navn, fra_tabell_id, til_tabell_id, "
            "  felt_par, ignorer) values "
            "  ({1}, 'K{A}_FEM_TI', null, {2}, {1}, 'TI_ID#ID#', '0'),"
            "  ({2}, 'K{A}_IGNORERT', null, {2}, {1}, 'NOPE#ID#', '1'),"
            "  ({3}, 'K{A}_DAARLEG', null, {3}, {1}, 'NOPE#ID#', '0');"
            "update oxa_metadata.skjema__tabell set representerer_tabell_id = {2} where tabell_id = {1};"
            "update oxa_metadata.skjema__tabell set representerer_tabell_id = {4} where tabell_id = {3};"
            "update oxa_metadata.skjema__tabell set representerer_tabell_id = {3} where tabell_id = {4};"
            "insert into oxa_metadata.skjema__soeke_oppsett (soeke_oppsett_id, type_id, navn) values "
            "  ({50}, {1}, 'Søk A'), ({51}, {1}, 'Søk B');"
            "insert into oxa_metadata.skjema__init_oppsett (init_oppsett_id, tabell_id, navn) values ({60}, {1}, 'Ny A');"
            "insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values ({1}, 7, 1);"
            "insert into oxa_metadata.skjema__bilde_felt (felt_id, format, maks_bredde, maks_hoyde) values "
            "  ({12}, '32x32', 30, 20);")
            .arg(pngHex(QSize(32, 32), Qt::red), pngHex(QSize(16, 16), Qt::blue)));
  }
  void TearDown() override {
    session.reset();  // ends its transaction before the rows go
    app.reset();
  }
  // Builds the full table name the way the insert above writes it: for FEM it is T, the
  // application's ID, a dot and FEM.
  QString name(const char* table) const { return QStringLiteral("T%1.%2").arg(app->id()).arg(QLatin1String(table)); }

  std::unique_ptr<TestApplication> app;
};

// The ignored key and the bad key name the same missing field NOPE. Had the ignored one been read,
// it would have given a second notice, so one notice shows that it was passed over.
TEST_F(OwnApplicationTest, KeysToIgnoreAreNotReadAndBadKeysAreReported) {
  auto model = load(app->id());
  ASSERT_EQ(model->ForeignKeyCount(), 1);
  EXPECT_EQ(model->GetForeignKey(0)->NAVN(), QStringLiteral("K%1_FEM_TI").arg(app->id()));
  // The key's own display name is null in its row. The name comes from what the key links: both
  // the field TI_ID and the table it points to are captioned Ti.
  EXPECT_EQ(model->GetForeignKey(0)->DISPLAY_NAVN(), QStringLiteral("Ti"));
  ASSERT_EQ(caughtNotices().size(), 1) << "the ignored key is never read";
  // The notice names the missing field, the table it was looked for in, and the key with its ID,
  // which is enough to find the row in the metadata.
  EXPECT_EQ(caughtNotices()[0],
            QStringLiteral(
                "Fremmednøkkel fra metadatabasen ignorert pga. problem under innlesing:\r\n\r\n"
                "Fant ikke FromField: NOPE i tabell: %1 under innlesing av fremmednøkkel: K%2_DAARLEG med ID:%3")
                .arg(name("BETA"))
                .arg(app->id())
                .arg(app->idOf(3)));
}

// FEM has sort number 5 and TI has 10, so FEM comes first though its ID is higher. ALFA and BETA
// share 20, and there the display name decides, again against the order of the IDs.
TEST_F(OwnApplicationTest, TablesOfACategoryAreSortedAndATableWithoutFieldsHasNone) {
  auto model = load(app->id());
  TOxaMetaData_TableCategory* test = model->CategoryByID(app->idOf(1), QString());
  ASSERT_EQ(test->TableCount(), 2);
  EXPECT_EQ(test->GetTable(0)->DISPLAY_NAVN(), QStringLiteral("Fem"));
  EXPECT_EQ(test->GetTable(1)->DISPLAY_NAVN(), QStringLiteral("Ti"));
  TOxaMetaData_TableCategory* under = model->CategoryByID(app->idOf(2), QString());
  EXPECT_EQ(under->GetParent(), test);
  ASSERT_EQ(under->TableCount(), 2);
  EXPECT_EQ(under->GetTable(0)->DISPLAY_NAVN(), QStringLiteral("Alfa"));
  EXPECT_EQ(under->GetTable(1)->DISPLAY_NAVN(), QStringLiteral("beta"));
  TOxaMetaData_Table* tom = model->FindTableByID(app->idOf(5));
  EXPECT_EQ(tom->FieldCount(), 0);
  // The sort number is null in the row. It must come out as this constant, so that it is told
  // apart from a number someone has set.
  EXPECT_EQ(tom->SORTERINGSNR(), kNoSortNumber);
  // The size limits of a picture field are kept apart: this one is 30 wide and 20 high, so a
  // mix-up of the two would show.
  EXPECT_EQ(model->FindFieldByID(app->idOf(12))->GetImageInfo()->MAKS_HOYDE(), 20);
}

TEST_F(OwnApplicationTest, TableHelpersReadAndWriteTheMetadata) {
  auto model = load(app->id());
  TOxaMetaData_Table* ti = model->FindTableByID(app->idOf(1));
  TOxaMetaData_Table* fem = model->FindTableByID(app->idOf(2));
  // One step leads from TI to FEM. FEM represents no further table, so it is also the final one,
  // and for FEM itself the answer is FEM.
  EXPECT_EQ(ti->GetRepresentedTable(), fem);
  EXPECT_EQ(ti->GetFinalRepresentedTable(), fem);
  EXPECT_EQ(fem->GetFinalRepresentedTable(), fem);
  // Following BETA leads to ALFA and back to BETA. The walk must notice that and raise with the
  // whole ring in the message, as it would otherwise go on without end.
  EXPECT_TRUE(
      errorOf([&] {
        model->FindTableByID(app->idOf(3))->GetFinalRepresentedTable();
      }).contains(QStringLiteral("representerer hverandre i ring: %1 -> %2 -> %1").arg(name("BETA"), name("ALFA"))));

  EXPECT_TRUE(ti->UsesInitLayout());
  EXPECT_FALSE(fem->UsesInitLayout());
  EXPECT_EQ(ti->GetPersonUniverseForMediaCard(), 7);

  QList<QPair<QString, int>> layouts;
  EXPECT_EQ(ti->GetSearchLayouts(layouts), 2);
  // Sorted before comparing, so the test does not depend on the order in which the layouts are
  // read. Pairs compare by name first.
  std::sort(layouts.begin(), layouts.end());
  EXPECT_EQ(layouts, (QList<QPair<QString, int>>{{QStringLiteral("Søk A"), app->idOf(50)},
                                                 {QStringLiteral("Søk B"), app->idOf(51)}}));
  QList<QPair<QString, int>> init;
  EXPECT_EQ(ti->GetInitObjectLayouts(init), 1);
  EXPECT_EQ(init, (QList<QPair<QString, int>>{{QStringLiteral("Ny A"), app->idOf(60)}}));

  session->setRoles(QStringLiteral("oxa_admin"));  // the right to change the defaults
  ti->SetDefaultSearchLayoutID(app->idOf(51));
  // The new default must be seen in two places: in the loaded model at once, and in the stored
  // row, which the next statement reads back.
  EXPECT_EQ(ti->DEFAULT_SOEKE_OPPSETT_ID(), app->idOf(51));
  EXPECT_EQ(connection->SelectInteger(QStringLiteral("select default_soeke_oppsett_id from oxa_metadata.skjema__tabell "
                                                     "where tabell_id = %1")
                                          .arg(ti->TABELL_ID()),
                                      0),
            app->idOf(51));
}

// A table's symbol can have an icon in one size and not in the other. An icon stored as empty
// bytes, as the small one of FEM, counts the same as one that is null, as the large one of ALFA.
TEST_F(OwnApplicationTest, AnEmptyIconGivesNoPicture) {
  auto model = load(app->id());
  auto provider = model->GetGraphicSymbolProvider();
  auto small = provider->FindImageList(QStringLiteral("16x16"), true);
  auto large = provider->FindImageList(QStringLiteral("32x32"), true);
  // The symbol is required here: FEM has a real large icon, and that is enough for the symbol to
  // exist.
  auto fem = provider->FindSymbol(model->FindTableByID(app->idOf(2))->GetGraphicSymbolKey(), true);
  EXPECT_EQ(small->FindImageIndex(fem.get(), false), -1) << "an empty small icon";
  ASSERT_GE(large->FindImageIndex(fem.get(), false), 0);
  const QImage red = large->GetImageList()->Image(large->FindImageIndex(fem.get(), true));
  // Point 16,16 lies inside the filled square and 0,0 in the transparent frame, so colour and
  // transparency are both checked after the trip through the database.
  EXPECT_EQ(QColor(red.pixel(16, 16)), QColor(Qt::red));
  EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);
  auto alfa = provider->FindSymbol(model->FindTableByID(app->idOf(4))->GetGraphicSymbolKey(), true);
  EXPECT_GE(small->FindImageIndex(alfa.get(), false), 0);
  EXPECT_EQ(large->FindImageIndex(alfa.get(), false), -1);
  EXPECT_FALSE(provider->FindSymbol(model->FindTableByID(app->idOf(1))->GetGraphicSymbolKey(), false))
      << "a table without icons has no symbol";
  // The same lookup as the first one, now with true: instead of -1 it raises with the symbol's
  // name and the format.
  EXPECT_TRUE(
      errorOf([&] { small->FindImageIndex(fem.get(), true); })
          .contains(
              QStringLiteral("Klarte ikke finne imageindex for: ObjectType:%1 i formatet: 16x16").arg(name("FEM"))));
}

// Names of the metadata go into SQL unquoted: a row with a name that is no plain SQL name is left
// out as the model is read and told in the trace, and the rows beside it load as before.
class RefusedNamesTest : public MetaDataLoadTest {
 protected:
  // The application is made here without any rows. The test adds them itself, since it builds its
  // SQL from the same list that it checks against.
  void SetUp() override {
    MetaDataLoadTest::SetUp();
    app = std::make_unique<TestApplication>();
  }
  void TearDown() override {
    // The session goes first, so that its transaction has ended when the application takes its
    // rows away.
    session.reset();
    app.reset();
  }
  // Gives a text as an SQL literal: a null string becomes the word null, and a quote is doubled,
  // so that SITAT'X reaches the table exactly as it is written in the list.
  static QString literal(const QString& text) {
    if (text.isNull()) return QStringLiteral("null");
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
  }
  std::unique_ptr<TestApplication> app;
};

TEST_F(RefusedNamesTest, RowsWithNamesThatAreNoPlainSqlNamesAreLeftOutAndTold) {
  const QString schema = QStringLiteral("T%1").arg(app->id());
  const QString longest = QStringLiteral("N") + QString(62, u'x');  // 63 bytes, the server's limit
  // The schema stands either before the dot in the name or in its own column. Kept says whether
  // the model is expected to hold the table.
  struct TableRow {
    int offset;
    QString name, schemaColumn, sequence, key;
    bool kept;
  };
  // A refused row has one bad name and is otherwise in order, so it is that name which causes the
  // refusal. Rows 12 and 13 have a good table name but a bad sequence or key name, and that too
  // leaves out the whole table. The dollar sign is allowed; a digit at the front, a second dot and
  // 71 or so bytes are not.
  const QList<TableRow> tables = {
      {1, schema + QStringLiteral(".GOD"), {}, {}, QStringLiteral("ID"), true},
      {2, schema + u'.' + longest, {}, {}, QStringLiteral("ID"), true},
      {3, QStringLiteral("MED$_TEIKN"), schema, QStringLiteral("SEKV$_1"), QStringLiteral("ID_$"), true},
      {4, schema + QStringLiteral(".SITAT'X"), {}, {}, QStringLiteral("ID"), false},
      {5, schema + QStringLiteral(".SEMI;X"), {}, {}, QStringLiteral("ID"), false},
      {6, schema + QStringLiteral(".MED ROM"), {}, {}, QStringLiteral("ID"), false},
      {7, schema + QStringLiteral(".HASH#X"), {}, {}, QStringLiteral("ID"), false},
      {8, schema + u'.' + QString(70, u'L'), {}, {}, QStringLiteral("ID"), false},
      {9, schema + QStringLiteral(".A.B"), {}, {}, QStringLiteral("ID"), false},
      {10, QStringLiteral("1TAL"), schema, {}, QStringLiteral("ID"), false},
      {11, QStringLiteral("GALT_SKJEMA"), QStringLiteral("S K"), {}, QStringLiteral("ID"), false},
      {12, QStringLiteral("GAL_SEKVENS"), schema, QStringLiteral("S;drop table x"), QStringLiteral("ID"), false},
      {13, QStringLiteral("GAL_NOKKEL"), schema, {}, QStringLiteral("ID\"X"), false},
  };
  QString sql;
  // The offset goes in between braces, so {%1} becomes {4}, which exec then turns into an ID. The
  // four literals are filled in by one call, which does not look for placeholders inside the texts
  // it has just put in.
  for (const TableRow& t : tables)
    sql += QStringLiteral(
               "insert into oxa_metadata.skjema__tabell (tabell_id, navn, skjema, sekvens, primaer_nokkel_felt) "
               "values ({%1}, %2, %3, %4, %5);")
               .arg(t.offset)
               .arg(literal(t.name), literal(t.schemaColumn), literal(t.sequence), literal(t.key));
  const QString longField = QStringLiteral("F") + QString(29, u'y');  // the column's limit
  // The fields of table 1 are three good ones and four bad ones. Field 31 has a good name but
  // belongs to the refused table 4, and must go with it without being told on its own.
  sql +=
      QStringLiteral(
          "insert into oxa_metadata.skjema__tabell_for_appl select {A}, tabell_id from oxa_metadata.skjema__tabell "
          "  where tabell_id between {1} and {19};"
          "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, sorteringsnr) values "
          "  ({21}, {1}, 'ID', 'Id', 'NUMBER', 1), ({22}, {1}, 'F$_1', 'Dollar', 'VARCHAR2', 2),"
          "  ({23}, {1}, 'F''X', 'Sitat', 'VARCHAR2', 3), ({24}, {1}, 'F;X', 'Semikolon', 'VARCHAR2', 4),"
          "  ({25}, {1}, 'F X', 'Rom', 'VARCHAR2', 5), ({26}, {1}, 'F#X', 'Hash', 'VARCHAR2', 6),"
          "  ({27}, {1}, '%1', 'Lang', 'VARCHAR2', 7),"
          "  ({31}, {4}, 'ID', 'Id', 'NUMBER', 1);")
          .arg(longField);
  app->exec(sql);

  // Set up before the load, because the warnings are traced while the model is being read.
  oxa::test::ProgramTraced traced;
  auto model = load(app->id());

  QStringList kept;
  // The expected full name is the name as it stands, or the schema column, a dot and the name
  // where the schema has a column of its own.
  for (const TableRow& t : tables)
    if (t.kept) kept << (t.schemaColumn.isEmpty() ? t.name : t.schemaColumn + u'.' + t.name);
  QStringList loaded;
  for (int i = 0; i < model->TableCount(); ++i) loaded << model->GetTable(i)->GetFullName();
  // Both lists are sorted, as this test is about which tables are there and not about their order.
  kept.sort();
  loaded.sort();
  EXPECT_EQ(loaded, kept);
  EXPECT_EQ(model->FindTableByID(app->idOf(4)), nullptr);
  EXPECT_EQ(model->FindTableByID(app->idOf(3))->SEKVENS(), QStringLiteral("SEKV$_1"));

  TOxaMetaData_Table* good = model->FindTableByID(app->idOf(1));
  ASSERT_NE(good, nullptr);
  QStringList fields;
  for (int i = 0; i < good->FieldCount(); ++i) fields << good->GetField(i)->NAVN();
  // The kept fields have the sort numbers 1, 2 and 7 and stay in that order; the gap left by the
  // four refused ones does no harm.
  EXPECT_EQ(fields, (QStringList{QStringLiteral("ID"), QStringLiteral("F$_1"), longField}));
  // The full field rows, read on first use, pass over the fields left out.
  EXPECT_EQ(errorOf([&] { good->ReadFieldMetaData(); }), QString());
  EXPECT_EQ(good->MustFindFieldByName(QStringLiteral("F$_1"))->GetDisplayName(), QStringLiteral("Dollar"));

  // Each row left out is told once, with its table and the name.
  const int refusedRows = int(std::count_if(tables.begin(), tables.end(), [](const TableRow& t) { return !t.kept; })) +
                          4;
  auto toldNow = [&] { return traced.program.calls().filter(QStringLiteral("er utelatt fra metadatamodellen")); };
  // The warnings may arrive after load has returned, so the test waits until there are enough of
  // them. The exact count is checked afterwards, on one copy of the list, to catch a row told
  // twice.
  EXPECT_TRUE(waitUntil([&] { return toldNow().size() >= refusedRows; }));
  const QStringList told = toldNow();
  EXPECT_EQ(told.size(), refusedRows) << told.join(u'\n').toStdString();
  for (const TableRow& t : tables) {
    if (t.kept) continue;
    // The brackets make the match exact, so that one ID cannot be found as the beginning of a
    // longer one.
    const QString id = QStringLiteral("(ID %1)").arg(app->idOf(t.offset));
    EXPECT_EQ(told.filter(id).size(), 1) << t.name.toStdString();
    // Taking the first match by value gives an empty text if there is none, so a missing warning
    // fails the check instead of reading past the end of the list.
    EXPECT_TRUE(told.filter(id).value(0).startsWith(QStringLiteral("Warning:Tabellen ") + t.name))
        << told.filter(id).value(0).toStdString();
  }
  // A field's warning is known by its table and its name rather than an ID. The name is matched
  // with the marks around it, exactly as stored, including the quote and the blank.
  for (const QString& field :
       {QStringLiteral("F'X"), QStringLiteral("F;X"), QStringLiteral("F X"), QStringLiteral("F#X")})
    EXPECT_EQ(told.filter(
                      QStringLiteral("i tabellen %1.GOD er utelatt fra metadatamodellen: NAVN «%2»").arg(schema, field))
                  .size(),
              1)
        << field.toStdString() << '\n'
        << told.join(u'\n').toStdString();
}

}  // namespace
