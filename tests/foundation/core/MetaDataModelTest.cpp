// The metadata model built from rows given in the test: row defaults, names, lookups and their
// errors, lazy field rows, foreign keys, categories, picture fields and the cached table values.
// Rows the stand-in's constraints do not allow (a BOKSTAV_TYPE of 3, a category naming no parent)
// can be given here.
#include "MetaDataTestSupport.h"

#include "Exception.h"
#include "OXA_GraphicSymbols.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Fixture for tests that build a model from rows held in memory. A test fills a FakeMetaData,
// passes it to build(), and then asks the model; the fake connection stays in the fixture, so a
// test can also compare how many statements the model has issued before and after a call. Tests
// that expect the build to fail, or that touch the model before it is built, set connection and
// call BuildFromDatabaseConnection themselves.
class MetaDataModelTest : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test on a new fixture object, so the modules are started
  // again even after a test that has finalized them, as the lifetime test at the end does.
  void SetUp() override { startMetaDataModules(); }

  // Stores the connection in the fixture before the model is built, so its list of statements can
  // be read afterwards. A second call replaces it, and from then on statementsLike() counts for
  // the newer build. An error raised by the build passes straight through and no model is
  // returned.
  std::shared_ptr<TOXAMetaData> build(FakeMetaData& rows, int applicationID = 10) {
    connection = rows.connection();
    auto model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(connection, applicationID);
    return model;
  }
  // Counts statements, not occurrences: one that holds the fragment twice adds one. The comparison
  // is case-sensitive, and connection must have been set by build() or by the test, since it is
  // dereferenced without a check.
  int statementsLike(const QString& fragment) const {
    int n = 0;
    for (const QString& s : connection->statements)
      if (s.contains(fragment)) ++n;
    return n;
  }

  // Null until build() or the test itself assigns it. It is shared with the model, so statements
  // issued by later lazy reads show up here too.
  std::shared_ptr<FakeConnection> connection;
};

// The text of the internal error for a message and a location.
QString internalError(const QString& message, const QString& where = {}) {
  QString text = QStringLiteral("Intern feil: \r\n\r\n") + message +
                 QStringLiteral("\r\n\r\nVennligst kontakt support dersom dette er uventet.");
  // The location line is added after the support text, and just when a location is given. With
  // message "m" and where "X.Y" the text ends in "uventet.", a line break and "Problemet oppstod
  // i: X.Y"; without where it ends at "uventet.".
  if (!where.isEmpty()) text += QStringLiteral("\r\nProblemet oppstod i: ") + where;
  return text;
}

// Table rows ---------------------------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, TableRowsAreReadWithTheirDefaults) {
  // Each row is given by position and must follow the column order in the header comment. The
  // other tests rely on the same positions when they patch a single cell: 6 is DFO, 9 is SKJEMA
  // and 15 is PSF.
  FakeMetaData rows;
  //                  id  NAVN       DISPLAY  TYPE  KEY   NORM  DFO  KAT  LQ   SKJEMA SEKV DSO  SORT   FLAPP   BESKR PSF
  rows.tables.rows = {
      {1, "S.T", QVariant(), 1, "T_ID", QVariant(), QVariant(), QVariant(), "select 1", QVariant(), "S.T_SEQ",
       QVariant(), QVariant(), QVariant(), "kort", "NAMN"},
      {2, "U", "Uuu", 2, QVariant(), 1, 5, QVariant(), QVariant(), "X", QVariant(), 6, "", "Fane", QVariant(),
       QVariant()},
      {3, "V", "", QVariant(), QVariant(), 0, QVariant(), QVariant(), QVariant(), "", QVariant(), QVariant(), "x12", "",
       QVariant(), QVariant()},
      {4, "W", "W", 3, QVariant(), 0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "12",
       QVariant(), QVariant(), QVariant()},
  };
  auto model = build(rows);
  ASSERT_EQ(model->TableCount(), 4);

  TOxaMetaData_Table* t = model->FindTableByID(1);
  // A fatal check, because the lines below dereference the pointer and a missing table would
  // otherwise crash the whole test program.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->NAVN(), QStringLiteral("S.T"));
  EXPECT_EQ(t->DISPLAY_NAVN(), QStringLiteral("S.T")) << "null caption gives NAVN";
  // The stored type is shifted down by one: 1 gives 0, 2 gives 1 and 3 gives 2. Null gives 255 for
  // table V, which is what 0 - 1 becomes in an unsigned byte.
  EXPECT_EQ(t->GetTableType(), 0) << "TABELL_TYPE 1 is an ordinary table";
  // The SKJEMA cell of this row is null, so the part of "S.T" before the dot is used. Table U has
  // its own value "X", and V has neither a value nor a dot in its name and so ends with an empty
  // schema.
  EXPECT_EQ(t->SKJEMA(), QStringLiteral("S")) << "the schema comes from NAVN";
  EXPECT_FALSE(t->NORMALISERING());
  EXPECT_EQ(t->DEFAULT_FELT_OPPSETT_ID(), 0);
  EXPECT_EQ(t->DEFAULT_SOEKE_OPPSETT_ID(), 0);
  EXPECT_EQ(t->KATEGORI_ID(), 0);
  // The sort number arrives as text. Null, "" and "x12" all end as kNoSortNumber, while "12" in
  // the last row is converted to 12, so an unreadable value does not stop the load.
  EXPECT_EQ(t->SORTERINGSNR(), kNoSortNumber);
  EXPECT_EQ(t->OBJEKTVISER_FLAPP_TITTEL(), QStringLiteral("Objektvisning"));
  EXPECT_EQ(t->LISTE_QUERY(), QStringLiteral("select 1"));
  EXPECT_EQ(t->SEKVENS(), QStringLiteral("S.T_SEQ"));
  EXPECT_EQ(t->BESKRIVELSE_KORT(), QStringLiteral("kort"));
  EXPECT_EQ(t->PRIMAER_SOEKE_FELT(), QStringLiteral("NAMN"));
  // No field rows are given in this test, so the names of the key come from the key text of the
  // table row alone and do not need matching fields.
  EXPECT_EQ(t->GetPrimaryKey().FieldNames(), QStringList{QStringLiteral("T_ID")});
  EXPECT_EQ(t->ImageIndex(), 7);

  TOxaMetaData_Table* u = model->FindTableByID(2);
  EXPECT_EQ(u->DISPLAY_NAVN(), QStringLiteral("Uuu"));
  EXPECT_EQ(u->GetTableType(), 1) << "TABELL_TYPE 2 is a reference table";
  EXPECT_TRUE(u->NORMALISERING());
  EXPECT_EQ(u->DEFAULT_FELT_OPPSETT_ID(), 5);
  EXPECT_EQ(u->DEFAULT_SOEKE_OPPSETT_ID(), 6);
  EXPECT_EQ(u->SKJEMA(), QStringLiteral("X"));
  EXPECT_EQ(u->SORTERINGSNR(), kNoSortNumber) << "an empty sort number";
  EXPECT_EQ(u->OBJEKTVISER_FLAPP_TITTEL(), QStringLiteral("Fane"));
  // A null key text gives a key object with no fields. GetPrimaryKey() can therefore be called on
  // a table without a key.
  EXPECT_EQ(u->GetPrimaryKey().FieldCount(), 0);

  TOxaMetaData_Table* v = model->FindTableByID(3);
  EXPECT_EQ(v->DISPLAY_NAVN(), QStringLiteral("V")) << "an empty caption gives NAVN";
  EXPECT_EQ(v->GetTableType(), 255) << "a null TABELL_TYPE";
  EXPECT_EQ(v->SKJEMA(), QString());
  EXPECT_EQ(v->SORTERINGSNR(), kNoSortNumber) << "a sort number that is no whole number";
  EXPECT_EQ(v->OBJEKTVISER_FLAPP_TITTEL(), QStringLiteral("Objektvisning"));

  TOxaMetaData_Table* w = model->FindTableByID(4);
  EXPECT_EQ(w->GetTableType(), 2);
  EXPECT_EQ(w->SORTERINGSNR(), 12);
}

