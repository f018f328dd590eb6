// The saved lists: lister__pakke called as the shell calls it, and who sees and changes what.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Exercises the lister__pakke procedures from the registrar's session and reads the effects back
// through the lister__ tables. SetUp opens a fresh session for each test, the helpers make and
// fill lists in it, and TearDown rolls the work back, so tests start from the same demo rows.
// Those rows are addressed by fixed ids, partly through the constants here and partly as literals
// in the SQL. After a refused call the tests go on querying the same session, so they rely on
// errorOf leaving it usable.
constexpr int OwnCatalogue = 11;      // the registrar's "Arbeidslister"
constexpr int ReadOnlyList = 20;      // the administrator's, shared with the group to read
constexpr int PrivateCatalogue = 21;  // the administrator's navigator, not shared
// Several statements below spell this id out as 105, so a change here has to reach them too.
constexpr int FotokortTable = 105;

// Holds one registrar session per test, with helpers that make a list, add to it and read its
// contents. The helpers change the database through that session and rely on TearDown to undo it.
class ListerTest : public ::testing::Test {
 protected:
  void SetUp() override { s = registrator(); }
  // The rollback comes first, while the session still exists. It takes away the lists and
  // catalogues a test made, which matters to tests that count rows or expect an exact set of
  // children.
  void TearDown() override {
    s->rollback();
    s.reset();
  }
  // Makes an empty list for fotokort objects in the registrar's own catalogue. The leading null
  // holds the place of the id that the call hands back, and the name is left to the package.
  qint64 newList() {
    return value(*s, QStringLiteral("call lister__pakke.liste_ny(null, :k, :t)"),
                 {{QStringLiteral("k"), DataType::Integer, OwnCatalogue},
                  {QStringLiteral("t"), DataType::Integer, FotokortTable}})
        .toLongLong();
  }
  // Returns the stored object ids as text, in the database's order by objekt_id, so an expected
  // list has to be sorted to match.
  QStringList members(qint64 list) {
    return column(
        *s, QStringLiteral("select objekt_id from lister__listedata where liste_id = %1 order by objekt_id").arg(list));
  }
  // Adds ids and returns those the package reports as added. The ids travel as one array
  // parameter; p_addedIDs goes in as null and is read back from the call's result row by name.
  QVariantList add(qint64 list, const QVariantList& ids) {
    auto q = run(*s,
                 QStringLiteral("call lister__pakke.liste_sett_inn (%1, %2, :p_addIDs, :p_addedIDs)")
                     .arg(list)
                     .arg(FotokortTable),
                 {{QStringLiteral("p_addIDs"), DataType::IntegerArray, ids},
                  {QStringLiteral("p_addedIDs"), DataType::IntegerArray, QVariant()}});
    QVariantList out;
    const QString text = q->fieldAsString(QStringLiteral("p_addedIDs"));
    // The array arrives as text: '{40,50}' loses its braces and splits into 40 and 50. '{}' leaves
    // an empty string, and skipping empty parts turns that into no ids rather than a single 0.
    for (const QString& id : text.mid(1, text.size() - 2).split(u',', Qt::SkipEmptyParts)) out << id.toLongLong();
    return out;
  }
  std::unique_ptr<Session> s;
};

}  // namespace