// The names mix upper and lower case on purpose. A plain comparison of character codes would give
// Alfa, Delta, GAMMA, alfa2, beta; the expected order shows that case is ignored and that "Alfa"
// comes before the longer "alfa2".
TEST_F(MetaDataModelTest, TablesAreKeptInNameOrderWithoutRegardToCase) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("beta"));
  rows.addTable(2, QStringLiteral("Alfa"));
  rows.addTable(3, QStringLiteral("GAMMA"));
  rows.addTable(4, QStringLiteral("alfa2"));
  rows.addTable(5, QStringLiteral("Delta"));
  auto model = build(rows);
  QStringList names;
  for (int i = 0; i < model->TableCount(); ++i) names << model->GetTable(i)->NAVN();
  EXPECT_EQ(names, (QStringList{"Alfa", "alfa2", "beta", "Delta", "GAMMA"}));

  // The list starts with one entry to show that GetTableNames appends. It returns the number it
  // added, 5, and not the new size of the list, which is 6.
  QList<QPair<QString, TOxaMetaData_Table*>> list{{QStringLiteral("already"), nullptr}};
  EXPECT_EQ(model->GetTableNames(list), 5);
  ASSERT_EQ(list.size(), 6);
  EXPECT_EQ(list[1].first, QStringLiteral("Alfa"));
  EXPECT_EQ(list[1].second, model->FindTableByID(2));

  // AddTable works on a model that is already built. "Charlie" falls between "beta" at index 2 and
  // "Delta", so it gets index 3 and the later tables move up one; an index held from before the
  // call may then point to another table.
  TOxaMetaData_Table* added = model->AddTable(QStringLiteral("Charlie"));
  EXPECT_EQ(model->GetTable(3), added) << "an added table takes its place in name order";
  EXPECT_EQ(added->ImageIndex(), 7);
  // A table added by name has no database row behind it, and its id stays 0.
  EXPECT_EQ(added->TABELL_ID(), 0);
}

// Names and lookups ---------------------------------------------------------------------------------------------

struct NameCase {
  const char* navn;
  // Null leaves the SKJEMA cell null, so that the schema can come only from a prefix in navn.
  const char* skjema;
  const char* withoutSchema;
  const char* qualified;  // null: raises
  const char* full;
};

// Four combinations of prefix and SKJEMA. "T" with schema "X" gives "X.T" in both long forms. "T"
// with no schema shows how they differ: GetFullName falls back to the bare "T", while
// GetSchemaQualifiedName raises.
TEST_F(MetaDataModelTest, TheFormsOfATablesName) {
  const NameCase cases[] = {
      {"S.T", "S", "T", "S.T", "S.T"},
      {"S.T", nullptr, "T", "S.T", "S.T"},
      {"T", nullptr, "T", nullptr, "T"},
      {"T", "X", "T", "X.T", "X.T"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.navn);
    FakeMetaData rows;
    rows.addTable(1, QString::fromUtf8(c.navn));
    // Overwrites the SKJEMA cell of the row just added, so the value in the case decides and not
    // what addTable put there. It has to happen before the build reads the row.
    rows.tables.rows[0][9] = c.skjema ? QVariant(QString::fromUtf8(c.skjema)) : QVariant();
    auto model = build(rows);
    TOxaMetaData_Table* t = model->FindTableByID(1);
    EXPECT_EQ(t->GetNameWithoutSchema(), QString::fromUtf8(c.withoutSchema));
    EXPECT_EQ(t->GetFullName(), QString::fromUtf8(c.full));
    // The symbol key is a fixed prefix plus the full name, so it changes with the schema: "T"
    // under "X" gives "ObjectType:X.T".
    EXPECT_EQ(t->GetGraphicSymbolKey(), QStringLiteral("ObjectType:") + QString::fromUtf8(c.full));
    if (c.qualified) {
      EXPECT_EQ(t->GetSchemaQualifiedName(), QString::fromUtf8(c.qualified));
    } else {
      EXPECT_EQ(errorOf([&] { t->GetSchemaQualifiedName(); }),
                QStringLiteral("Mangler skjema-prefiks på tabellen: ") + QString::fromUtf8(c.navn));
    }
  }
  // A name of three parts is no table name the server can take (it would read the first as a
  // database): the row is left out of the model.
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("A.B.C"));
  // A filled SKJEMA does not rescue the row. It is skipped without an error, and the lookup by id
  // answers null.
  rows.tables.rows[0][9] = QVariant(QStringLiteral("X"));
  EXPECT_EQ(build(rows)->FindTableByID(1), nullptr);
}

struct MatchCase {
  const char* name;
  const char* schema;
  // The expected answer of MatchesName for this name and schema against the table S.T.
  bool matches;
};

// A name is matched in one of two ways. With a schema given, the name must be the bare one: "T"
// and "S" match. With an empty schema, the name must be the full one: "S.T" matches and "T" does
// not. Giving the prefix twice, "S.T" with "S", fails. Case is ignored in both parts.
TEST_F(MetaDataModelTest, MatchesNameWithAndWithoutSchema) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.T"));
  rows.tables.rows[0][9] = QVariant();  // SKJEMA empty: taken from NAVN
  auto model = build(rows);
  TOxaMetaData_Table* t = model->FindTableByID(1);
  ASSERT_EQ(t->SKJEMA(), QStringLiteral("S"));
  const MatchCase cases[] = {
      {"T", "S", true}, {"t", "s", true},  {"S.T", "", true},   {"s.t", "", true},
      {"T", "", false}, {"T", "X", false}, {"S.T", "S", false}, {"U", "S", false},
  };
  for (const MatchCase& c : cases) {
    // The first operand has to be a std::string, because two plain C strings cannot be joined with
    // +.
    SCOPED_TRACE(std::string(c.name) + " / " + c.schema);
    EXPECT_EQ(t->MatchesName(QString::fromUtf8(c.name), QString::fromUtf8(c.schema)), c.matches);
  }
}

TEST_F(MetaDataModelTest, LookupsByNameAndTheirErrors) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.T"));
  rows.addTable(2, QStringLiteral("DUP"));
  rows.addTable(3, QStringLiteral("dup"));
  rows.addTable(4, QStringLiteral("S.ANNA"));
  rows.addTable(5, QStringLiteral("R.ANNA"));
  rows.addTable(6, QStringLiteral("Q.TO"));
  rows.addTable(7, QStringLiteral("q.to"));
  auto model = build(rows);

  EXPECT_EQ(model->FindTableByName(QStringLiteral("T"), QStringLiteral("S")), model->FindTableByID(1));
  EXPECT_EQ(model->FindTableByName(QStringLiteral("s.t"), QString()), model->FindTableByID(1));
  // Without a schema the full name is required, so a bare "T" does not find S.T even though no
  // other table has that bare name.
  EXPECT_EQ(model->FindTableByName(QStringLiteral("T"), QString()), nullptr);
  EXPECT_EQ(model->FindTableByName(QStringLiteral("ANNA"), QStringLiteral("R")), model->FindTableByID(5));
  EXPECT_EQ(model->FindTableByName(QStringLiteral("ANNA"), QStringLiteral("X")), nullptr);
  EXPECT_EQ(model->TableByName(QStringLiteral("T"), QStringLiteral("S")), model->FindTableByID(1));

  // The search itself raises when two tables fit, so a caller cannot take null or a table as its
  // only outcomes. The message repeats the name as the caller wrote it, "Dup", and not as either
  // row spells it.
  EXPECT_EQ(errorOf([&] { model->FindTableByName(QStringLiteral("Dup"), QString()); }),
            internalError(QStringLiteral("Tabellnavnet [Dup] er ikke unikt."),
                          QStringLiteral("TOxaMetaData.FindTableByName")));
  // Here the name and the schema came as separate arguments, and the message joins them with a
  // dot.
  EXPECT_EQ(errorOf([&] { model->FindTableByName(QStringLiteral("TO"), QStringLiteral("Q")); }),
            internalError(QStringLiteral("Tabellnavnet [Q.TO] er ikke unikt."),
                          QStringLiteral("TOxaMetaData.FindTableByName")));
  // FindFirstTableByName answers where FindTableByName raises. DUP and dup are equal without
  // regard to case, and the one whose row came first, id 2, is returned.
  EXPECT_EQ(model->FindFirstTableByName(QStringLiteral("dup"), QString()), model->FindTableByID(2))
      << "the first in name order";
  EXPECT_EQ(model->FindFirstTableByName(QStringLiteral("TO"), QStringLiteral("q")), model->FindTableByID(6));
  EXPECT_EQ(model->FindFirstTableByName(QStringLiteral("NONE"), QString()), nullptr);

  // TableByName turns the null of a failed search into an error. The name in the message carries
  // the schema when one was given, "X.T", and stands alone otherwise, as "NONE" does below.
  EXPECT_EQ(errorOf([&] { model->TableByName(QStringLiteral("T"), QStringLiteral("X")); }),
            internalError(QStringLiteral("Meta-tabellen X.T ikke funnet."),
                          QStringLiteral("TOxaMetaData.TableByName")));
  EXPECT_EQ(errorOf([&] { model->TableByName(QStringLiteral("NONE"), QString()); }),
            internalError(QStringLiteral("Meta-tabellen NONE ikke funnet."),
                          QStringLiteral("TOxaMetaData.TableByName")));
}

// Fields 11 and 21 are both named A but belong to different tables, so a lookup by id has to
// return the right table along with the field. The Find methods give null for an unknown id;
// FieldByID and CategoryByID raise instead.
TEST_F(MetaDataModelTest, LookupsByIDAndTheirErrors) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.T"));
  rows.addTable(2, QStringLiteral("S.U"));
  rows.addField(11, 1, QStringLiteral("A"));
  rows.addField(12, 1, QStringLiteral("B"));
  rows.addField(21, 2, QStringLiteral("A"));
  rows.categories.rows = {{4, "Fire", QVariant(), QVariant()}};
  auto model = build(rows);

  EXPECT_EQ(model->FindTableByID(2)->NAVN(), QStringLiteral("S.U"));
  EXPECT_EQ(model->FindTableByID(3), nullptr);
  EXPECT_EQ(model->FindFieldByID(21)->GetTable(), model->FindTableByID(2));
  EXPECT_EQ(model->FindFieldByID(99), nullptr);
  EXPECT_EQ(model->FindTableOfFieldID(12), model->FindTableByID(1));
  EXPECT_EQ(model->FindTableOfFieldID(99), nullptr);
  // The second argument is a location used for the error text. It has no effect when the field is
  // found, and in the failing call below it becomes the last line of the message.
  EXPECT_EQ(model->FieldByID(11, QStringLiteral("X.Y"))->NAVN(), QStringLiteral("A"));
  EXPECT_EQ(errorOf([&] { model->FieldByID(99, QStringLiteral("X.Y")); }),
            internalError(QStringLiteral("Unable to find field with ID: 99"), QStringLiteral("X.Y")));
  EXPECT_EQ(model->FindCategoryByID(4)->NAVN(), QStringLiteral("Fire"));
  EXPECT_EQ(model->FindCategoryByID(5), nullptr);
  // With an empty location the message has no location line at all, in contrast to the field
  // lookup above.
  EXPECT_EQ(errorOf([&] { model->CategoryByID(5, QString()); }),
            internalError(QStringLiteral("Unable to find category with ID: 5")));

  TOxaMetaData_Table* t = model->FindTableByID(1);
  EXPECT_EQ(t->FindFieldByName(QStringLiteral("b"))->FELT_ID(), 12);
  EXPECT_EQ(t->FindFieldByID(12)->NAVN(), QStringLiteral("B"));
  EXPECT_EQ(t->FindFieldByName(QStringLiteral("C")), nullptr);
  // Unlike FieldByID, this method takes no location from the caller and reports its own name.
  EXPECT_EQ(errorOf([&] { t->MustFindFieldByName(QStringLiteral("C")); }),
            internalError(QStringLiteral("Forventet å finne feltet: C i tabellen: S.T, men gjorde det ikke"),
                          QStringLiteral("TOxaMetaData_Table.MustFindFieldByName")));
  EXPECT_EQ(t->GetMetaData().get(), model.get());
}

struct KeyCase {
  const char* keyText;
  // True as soon as there is a key text, whether or not the table has such a field.
  bool hasKey;
  bool single;
};

// Three key texts on a table whose one field is A. "" gives no key. "NONE" counts as a key but
// leads to no field. "a" finds the field in spite of its case. Code that needs the field must
// therefore test GetSinglePrimaryKeyField for null and not rely on HasPrimaryKey.
TEST_F(MetaDataModelTest, PrimaryKeys) {
  const KeyCase cases[] = {{"", false, false}, {"NONE", true, false}, {"a", true, true}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keyText);
    FakeMetaData rows;
    rows.addTable(1, QStringLiteral("T"), {}, 0, {}, QString::fromUtf8(c.keyText));
    rows.addField(11, 1, QStringLiteral("A"));
    auto model = build(rows);
    TOxaMetaData_Table* t = model->FindTableByID(1);
    EXPECT_EQ(t->HasPrimaryKey(), c.hasKey);
    EXPECT_EQ(t->GetSinglePrimaryKeyField() != nullptr, c.single);
    if (c.single) {
      // The answer is the field's own name, "A", and not the key text "a".
      EXPECT_EQ(t->PrimaryKeyFieldName(), QStringLiteral("A"));
      EXPECT_EQ(t->MustGetSinglePrimaryKeyField(QStringLiteral("W"))->FELT_ID(), 11);
    } else {
      // A missing key and a key naming an unknown field give the same message, so it does not tell
      // the two apart. Just the location differs: the caller's text from the first method and the
      // method's own name from the second.
      const QString message = QStringLiteral(
          "Systemet krever at det er en primærnøkkel bestående av ett felt i tabellen: T men dette var ikke tilfelle");
      EXPECT_EQ(errorOf([&] { t->MustGetSinglePrimaryKeyField(QStringLiteral("Her.Der")); }),
                internalError(message, QStringLiteral("Her.Der")));
      EXPECT_EQ(errorOf([&] { t->PrimaryKeyFieldName(); }),
                internalError(message, QStringLiteral("TOxaMetaData_Table.PrimaryKeyFieldName")));
    }
  }
}

// Fields ---------------------------------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, FieldsKeepTheLoadOrderAndReadTheirFullRowsOnce) {
  // Field 13 is added before 11, so the expected order C, A follows neither the ids nor the names
  // but the order of the rows. Table 3 has no fields and must answer a count of 0.
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.T"));
  rows.addTable(2, QStringLiteral("S.U"));
  rows.addTable(3, QStringLiteral("S.EMPTY"));
  rows.addField(13, 1, QStringLiteral("C"));
  rows.addField(11, 1, QStringLiteral("A"));
  rows.addField(21, 2, QStringLiteral("X"));
  auto model = build(rows);
  TOxaMetaData_Table* t = model->FindTableByID(1);
  ASSERT_EQ(t->FieldCount(), 2);
  EXPECT_EQ(t->GetField(0)->NAVN(), QStringLiteral("C"));
  EXPECT_EQ(t->GetField(1)->FELT_ID(), 11);
  EXPECT_EQ(model->FindTableByID(3)->FieldCount(), 0);

  // This fragment recognizes the statement that reads the full field rows of one table. Counting
  // it shows when the lazy read happens.
  const QString fullRead = QStringLiteral("FROM SKJEMA__FELT WHERE TABELL_ID=");
  EXPECT_EQ(statementsLike(fullRead), 0) << "building reads no full rows";
  // Asking for the flag does not start the read. It must be asked before GetDisplayName below,
  // since that call reads the rows.
  EXPECT_FALSE(t->GetField(0)->IsFieldInfoRead());
  EXPECT_EQ(t->GetField(0)->GetDisplayName(), QStringLiteral("c"));
  EXPECT_EQ(statementsLike(fullRead), 1);
  // The first access read all the fields of the table with one statement, so a field nobody has
  // asked about is marked as read too.
  EXPECT_TRUE(t->GetField(1)->IsFieldInfoRead());
  EXPECT_EQ(t->GetField(1)->GetDisplayName(), QStringLiteral("a"));
  EXPECT_EQ(t->GetField(1)->GetDefaultWidth(), 50);
  EXPECT_EQ(statementsLike(fullRead), 1) << "another field of the same table reads nothing";
  // The read is per table: table 1 is read by now, while table 2 waits until one of its own fields
  // is asked.
  EXPECT_FALSE(model->FindTableByID(2)->IsFieldInfoRead());
  EXPECT_EQ(model->FindTableByID(2)->GetField(0)->GetDataTypeName(), QStringLiteral("VARCHAR2"));
  EXPECT_EQ(statementsLike(fullRead), 2);
  EXPECT_TRUE(connection->statements.last().endsWith(QStringLiteral("TABELL_ID=2")));
}