// The three ways the shell makes a list, and reading it back as the list object does.
TEST_F(ListerTest, NewListsInAllThreeForms) {
  // The shortest form gives no table, so this list is tied to none.
  const qint64 plain =
      value(*s, QStringLiteral("call lister__pakke.liste_ny(null, %1)").arg(OwnCatalogue)).toLongLong();
  const qint64 typed = newList();
  // Holds single and double quotes, a dash and a letter outside ASCII, and a semicolon followed by
  // SQL. The comparison at the end of the test shows that a bound name is stored unchanged.
  const QString name = QStringLiteral("Kort frå 'Bryggen' – \"utval\"; drop table x");
  // Here the owner is passed openly. The other two forms leave it out, yet the loop expects the
  // same USR for all three, so the package has to fill it in from the session.
  const qint64 full =
      value(*s,
            QStringLiteral(
                "call lister__pakke.liste_ny(null, :k, :t, :n, :u, null, null, null, null, null, null, null)"),
            {{QStringLiteral("k"), DataType::Integer, OwnCatalogue},
             {QStringLiteral("t"), DataType::Integer, FotokortTable},
             {QStringLiteral("n"), DataType::Text, name},
             {QStringLiteral("u"), DataType::Text, QStringLiteral("REGISTRATOR")}})
          .toLongLong();
  struct Case {
    qint64 id;
    // An invalid QVariant means the list must have no table.
    QVariant table;
  };
  for (const Case& c : {Case{plain, QVariant()}, Case{typed, FotokortTable}, Case{full, FotokortTable}}) {
    SCOPED_TRACE(c.id);
    auto q = run(*s,
                 QStringLiteral("select namn, katalog_id, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                                "from lister__liste where liste_id = :liste_id"),
                 {{QStringLiteral("liste_id"), DataType::Integer, c.id}});
    ASSERT_EQ(q->rowCount(), 1);
    // Two of the three lists were made without a name, so this holds only if the package supplies
    // one.
    EXPECT_FALSE(q->fieldAsString(QStringLiteral("NAMN")).isEmpty());
    EXPECT_EQ(q->fieldAsInteger(QStringLiteral("KATALOG_ID")), OwnCatalogue);
    EXPECT_EQ(q->fieldAsString(QStringLiteral("USR")), QStringLiteral("REGISTRATOR"));
    EXPECT_EQ(q->fieldIsNull(QStringLiteral("TABELL_ID")), !c.table.isValid());
    EXPECT_TRUE(q->fieldIsNull(QStringLiteral("SPORRING")));
    EXPECT_TRUE(value(*s, QStringLiteral("select lister__pakke.liste_skrivbar(:id)"),
                      {{QStringLiteral("id"), DataType::Integer, c.id}})
                    .toBool());
  }
  EXPECT_EQ(value(*s, QStringLiteral("select namn from lister__liste where liste_id = %1").arg(full)).toString(), name);
}

// Only objects not yet in the list are added; the package says which, in the order given.
TEST_F(ListerTest, AddingReportsWhatWasAdded) {
  const qint64 list = newList();
  struct Case {
    QVariantList ids;
    QVariantList added;
  };
  // The cases build on one another in a single list. The first fills it; in the second, 20 and 10
  // are already there and the doubled 40 is reported once, leaving 40 and 50. An empty request
  // adds nothing, and neither does the last, whose ids are all present by then.
  const Case cases[] = {
      {{30, 10, 20}, {30, 10, 20}},
      {{20, 40, 40, 10, 50}, {40, 50}},
      {{}, {}},
      {{10, 20, 30, 40, 50}, {}},
  };
  QStringList expected;
  for (const Case& c : cases) {
    // The helper returns 64-bit values while the table holds ints; QVariant compares numbers of
    // different types by value, so this works.
    EXPECT_EQ(add(list, c.ids), c.added);
    for (const QVariant& v : c.added) expected << v.toString();
    // Sorts a copy, since the expected ids gather in the order they were added while members()
    // returns them by id.
    QStringList sorted = expected;
    // Compares as numbers, because as text '100' would come before '20'.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(members(list), sorted);
  }
  // taking out, with the id as the client passes it
  run(*s, QStringLiteral("call lister__pakke.liste_ta_ut(:p_listId, :p_tableId, :p_objectId)"),
      {{QStringLiteral("p_listId"), DataType::Integer, list},
       {QStringLiteral("p_tableId"), DataType::Integer, FotokortTable},
       {QStringLiteral("p_objectId"), DataType::Text, QStringLiteral("20")}});
  // The same call with an integer object id and other placeholder names, so neither the bound type
  // nor the names may matter.
  run(*s, QStringLiteral("call lister__pakke.liste_ta_ut(:l, :t, :o)"),
      {{QStringLiteral("l"), DataType::Integer, list},
       {QStringLiteral("t"), DataType::Integer, FotokortTable},
       {QStringLiteral("o"), DataType::Integer, 40}});
  // The list held 10 to 50 in tens; 20 went out as text and 40 as a number.
  EXPECT_EQ(members(list), (QStringList{QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("50")}));
  // an object id that is not a number is refused as such
  EXPECT_EQ(errorOf(*s, QStringLiteral("call lister__pakke.liste_ta_ut(:l, 105, :o)"),
                    {{QStringLiteral("l"), DataType::Integer, list},
                     {QStringLiteral("o"), DataType::Text, QStringLiteral("10 or 1=1")}})
                .sqlState(),
            QStringLiteral("22P02"));
  // The refused call removed nothing, not even object 10, whose number opens the rejected text.
  EXPECT_EQ(members(list).size(), 3);
}

// A list accepts ids only for its own table, and none at all once it has a query. Both refusals
// carry SQLSTATE 22023, PostgreSQL's code for an invalid parameter value.
TEST_F(ListerTest, ListsHoldOnlyTheirOwnKindOfObjects) {
  const qint64 list = newList();
  // another table than the list's
  EXPECT_EQ(errorOf(*s, QStringLiteral("call lister__pakke.liste_sett_inn(%1, 204, '{1}', null)").arg(list)).sqlState(),
            QStringLiteral("22023"));
  // a list that is a query holds no stored ids
  run(*s, QStringLiteral("call lister__pakke.liste_sporring(:l, :q)"),
      {{QStringLiteral("l"), DataType::Integer, list},
       {QStringLiteral("q"), DataType::Clob,
        QStringLiteral("select fotokort_id from foto.fotokort where aar = 1900")}});
  // The table is the right one this time, so the refusal can only come from the list having become
  // a query.
  EXPECT_EQ(errorOf(*s, QStringLiteral("call lister__pakke.liste_sett_inn(%1, 105, '{1}', null)").arg(list)).sqlState(),
            QStringLiteral("22023"));
}

// A list's query is kept as text to run later as the reader's own statement, never run by the package.
TEST_F(ListerTest, QueryTextIsStoredAsItIs) {
  const qint64 list = newList();
  // A statement with quotes and a percent sign, a text that would end a string literal and delete
  // rows if it were pasted into SQL, and XML whose line ends must survive as CR LF.
  const QStringList queries = {
      QStringLiteral("select fotokort_id from foto.fotokort where tittel like 'Kyrkje%'"),
      QStringLiteral("'); delete from lister.lister__liste; --"),
      QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"105\">\r\n   </Node>\r\n</Query>"),
  };
  // Counted after the list is made and before any query is stored. Each query replaces the
  // previous one in that list, so the number must not move.
  const qint64 lists = count(*s, QStringLiteral("lister__liste"));
  for (const QString& q : queries) {
    run(*s, QStringLiteral("call lister__pakke.liste_sporring(:l, :q)"),
        {{QStringLiteral("l"), DataType::Integer, list}, {QStringLiteral("q"), DataType::Clob, q}});
    // Compares the entire text, so trimming or converting line ends in the package would show
    // here.
    EXPECT_EQ(value(*s, QStringLiteral("select sporring from lister__liste where liste_id = %1").arg(list)).toString(),
              q);
    EXPECT_EQ(count(*s, QStringLiteral("lister__liste")), lists);
  }
}