// One full field row varied in one column, and what the field then answers.
struct FieldRowCase {
  const char* name;
  int column;  // in FakeMetaData::fullFields
  QVariant value;
  // Called with the field after the build. The getters inside it start the lazy read, so the
  // changed cell is interpreted there and not during the build. Null in the cases that expect an
  // error, where it is not called.
  std::function<void(TOxaMetaData_Field*)> check;
  const char* error;  // the start of the error the read raises, or null
};

TEST_F(MetaDataModelTest, FullFieldRowsAndTheirRules) {
  // Positions of the varied columns in a full field row. They index the cells directly, so they
  // must follow the column order of FakeMetaData::fullFields.
  enum {
    DISPLAY = 3,
    WIDTH = 4,
    TYPE = 5,
    LENGTH = 6,
    IGNORE = 7,
    CONTEXT = 8,
    COPY = 9,
    REQUIRED = 10,
    CASE = 11,
    SEARCH = 12,
    QUERY = 14,
    POPUP = 15,
    DESCR = 16,
    SORT = 17
  };
  // Not all columns are equally strict. IGNORER takes "1" as true and lets "J" pass as false,
  // while ER_KONTEKST_FELT raises on "J". The search type is shifted down by one, with 0 and 1
  // both giving 0, 2 giving 1, 3 giving 2 and 4 raising. Letter case knows 1 and 2, and popup type
  // 3 fails an assertion.
  const FieldRowCase cases[] = {
      {"width null is 0", WIDTH, QVariant(),
       [](auto f) {
         EXPECT_EQ(f->GetDefaultWidth(), 0);
         // A width of 0 counts as no default width, so null and 0 cannot be told apart by the
         // caller.
         EXPECT_FALSE(f->HasDefaultWidth());
       },
       nullptr},
      {"width 120", WIDTH, 120, [](auto f) { EXPECT_TRUE(f->HasDefaultWidth()); }, nullptr},
      {"length null is 0", LENGTH, QVariant(), [](auto f) { EXPECT_EQ(f->GetDataLength(), 0); }, nullptr},
      {"IGNORER 1", IGNORE, "1", [](auto f) { EXPECT_TRUE(f->IsIgnored()); }, nullptr},
      {"IGNORER other text", IGNORE, "J", [](auto f) { EXPECT_FALSE(f->IsIgnored()); }, nullptr},
      {"context 1", CONTEXT, "1", [](auto f) { EXPECT_TRUE(f->IsContextField()); }, nullptr},
      {"context null", CONTEXT, QVariant(), [](auto f) { EXPECT_FALSE(f->IsContextField()); }, nullptr},
      {"context J", CONTEXT, "J", nullptr,
       "Forventet boolsk verdi (av type streng) i feltet: ER_KONTEKST_FELT, men verdien var: J"},
      {"copy 1", COPY, "1", [](auto f) { EXPECT_TRUE(f->IncludeInCopying()); }, nullptr},
      {"required 1", REQUIRED, "1", [](auto f) { EXPECT_TRUE(f->ER_OBLIGATORISK()); }, nullptr},
      {"char case 1", CASE, 1, [](auto f) { EXPECT_EQ(f->GetCharCase(), ecUpperCase); }, nullptr},
      {"char case 2", CASE, 2, [](auto f) { EXPECT_EQ(f->GetCharCase(), ecLowerCase); }, nullptr},
      {"char case 3", CASE, 3, nullptr, "unknown charcase (BOKSTAV_TYPE)"},
      {"search type 0", SEARCH, 0, [](auto f) { EXPECT_EQ(f->GetDefaultSearchType(), 0); }, nullptr},
      {"search type 1", SEARCH, 1, [](auto f) { EXPECT_EQ(f->GetDefaultSearchType(), 0); }, nullptr},
      {"search type 2", SEARCH, 2, [](auto f) { EXPECT_EQ(f->GetDefaultSearchType(), 1); }, nullptr},
      {"search type 3", SEARCH, 3, [](auto f) { EXPECT_EQ(f->GetDefaultSearchType(), 2); }, nullptr},
      {"search type 4", SEARCH, 4, nullptr, "unknown default search type. (DEFAULT_SOEKE_TYPE)"},
      {"popup 2 with query", POPUP, 2, [](auto f) { EXPECT_EQ(f->GetPopupType(), 2); }, nullptr},
      {"popup 3", POPUP, 3, nullptr, "Assertion failure"},
      {"popup query", QUERY, "select 1", [](auto f) { EXPECT_EQ(f->GetPopupQuery(), QStringLiteral("select 1")); },
       nullptr},
      {"description", DESCR, "om feltet", [](auto f) { EXPECT_EQ(f->BESKRIVELSE_KORT(), QStringLiteral("om feltet")); },
       nullptr},
      {"sort number null", SORT, QVariant(), [](auto f) { EXPECT_EQ(f->SORTERINGSNR(), 0); }, nullptr},
      {"caption", DISPLAY, "Tittel",
       [](auto f) { EXPECT_EQ(f->GetDisplayNameWithMarker(), QStringLiteral("Tittel (%)")); }, nullptr},
      {"type in lower case", TYPE, "number",
       [](auto f) {
         // The type name is compared without regard to case. A number is no text field, so its
         // marker is empty.
         EXPECT_EQ(f->GetFieldType(), ftFloat);
         EXPECT_EQ(f->GetMarker(), QString());
       },
       nullptr},
      {"CLOB is text", TYPE, "CLOB",
       [](auto f) {
         // A CLOB gets the same "(%)" marker as VARCHAR2, although its field type is a different
         // one.
         EXPECT_EQ(f->GetFieldType(), ftOraClob);
         EXPECT_EQ(f->GetMarker(), QStringLiteral("(%)"));
       },
       nullptr},
      {"ORDIMAGE", TYPE, "ORDIMAGE",
       [](auto f) {
         // A picture is read as a blob and does not count as text.
         EXPECT_EQ(f->GetFieldType(), ftBlob);
         EXPECT_FALSE(f->IsTextField());
       },
       nullptr},
      {"RAW is unknown", TYPE, "RAW", nullptr,
       "The routine L1FieldTypeNameToFieldType in unit L1DBMisc doesn't implement casting of the type 'RAW'."},
  };
  for (const FieldRowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs new rows and a new model, because a table's full rows are read once and a
    // changed cell would not be seen afterwards.
    FakeMetaData rows;
    rows.addTable(1, QStringLiteral("S.T"));
    rows.addField(11, 1, QStringLiteral("A"));
    // The second field keeps its row as it was. The error branch below uses it to show what a
    // failed read leaves behind.
    rows.addField(12, 1, QStringLiteral("B"));
    // Row 0 is the full row of field 11, the first one added. The change must come before anything
    // asks for the field's details.
    rows.fullFields.rows[0][c.column] = c.value;
    auto model = build(rows);
    TOxaMetaData_Field* field = model->FindFieldByID(11);
    if (c.error) {
      // Any getter of the full row would do; the error comes from reading the row and not from the
      // display name. Only the beginning of the text is compared.
      const QString error = errorOf([&] { field->GetDisplayName(); });
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
      // The table is marked as read: the next access asks nothing.
      const int before = int(connection->statements.size());
      // Asks another field of the same table. It raises nothing and issues no statement, so the
      // error of a bad row reaches just the first caller, and later callers get whatever the
      // fields hold after the interrupted read.
      EXPECT_EQ(errorOf([&] { model->FindFieldByID(12)->GetDisplayName(); }), QString());
      EXPECT_EQ(connection->statements.size(), before);
    } else {
      c.check(field);
    }
  }
}

// The context marker takes precedence over the text marker: the VARCHAR2 context field gets "(K)"
// and not "(%)". The number field that is also a context field gets "(K)" as well, so the type
// plays no part there.
TEST_F(MetaDataModelTest, MarkersOfContextAndTextFields) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  rows.addField(11, 1, QStringLiteral("KONTEKST"), QStringLiteral("VARCHAR2"));
  rows.addField(12, 1, QStringLiteral("TAL"), QStringLiteral("NUMBER"));
  rows.addField(13, 1, QStringLiteral("TEKST"), QStringLiteral("VARCHAR2"));
  rows.addField(14, 1, QStringLiteral("KONTEKSTTAL"), QStringLiteral("NUMBER"));
  // Column 8 is the context flag, and rows 0 and 3 belong to the first and the fourth field added,
  // 11 and 14.
  rows.fullFields.rows[0][8] = "1";
  rows.fullFields.rows[3][8] = "1";
  auto model = build(rows);
  EXPECT_EQ(model->FindFieldByID(11)->GetMarker(), QStringLiteral("(K)"));
  EXPECT_EQ(model->FindFieldByID(11)->GetDisplayNameWithMarker(), QStringLiteral("kontekst (K)"));
  EXPECT_EQ(model->FindFieldByID(12)->GetMarker(), QString());
  // With an empty marker the caption comes alone, with no trailing space or brackets.
  EXPECT_EQ(model->FindFieldByID(12)->GetDisplayNameWithMarker(), QStringLiteral("tal"));
  EXPECT_EQ(model->FindFieldByID(13)->GetMarker(), QStringLiteral("(%)"));
  EXPECT_EQ(model->FindFieldByID(14)->GetMarker(), QStringLiteral("(K)"));
}

TEST_F(MetaDataModelTest, AFullRowOfAFieldTheTableLacksStopsTheRead) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.T"));
  rows.addField(11, 1, QStringLiteral("A"));
  // The copy is a valid row in all other respects, so the changed id below is the one thing that
  // can make the read fail.
  rows.fullFields.rows.append(rows.fullFields.rows[0]);
  // No field with id 19 was added to the table. The message then names the table being read, but
  // not this id.
  rows.fullFields.rows[1][0] = 19;
  auto model = build(rows);
  EXPECT_EQ(errorOf([&] { model->FindFieldByID(11)->GetDisplayName(); }),
            internalError(QStringLiteral("Felt under innlesing av tabell: S.T ble ikke funnet")));
}

// The build's failures --------------------------------------------------------------------------------------------

// A table added by an administrator between the read of the tables and the read of the fields
// (a program starting meanwhile): its fields wait for the next load, the rest loads.
TEST_F(MetaDataModelTest, FieldsOfATableAddedDuringTheLoadAreLeftForTheNextLoad) {
  // Table 77 has field rows but no table row, which is what the build sees when the table arrives
  // between the two reads. Two fields are given so that skipping one does not hide a failure on
  // the next.
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  rows.addField(11, 1, QStringLiteral("A"));
  rows.addField(71, 77, QStringLiteral("B"));
  rows.addField(72, 77, QStringLiteral("C"));
  connection = rows.connection();
  auto model = TOXAMetaData::Create();
  // errorOf gives an empty string when nothing is raised, so this checks that the build ran to its
  // end.
  EXPECT_EQ(errorOf([&] { model->BuildFromDatabaseConnection(connection, 10); }), QString());
  EXPECT_EQ(model->TableCount(), 1);
  ASSERT_NE(model->FindFieldByID(11), nullptr);
  EXPECT_EQ(model->FindFieldByID(71), nullptr);
  EXPECT_EQ(model->FindFieldByID(72), nullptr);
}

TEST_F(MetaDataModelTest, CategoriesThatNameNoCategoryStopTheBuild) {
  {
    FakeMetaData rows;
    // Category 2 names 99 as its parent, and no row has that id. This differs from null or 0,
    // which mean top level.
    rows.categories.rows = {{1, "En", QVariant(), QVariant()}, {2, "To", 99, QVariant()}};
    // The build is called directly and not through build(), so that the call which raises can
    // stand inside errorOf.
    connection = rows.connection();
    auto model = TOXAMetaData::Create();
    EXPECT_EQ(errorOf([&] { model->BuildFromDatabaseConnection(connection, 10); }),
              internalError(QStringLiteral("Unable to find category with ID: 99"),
                            QStringLiteral("TOXAMetaData.CreateTableCategoriesFromDataset")));
  }
  {
    FakeMetaData rows;
    rows.categories.rows = {{1, "En", QVariant(), QVariant()}};
    // The table refers to category 5, while category 1 is the only one. The build stops here too,
    // with a message that names the table and has no location line.
    rows.addTable(1, QStringLiteral("S.T"), {}, 5);
    connection = rows.connection();
    auto model = TOXAMetaData::Create();
    EXPECT_EQ(errorOf([&] { model->BuildFromDatabaseConnection(connection, 10); }),
              internalError(QStringLiteral("Udefinert kategory (id=5) for tabellen \"S.T\"")));
  }
}

// A second build is refused even with the same connection and application id, and the content of
// the first stays in place. Fresh data therefore needs a new model.
TEST_F(MetaDataModelTest, AModelIsBuiltOnce) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  auto model = build(rows);
  EXPECT_EQ(errorOf([&] { model->BuildFromDatabaseConnection(connection, 10); }),
            internalError(QStringLiteral("Metadatamodellen er allerede bygget."),
                          QStringLiteral("TOXAMetaData.BuildFromDatabaseConnection")));
  EXPECT_EQ(model->TableCount(), 1);
  EXPECT_EQ(model->GetApplicationID(), 10);
}

// AddTable is allowed on an empty model, but the build starts from nothing: of "FØR" and the row
// "T", just "T" is left. A pointer from AddTable should not be used across the build.
TEST_F(MetaDataModelTest, TablesAddedBeforeTheBuildGo) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  connection = rows.connection();
  auto model = TOXAMetaData::Create();
  model->AddTable(QStringLiteral("FØR"));
  model->BuildFromDatabaseConnection(connection, 10);
  ASSERT_EQ(model->TableCount(), 1);
  EXPECT_EQ(model->GetTable(0)->NAVN(), QStringLiteral("T"));
}

// Categories ------------------------------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, CategoryTreeAndTheOrderOfItsTables) {
  // The rows cover the two ways to be top level, a null parent and parent 0, and a chain three
  // deep: 1, 11, 111. Category 3 comes first and has no tables below it.
  FakeMetaData rows;
  rows.categories.rows = {{3, "Tre", QVariant(), QVariant()},
                          {1, "En", QVariant(), QVariant()},
                          {11, "Under en", 1, QVariant()},
                          {111, "Under under", 11, QVariant()},
                          {2, "To", 0, QVariant()}};
  rows.addTable(1, QStringLiteral("A"), QStringLiteral("Ti"), 1, 10);
  rows.addTable(2, QStringLiteral("B"), QStringLiteral("Fem"), 1, 5);
  rows.addTable(3, QStringLiteral("C"), QStringLiteral("beta"), 1, 20);
  // C and D share sort number 20, and their captions run opposite to their names and to the order
  // of the rows, so the result shows that the caption breaks the tie.
  rows.addTable(4, QStringLiteral("D"), QStringLiteral("Alfa"), 1, 20);
  rows.addTable(5, QStringLiteral("E"), QStringLiteral("utan"), 0, 1);
  rows.addTable(6, QStringLiteral("F"), QStringLiteral("djup"), 111, QVariant());
  auto model = build(rows);

  // The root is not counted among the categories; the five are the rows given.
  ASSERT_EQ(model->CategoryCount(), 5);
  EXPECT_EQ(model->GetCategory(0)->NAVN(), QStringLiteral("Tre")) << "categories keep the order of the rows";
  TOxaMetaData_TableCategory* root = model->GetRootCategory();
  ASSERT_EQ(root->SubCategoryCount(), 3);
  EXPECT_EQ(root->GetSubCategory(0)->KATEGORI_ID(), 3);
  EXPECT_EQ(root->GetSubCategory(1)->KATEGORI_ID(), 1);
  EXPECT_EQ(root->GetSubCategory(2)->KATEGORI_ID(), 2) << "SUPER_KATEGORI_ID 0 is top level";
  // A top-level category has no parent, although it is listed under the root. Code that walks
  // upwards ends at null and does not meet the root.
  EXPECT_EQ(root->GetSubCategory(1)->GetParent(), nullptr);
  TOxaMetaData_TableCategory* one = model->FindCategoryByID(1);
  ASSERT_EQ(one->SubCategoryCount(), 1);
  EXPECT_EQ(one->GetSubCategory(0)->GetParent(), one);
  EXPECT_EQ(model->FindCategoryByID(111)->GetParent()->KATEGORI_ID(), 11);

  QStringList order;
  for (int i = 0; i < one->TableCount(); ++i) order << one->GetTable(i)->DISPLAY_NAVN();
  // The sort number goes first, 5 before 10 before 20, and the caption decides between the two
  // tables with 20: "Alfa" before "beta".
  EXPECT_EQ(order, (QStringList{"Fem", "Ti", "Alfa", "beta"}));

  EXPECT_TRUE(one->HasTables());
  EXPECT_TRUE(model->FindCategoryByID(11)->HasTables()) << "a table two levels down";
  // HasTables looks through the subcategories as well. Category 11 has no table of its own and
  // answers true because of category 111 below it; category 3 has nothing at any level.
  EXPECT_FALSE(model->FindCategoryByID(3)->HasTables());
  EXPECT_TRUE(root->HasTables());
  // TableCount covers the category's own tables only, so the root has 0 even though HasTables is
  // true for it.
  EXPECT_EQ(root->TableCount(), 0);
  for (int i = 0; i < model->CategoryCount(); ++i)
    for (int j = 0; j < model->GetCategory(i)->TableCount(); ++j)
      EXPECT_NE(model->GetCategory(i)->GetTable(j)->TABELL_ID(), 5) << "a table without category is in none";
}