// Who sees and who changes: the registrar's own, what is shared with him, and nothing else.
TEST_F(ListerTest, RightsFollowOwnerGroupAndMode) {
  // root catalogues he may see: his own and the shared one
  EXPECT_EQ(column(*s, QStringLiteral("select namn from lister__rotkatalogar order by katalog_id")),
            (QStringList{QStringLiteral("Registrator"), QStringLiteral("Felles")}));
  // Both roots are visible, but only catalogue 10 belongs to the session's user; the shared one
  // has another owner.
  EXPECT_EQ(
      column(*s, QStringLiteral(
                     "select katalog_id from lister__rotkatalogar where usr = sys_context('userenv', 'session_user')")),
      QStringList{QStringLiteral("10")});
  // A catalogue he may not see is simply absent from the result; reading it raises no error.
  EXPECT_EQ(count(*s, QStringLiteral("lister__katalog where katalog_id = %1").arg(PrivateCatalogue)), 0);

  struct Case {
    const char* what;
    const char* sql;
    bool allowed;
  };
  // The cases run in order in one session, and what the allowed ones change stays until TearDown.
  // Lists 10, 20 and 31 and catalogues 11, 21, 22, 30 and 32 are demo rows whose owner, group and
  // mode decide the outcome. List 31 appears twice because write access lets him comment on it but
  // not change its group.
  const Case cases[] = {
      {"rename own list", "call lister__pakke.liste_namn(10, 'Nytt namn')", true},
      {"rename a list the group may only read", "call lister__pakke.liste_namn(20, 'Nytt namn')", false},
      {"change the group of a shared list he may write", "call lister__pakke.liste_gruppe(31, 1)", false},
      {"comment a shared list he may write", "call lister__pakke.liste_kommentar(31, 'Merknad')", true},
      {"make a list in another's private catalogue", "call lister__pakke.liste_ny(null, 21)", false},
      {"make a list in a catalogue the group may only read", "call lister__pakke.liste_ny(null, 22)", false},
      {"make a list in the shared catalogue", "call lister__pakke.liste_ny(null, 32)", true},
      {"make a root catalogue", "call lister__pakke.katalog_ny(null, 'Eigen rot', 0)", false},
      {"make a catalogue in his own", "call lister__pakke.katalog_ny(null, 'Under', 11)", true},
      {"move own catalogue into itself", "call lister__pakke.katalog_forelder(11, 11)", false},
      {"delete the shared root", "call lister__pakke.katalog_slett(30)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DbError e = errorOf(*s, QString::fromLatin1(c.sql));
    // Code -1 is how errorOf reports that the statement went through. The refusals are tested only
    // for having failed, not for a particular code.
    if (c.allowed) {
      EXPECT_EQ(e.code(), -1) << e.message().toStdString();
    } else {
      EXPECT_NE(e.code(), -1);
    }
  }
  // The package's own answers must agree with the refusals and permissions above, where renaming
  // this list failed and making a catalogue in his own succeeded.
  EXPECT_FALSE(value(*s, QStringLiteral("select lister__pakke.liste_skrivbar(%1)").arg(ReadOnlyList)).toBool());
  EXPECT_TRUE(value(*s, QStringLiteral("select lister__pakke.katalog_skrivbar(%1)").arg(OwnCatalogue)).toBool());
}

// Follows a new catalogue up to the root, then finds a list's catalogue and reads the new row
// back. The path starts with the catalogue itself and closes with 0, which stands above the root:
// a child with id 57 gives '57#11#10#0'.
TEST_F(ListerTest, CataloguePathEndsAtTheTop) {
  const qint64 child = value(*s, QStringLiteral("call lister__pakke.katalog_ny(null, :n, :p)"),
                             {{QStringLiteral("n"), DataType::Text, QStringLiteral("Ny katalog")},
                              {QStringLiteral("p"), DataType::Integer, OwnCatalogue}})
                           .toLongLong();
  EXPECT_EQ(value(*s, QStringLiteral("select lister__pakke.katalog_sti(%1)").arg(child)).toString(),
            QStringLiteral("%1#%2#10#0").arg(child).arg(OwnCatalogue));
  // the catalogue of a list, as the explorer finds a list by id
  const qint64 list = newList();
  EXPECT_EQ(value(*s, QStringLiteral("select lister__pakke.liste_katalog(%1)").arg(list)).toLongLong(), OwnCatalogue);
  // An id that matches no list reads as 0, the same value that ends a path, rather than raising an
  // error.
  EXPECT_EQ(value(*s, QStringLiteral("select lister__pakke.liste_katalog(-1)")).toLongLong(), 0);
  // the catalogue read as the explorer reads it
  auto q = run(*s,
               QStringLiteral("select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, "
                              "oppretta, endra from lister__katalog where forelder_id = %1 order by forelder_id desc")
                   .arg(OwnCatalogue));
  // Only the catalogue made above may lie under 11. The rights test makes one there as well, so
  // this count depends on its rollback.
  ASSERT_EQ(q->rowCount(), 1);
  // The call gave only a name and a parent; this value and the owner below were filled in for it.
  EXPECT_EQ(q->fieldAsString(QStringLiteral("EKSPANDERT")), QStringLiteral("N"));
  EXPECT_EQ(q->fieldAsString(QStringLiteral("USR")), QStringLiteral("REGISTRATOR"));
}

// Shortcuts: to a catalogue, a list and a table's search form, named after their target unless named.
TEST_F(ListerTest, ShortcutsNameTheirTargets) {
  struct Case {
    const char* type;
    // Each case sets exactly one of these, the target that fits its type; the others stay invalid
    // and are bound as null.
    QVariant table, list, catalogue;
    // Reads the target's name when the test runs, so renaming a demo row does not break the
    // comparison.
    const char* nameSql;
  };
  const Case cases[] = {
      {"KATALOG", QVariant(), QVariant(), 30, "select namn from lister__katalog where katalog_id = 30"},
      {"LISTE", QVariant(), 31, QVariant(), "select namn from lister__liste where liste_id = 31"},
      {"SOKJESKJEMA", 105, QVariant(), QVariant(),
       "select display_navn from oxa_metadata.skjema__tabell where tabell_id = 105"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The fourth argument, the name, is null, which leaves the package to take it from the target.
    // The type and the list or catalogue target fill the last three places, while a search form's
    // table goes in third, where an ordinary list has its own.
    const qint64 id =
        value(*s,
              QStringLiteral(
                  "call lister__pakke.liste_ny(null, 11, :t, null, :u, null, null, null, null, :type, :l, :k)"),
              {{QStringLiteral("t"), DataType::Integer, c.table},
               {QStringLiteral("u"), DataType::Text, QStringLiteral("REGISTRATOR")},
               {QStringLiteral("type"), DataType::Text, QString::fromLatin1(c.type)},
               {QStringLiteral("l"), DataType::Integer, c.list},
               {QStringLiteral("k"), DataType::Integer, c.catalogue}})
            .toLongLong();
    auto q = run(*s, QStringLiteral("select namn, snarvegtype from lister__liste where liste_id = %1").arg(id));
    // The target's name is read in the registrar's session too, so each target has to be one he
    // may see.
    EXPECT_EQ(q->fieldAsString(0), value(*s, QString::fromLatin1(c.nameSql)).toString());
    EXPECT_EQ(q->fieldAsString(1), QString::fromLatin1(c.type));
  }
}