// Foreign keys ----------------------------------------------------------------------------------------------------

struct FieldPairCase {
  // Field names separated by "#", taken in turn as from-field and to-field. "FRA#TIL#FRA2#TIL2#"
  // gives the pairs FRA to TIL and FRA2 to TIL2.
  const char* feltPar;
  int pairs;  // -1: the key is dropped
  // A part of the expected notice, or null when the key is accepted.
  const char* notice;
};

TEST_F(MetaDataModelTest, FieldPairsOfAForeignKey) {
  // The last "#" may be missing or be followed by a blank, and case is ignored. An empty text is
  // accepted and gives a key without pairs. Three names cannot be paired, and a name is looked up
  // in the table on its own side, so "FRA#NOPE#" fails in S.B and not in S.A.
  const FieldPairCase cases[] = {
      {"FRA#TIL#", 1, nullptr},
      {"FRA#TIL", 1, nullptr},
      {"FRA#TIL# ", 1, nullptr},
      {"FRA#TIL#FRA2#TIL2#", 2, nullptr},
      {"fra#til#", 1, nullptr},
      {"", 0, nullptr},
      {"FRA#TIL#FRA2#", -1, "har et odde antall feltnavn"},
      {"NOPE#TIL#", -1, "Fant ikke FromField: NOPE i tabell: S.A under innlesing av fremmednøkkel: K med ID:7"},
      {"FRA#NOPE#", -1, "Fant ikke ToField: NOPE i tabell: S.B under innlesing av fremmednøkkel: K med ID:7"},
  };
  for (const FieldPairCase& c : cases) {
    SCOPED_TRACE(c.feltPar);
    // The notices are shared by all rounds of the loop. Without this, the check for exactly one
    // notice would count those of earlier cases too.
    caughtNotices().clear();
    FakeMetaData rows;
    rows.addTable(1, QStringLiteral("S.A"));
    rows.addTable(2, QStringLiteral("S.B"), QStringLiteral("Bee"));
    rows.addField(11, 1, QStringLiteral("FRA"));
    rows.addField(12, 1, QStringLiteral("FRA2"));
    rows.addField(21, 2, QStringLiteral("TIL"));
    rows.addField(22, 2, QStringLiteral("TIL2"));
    // The first key carries the text under test, from table 1 to table 2. The second runs the
    // other way and is correct, to show that one bad key does not take the others with it.
    rows.foreignKeys.rows = {{7, "K", QVariant(), 1, 2, "0", QString::fromUtf8(c.feltPar), "0"},
                             {8, "ANNA", "Anna", 2, 1, "0", "TIL#FRA#", "0"}};
    auto model = build(rows);
    if (c.pairs < 0) {
      EXPECT_EQ(model->ForeignKeyCount(), 1) << "the bad key is dropped, the other loads";
      ASSERT_EQ(caughtNotices().size(), 1);
      EXPECT_TRUE(caughtNotices()[0].startsWith(
          QStringLiteral("Fremmednøkkel fra metadatabasen ignorert pga. problem under innlesing:\r\n\r\n")));
      EXPECT_TRUE(caughtNotices()[0].contains(QString::fromUtf8(c.notice))) << caughtNotices()[0].toStdString();
      // The key K does not exist in these cases, so the lookups by index below would have nothing
      // to find.
      continue;
    }
    ASSERT_EQ(model->ForeignKeyCount(), 2);
    EXPECT_TRUE(caughtNotices().isEmpty());
    // Keys are kept in name order: "ANNA" has index 0 and "K" index 1, although K's row comes
    // first.
    TOxaMetaData_ForeignKey* key = model->GetForeignKey(1);
    ASSERT_EQ(key->NAVN(), QStringLiteral("K"));
    EXPECT_EQ(key->FieldPairCount(), c.pairs);
    // The empty text is accepted with no pairs, so there is no first pair to ask for.
    if (c.pairs >= 1) {
      EXPECT_EQ(key->GetFieldPairs()->GetPair(0)->GetFromField()->FELT_ID(), 11);
      EXPECT_EQ(key->GetFieldPairs()->GetPair(0)->GetToField()->FELT_ID(), 21);
    }
    if (c.pairs == 2) {
      EXPECT_EQ(key->GetFieldPairs()->GetPair(1)->GetFromField()->FELT_ID(), 12);
      EXPECT_EQ(key->GetFieldPairs()->GetPair(1)->GetToField()->FELT_ID(), 22);
    }
    EXPECT_EQ(key->DISPLAY_NAVN(), QStringLiteral("Bee")) << "an empty caption takes the to-table's";
  }
}

TEST_F(MetaDataModelTest, AForeignKeyToATableOutsideTheModelIsDropped) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("S.A"));
  // The pair texts are empty, so nothing but the table lookup can reject these keys. One lacks its
  // to-table and the other its from-table.
  rows.foreignKeys.rows = {{7, "K", QVariant(), 1, 99, "0", "", "0"}, {8, "L", QVariant(), 98, 1, "0", "", "0"}};
  auto model = build(rows);
  EXPECT_EQ(model->ForeignKeyCount(), 0);
  // Each dropped key gives its own notice, in the order of the rows, and the build itself goes on
  // without raising.
  ASSERT_EQ(caughtNotices().size(), 2);
  EXPECT_TRUE(caughtNotices()[0].endsWith(
      QStringLiteral("Klarte ikke finne til-tabell med ID: 99 under innlesing av fremmednøkkel: K")));
  EXPECT_TRUE(caughtNotices()[1].endsWith(
      QStringLiteral("Klarte ikke finne fra-tabell med ID: 98 under innlesing av fremmednøkkel: L")));
}

TEST_F(MetaDataModelTest, ForeignKeysAreFoundPerTableAndPerRelatedTable) {
  // The ids 3, 12 and 4 are chosen because their order as text, "12", "3", "4", differs from their
  // order as numbers. A lookup that mixed the two orders would miss some of them.
  FakeMetaData rows;
  rows.addTable(3, QStringLiteral("S.A"));
  rows.addTable(12, QStringLiteral("S.B"));
  rows.addTable(4, QStringLiteral("S.C"));
  rows.addField(31, 3, QStringLiteral("ID"));
  rows.addField(32, 3, QStringLiteral("B_ID"));
  rows.addField(33, 3, QStringLiteral("FORELDER_ID"));
  rows.addField(34, 3, QStringLiteral("B_ID2"));
  rows.addField(121, 12, QStringLiteral("ID"));
  rows.addField(122, 12, QStringLiteral("ID2"));
  rows.addField(41, 4, QStringLiteral("ID"));
  rows.foreignKeys.rows = {
      {1, "A_B", QVariant(), 3, 12, "0", "B_ID#ID#", "0"},
      {2, "A_FORELDER", "Forelder", 3, 3, "0", "FORELDER_ID#ID#", "0"},
      {3, "A_B_TO", QVariant(), 3, 12, "1", "B_ID#ID#B_ID2#ID2#", "0"},
      {4, "C_A", QVariant(), 4, 3, "1", "ID#ID#", "0"},
  };
  auto model = build(rows);
  ASSERT_EQ(model->ForeignKeyCount(), 4);
  QStringList names;
  for (int i = 0; i < model->ForeignKeyCount(); ++i) names << model->GetForeignKey(i)->NAVN();
  EXPECT_EQ(names, (QStringList{"A_B", "A_B_TO", "A_FORELDER", "C_A"})) << "keys in name order";

  TOxaMetaData_Table* a = model->FindTableByID(3);
  TOxaMetaData_Table* b = model->FindTableByID(12);
  TOxaMetaData_Table* c = model->FindTableByID(4);
  // A key is entered under both its from-table and its to-table. A_FORELDER has table A on both
  // sides and is entered twice, so the count is 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(a->GetForeignKeys()->Count(), 5) << "A_B, A_B_TO, A_FORELDER twice, C_A";
  EXPECT_EQ(b->GetForeignKeys()->Count(), 2);
  EXPECT_EQ(c->GetForeignKeys()->Count(), 1);
  // Related tables are found by the text of their id: 12 sorts before 3 and 4, and all are found.
  ASSERT_TRUE(a->GetForeignKeysToRelatedTable(b));
  EXPECT_EQ(a->GetForeignKeysToRelatedTable(b)->Count(), 2);
  // The relation can be asked from either end: both keys run from A to B, and B finds them as
  // well.
  EXPECT_EQ(b->GetForeignKeysToRelatedTable(a)->Count(), 2);
  ASSERT_TRUE(a->GetForeignKeysToRelatedTable(a));
  EXPECT_EQ(a->GetForeignKeysToRelatedTable(a)->Count(), 2) << "a key to the table itself is listed twice";
  EXPECT_EQ(a->GetForeignKeysToRelatedTable(c)->GetForeignKey(0)->NAVN(), QStringLiteral("C_A"));
  // Callers must test for null before asking for the count.
  EXPECT_EQ(b->GetForeignKeysToRelatedTable(c), nullptr) << "no key: null, not an empty list";
  // Compares the first 17 characters, the length of "Assertion failure", and leaves out the rest
  // of the text.
  EXPECT_EQ(errorOf([&] { a->GetForeignKeysToRelatedTable(nullptr); }).left(17), QStringLiteral("Assertion failure"));

  // B_ID takes part in both A_B and A_B_TO, and the key with one pair is returned. B_ID2 occurs
  // only in the two-pair key and therefore gives null further down.
  EXPECT_EQ(model->FindForeignKeyOfField(a->FindFieldByName(QStringLiteral("B_ID")))->NAVN(), QStringLiteral("A_B"))
      << "the two-pair key is passed over";
  EXPECT_EQ(model->FindForeignKeyOfField(a->FindFieldByName(QStringLiteral("FORELDER_ID")))->NAVN(),
            QStringLiteral("A_FORELDER"));
  EXPECT_EQ(model->FindForeignKeyOfField(a->FindFieldByName(QStringLiteral("B_ID2"))), nullptr);
  EXPECT_EQ(model->FindForeignKeyOfField(b->FindFieldByName(QStringLiteral("ID"))), nullptr)
      << "a field that is only referred to";
  EXPECT_EQ(model->FindForeignKeyOfField(c->FindFieldByName(QStringLiteral("ID")))->NAVN(), QStringLiteral("C_A"));

  // The first id is the from-table and the second the to-table. C_A runs from 4 to 3, so it is
  // found here and not with the ids swapped, where the count in the message is 0.
  EXPECT_EQ(model->MustFindSingleForeignKeyRelatingTables(4, 3, QString())->NAVN(), QStringLiteral("C_A"));
  EXPECT_EQ(errorOf([&] { model->MustFindSingleForeignKeyRelatingTables(3, 4, QString()); }),
            internalError(QStringLiteral("Systemet forventet å finne nøyaktig én fremmednøkkel mellom tabellene med "
                                         "ID 3 og 4, men istedet ble 0 nøkler funnet"),
                          QStringLiteral("TOXAMetaData.MustFindSingleForeignKeyRelatingTables")));
  // Two keys are as much an error as none. A location given by the caller replaces the method's
  // own name, which is used when the argument is empty.
  EXPECT_EQ(errorOf([&] { model->MustFindSingleForeignKeyRelatingTables(3, 12, QStringLiteral("Her")); }),
            internalError(QStringLiteral("Systemet forventet å finne nøyaktig én fremmednøkkel mellom tabellene med "
                                         "ID 3 og 12, men istedet ble 2 nøkler funnet"),
                          QStringLiteral("Her")));

  // Starts with one entry, so that the size of 3 after two keys are added shows that the method
  // appends.
  QList<TOxaMetaData_ForeignKey*> list{nullptr};
  EXPECT_EQ(model->GetForeignKeysToTable(12, list, false), 2);
  EXPECT_EQ(list.size(), 3) << "the list is not cleared";
  // With true, just the keys whose flag column is "1" are added. Of A_B and A_B_TO that leaves
  // A_B_TO; with false both were added.
  EXPECT_EQ(model->GetForeignKeysToTable(12, list, true), 1);
  EXPECT_EQ(list.last()->NAVN(), QStringLiteral("A_B_TO"));
  EXPECT_EQ(model->GetForeignKeysToTable(3, list, false), 2);

  // Index 3 in name order is C_A, whose flag "1" makes UsesForwardDirection false and gives
  // "BrukInvers: Ja" in the description. It has no caption of its own, so the description shows
  // that of its to-table, S.A.
  TOxaMetaData_ForeignKey* inverse = model->GetForeignKey(3);
  EXPECT_FALSE(inverse->UsesForwardDirection());
  EXPECT_EQ(inverse->Describe(),
            QStringLiteral("ID: 4 Navn: C_A DisplayNavn: S.A, FraTabell: S.C TilTabell: S.A BrukInvers: Ja"));
  EXPECT_TRUE(model->GetForeignKey(2)->Describe().endsWith(QStringLiteral("BrukInvers: Nei")));
  EXPECT_EQ(inverse->GetMetaData().get(), model.get());
}

// Picture fields --------------------------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, PictureFieldsTakeTheirLastRowAndUnknownFieldsAreReported) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  rows.addField(11, 1, QStringLiteral("BILDE"), QStringLiteral("ORDIMAGE"));
  rows.addField(12, 1, QStringLiteral("TEKST"));
  // Field 11 has two rows with an unknown field between them. The row after the unknown one still
  // takes effect, so that one is skipped and does not end the read.
  rows.imageFields.rows = {{11, "16x16", 16, 16}, {555, "32x32", 1, 1}, {11, "128x128", 120, 90}};
  auto model = build(rows);
  TOxaMetaData_ImageInfoForField* info = model->FindFieldByID(11)->GetImageInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FORMAT(), QStringLiteral("128x128"));
  EXPECT_EQ(info->MAKS_BREDDE(), 120);
  EXPECT_EQ(info->MAKS_HOYDE(), 90);
  // Format names are compared without regard to case. The later row replaces the earlier one
  // entirely, so "16x16" is no longer known below.
  EXPECT_TRUE(info->HasFormat(QStringLiteral("128X128")));
  EXPECT_FALSE(info->HasFormat(QStringLiteral("16x16")));
  // A field without a picture row has no info object, so callers must expect null.
  EXPECT_EQ(model->FindFieldByID(12)->GetImageInfo(), nullptr);
  EXPECT_EQ(caughtNotices(),
            QStringList{QStringLiteral(
                "Feil oppstått under lesing av BildeFelt info fra metadatabasen. Fant ikke felt med ID=555")});
}

// Values held after the first read ------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, RepresentedTablesFollowTheChainAndRefuseALoop) {
  FakeMetaData rows;
  for (int id = 1; id <= 6; ++id) rows.addTable(id, QStringLiteral("S.T%1").arg(id));
  // Makes one canned answer: the statement text that asks for the table's representative, and a
  // result of one row with one cell.
  auto represents = [](int id, const QVariant& other) {
    return qMakePair(
        QStringLiteral("representerer_tabell_id from oxa_metadata.skjema__tabell where tabell_id=%1").arg(id),
        FakeTable{{"REPRESENTERER_TABELL_ID"}, {{other}}});
  };
  // Table 1 gives null and table 3 gives 0, and both stand for themselves. 2 leads to 3, 4 and 5
  // lead to each other, and 6 names a table that the model lacks.
  rows.extra = {represents(1, QVariant()), represents(2, 3), represents(3, 0),
                represents(4, 5),          represents(5, 4), represents(6, 99)};
  auto model = build(rows);
  TOxaMetaData_Table* t1 = model->FindTableByID(1);
  EXPECT_EQ(t1->GetRepresentedTable(), t1) << "null: the table represents itself";
  EXPECT_EQ(t1->GetFinalRepresentedTable(), t1);
  TOxaMetaData_Table* t2 = model->FindTableByID(2);
  EXPECT_EQ(t2->GetRepresentedTable(), model->FindTableByID(3));
  // The chain from 2 goes to 3 and ends there, because 3 represents itself.
  EXPECT_EQ(t2->GetFinalRepresentedTable(), model->FindTableByID(3));
  // Counted after the chain has been followed once, so a repeated call must leave the number
  // unchanged.
  const int asked = int(connection->statements.size());
  EXPECT_EQ(t2->GetFinalRepresentedTable(), model->FindTableByID(3));
  EXPECT_EQ(connection->statements.size(), asked) << "held after the first read";

  // The walk has to notice a table it has already passed, or it would not end. The message gives
  // the path with the first table repeated at its end.
  const QString loop = errorOf([&] { model->FindTableByID(4)->GetFinalRepresentedTable(); });
  EXPECT_TRUE(
      loop.contains(QStringLiteral("Tabellene i metadatabasen representerer hverandre i ring: S.T4 -> S.T5 -> S.T4")))
      << loop.toStdString();
  EXPECT_TRUE(loop.contains(QStringLiteral("TOxaMetaData_Table.GetFinalRepresentedTable")));

  TOxaMetaData_Table* t6 = model->FindTableByID(6);
  EXPECT_TRUE(errorOf([&] { t6->GetRepresentedTable(); }).startsWith(QStringLiteral("Assertion failure")));
  const int before = int(connection->statements.size());
  // A failed lookup is not held. The same call raises again and issues one more statement, unlike
  // the successful ones above.
  EXPECT_FALSE(errorOf([&] { t6->GetRepresentedTable(); }).isEmpty());
  EXPECT_EQ(connection->statements.size(), before + 1) << "a table outside the model is read again";
}

TEST_F(MetaDataModelTest, InitLayoutAndPersonUniverseAreReadOnce) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T1"));
  rows.addTable(2, QStringLiteral("T2"));
  rows.addTable(3, QStringLiteral("T3"));
  rows.extra = {
      {QStringLiteral("bruk_init_oppsett from oxa_metadata.skjema__tabell t where tabell_id=1"),
       FakeTable{{"B"}, {{QVariant()}}}},
      {QStringLiteral("bruk_init_oppsett from oxa_metadata.skjema__tabell t where tabell_id=2"),
       FakeTable{{"B"}, {{1}}}},
      {QStringLiteral("bruk_init_oppsett from oxa_metadata.skjema__tabell t where tabell_id=3"),
       FakeTable{{"B"}, {{0}}}},
      {QStringLiteral("get_personuniversForMediakort(1)"), FakeTable{{"P"}, {{QVariant()}}}},
      {QStringLiteral("get_personuniversForMediakort(2)"), FakeTable{{"P"}, {{4}}}},
  };
  auto model = build(rows);
  // Taken after the build, since the build issues statements of its own.
  const int before = int(connection->statements.size());
  // Null and 0 both mean no, and 1 means yes. A null person universe is answered as -1.
  EXPECT_FALSE(model->FindTableByID(1)->UsesInitLayout());
  EXPECT_TRUE(model->FindTableByID(2)->UsesInitLayout());
  EXPECT_FALSE(model->FindTableByID(3)->UsesInitLayout());
  EXPECT_EQ(model->FindTableByID(1)->GetPersonUniverseForMediaCard(), -1);
  EXPECT_EQ(model->FindTableByID(2)->GetPersonUniverseForMediaCard(), 4);
  // Three tables asked for the layout flag and two for the person universe make five statements,
  // one for each table and value.
  EXPECT_EQ(connection->statements.size(), before + 5);
  // The repeated calls include the answers false and -1 that came from null. Those are held as
  // well, so "not read yet" must be kept apart from "read and empty".
  EXPECT_FALSE(model->FindTableByID(1)->UsesInitLayout());
  EXPECT_FALSE(model->FindTableByID(3)->UsesInitLayout());
  EXPECT_EQ(model->FindTableByID(1)->GetPersonUniverseForMediaCard(), -1);
  EXPECT_EQ(connection->statements.size(), before + 5) << "second calls ask nothing";
}

TEST_F(MetaDataModelTest, DefaultLayoutsAreWrittenOnlyWhenTheyChange) {
  FakeMetaData rows;
  rows.addTable(12, QStringLiteral("T"));
  // Column 6 is the default field layout. The default search layout is left as addTable made it
  // and must be read as 0 for the first call below to change nothing.
  rows.tables.rows[0][6] = 3;
  auto model = build(rows);
  TOxaMetaData_Table* t = model->FindTableByID(12);
  const int before = int(connection->statements.size());
  // Compared with the value held in the model and not with the database, so setting the same value
  // costs no statement.
  t->SetDefaultSearchLayoutID(0);
  t->SetDefaultFieldLayoutID(3);
  EXPECT_EQ(connection->statements.size(), before) << "the values held issue no statement";
  t->SetDefaultSearchLayoutID(5);
  t->SetDefaultFieldLayoutID(7);
  // A fatal check, because the next lines index the two new statements.
  ASSERT_EQ(connection->statements.size(), before + 2);
  EXPECT_EQ(connection->statements[before],
            QStringLiteral("UPDATE MA_SKJEMA__TABELL SET DEFAULT_SOEKE_OPPSETT_ID=5 WHERE TABELL_ID=12"));
  EXPECT_EQ(connection->statements[before + 1],
            QStringLiteral("UPDATE MA_SKJEMA__TABELL SET DEFAULT_FELT_OPPSETT_ID=7 WHERE TABELL_ID=12"));
  // The setters also update the values held, so the getters agree with what was written without a
  // new read.
  EXPECT_EQ(t->DEFAULT_SOEKE_OPPSETT_ID(), 5);
  EXPECT_EQ(t->DEFAULT_FELT_OPPSETT_ID(), 7);
}

TEST_F(MetaDataModelTest, PrimarySearchField) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  rows.addTable(2, QStringLiteral("U"));
  rows.addTable(3, QStringLiteral("V"));
  rows.addField(11, 1, QStringLiteral("NAMN"));
  // Column 15 is the name of the primary search field. The lower case "namn" still finds NAMN,
  // while "BORTE" names a field that table U does not have.
  rows.tables.rows[0][15] = "namn";
  rows.tables.rows[1][15] = "BORTE";
  auto model = build(rows);
  EXPECT_EQ(model->FindTableByID(1)->GetPrimarySearchField()->FELT_ID(), 11);
  EXPECT_TRUE(errorOf([&] {
                model->FindTableByID(2)->GetPrimarySearchField();
              }).contains(QStringLiteral("Forventet å finne feltet: BORTE i tabellen: U, men gjorde det ikke")));
  // No search field named is an ordinary state and gives null, whereas a name without a field
  // raises. Callers must handle both.
  EXPECT_EQ(model->FindTableByID(3)->GetPrimarySearchField(), nullptr);
}

// The model's lifetime -------------------------------------------------------------------------------------------

TEST_F(MetaDataModelTest, TheNewestModelIsTheCurrentOneWithItsProvider) {
  // Create also makes the new model the current one, together with its symbol provider, before
  // anything is built.
  auto first = TOXAMetaData::Create();
  EXPECT_EQ(GetCurrentMetaData().get(), first.get());
  EXPECT_EQ(GetGraphicSymbolProvider().get(), first->GetGraphicSymbolProvider().get());
  // Observes the model without keeping it alive; a further shared_ptr here would make the expiry
  // checks meaningless.
  std::weak_ptr<TOXAMetaData> weakFirst = first;
  auto second = TOXAMetaData::Create();
  EXPECT_EQ(GetCurrentMetaData().get(), second.get());
  EXPECT_EQ(GetGraphicSymbolProvider().get(), second->GetGraphicSymbolProvider().get());
  // Creating the second model made the module let go of the first, so this was its last reference.
  first.reset();
  EXPECT_TRUE(weakFirst.expired()) << "the replaced model goes with its last reference";
  std::weak_ptr<TOXAMetaData> weakSecond = second;
  second.reset();
  EXPECT_FALSE(weakSecond.expired()) << "the current model is held by the module";
  // Finalizing releases the module's own reference, the last one to the second model, and leaves
  // no current model behind.
  FinalizeOXA_MetaData();
  EXPECT_TRUE(weakSecond.expired());
  EXPECT_EQ(GetCurrentMetaData(), nullptr);
}

}  // namespace
