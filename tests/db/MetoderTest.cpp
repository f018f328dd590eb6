// metoder.merge_entities: duplicate rows of a reference table merged into one, as the
// reference-table editor asks for it: CALL metoder.merge_entities(schema, table id, keys, 'd'),
// the keys an array of texts.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Some of the statements below write 104 out in their SQL, so a change here has to be made there
// as well.
constexpr int EmneordTable = 104;

// Each test works in one administrator transaction that is rolled back at the end, so words,
// links, lists and merges vanish without cleaning up. A test that commits steps out of this and
// must delete its own rows.
class MetoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s = administrator();
    run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
    run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(:t)"),
        {{QStringLiteral("t"), DataType::Integer, EmneordTable}});
  }
  void TearDown() override {
    s->rollback();
    s.reset();
  }

  // A subject word of this test's own.
  qint64 newWord() {
    // RETURNING hands back the new key as the result of the insert. The unique text keeps the word
    // from clashing with words that are there already.
    return value(*s, QStringLiteral("insert into foto.emneord (emneord) values (:w) returning emneord_id"),
                 {{QStringLiteral("w"), DataType::Text, uniqueName(QStringLiteral("ord"))}})
        .toLongLong();
  }
  void link(qint64 card, qint64 word) {
    run(*s, QStringLiteral("insert into foto.fotokort_emneord (fotokort_id, emneord_id) values (:k, :e)"),
        {{QStringLiteral("k"), DataType::Integer, card}, {QStringLiteral("e"), DataType::Integer, word}});
  }
  qint64 newList(const QVariantList& words) {
    // The CALL answers with the new list's id as a result row, which the second call needs in
    // order to fill the list.
    const qint64 id = value(*s, QStringLiteral("call lister__pakke.liste_ny(null, 32, :t)"),
                            {{QStringLiteral("t"), DataType::Integer, EmneordTable}})
                          .toLongLong();
    run(*s, QStringLiteral("call lister__pakke.liste_sett_inn(:l, :t, :ids, null)"),
        {{QStringLiteral("l"), DataType::Integer, id},
         {QStringLiteral("t"), DataType::Integer, EmneordTable},
         {QStringLiteral("ids"), DataType::IntegerArray, words}});
    return id;
  }
  // For merges that are expected to succeed. Tests of a refusal make the same call through errorOf
  // to get at its SQLSTATE.
  void merge(const QStringList& keys, const QString& destination, const QString& schema = QStringLiteral("FOTO"),
             int table = EmneordTable) {
    run(*s, QStringLiteral("call metoder.merge_entities(:skjema, :tabell, :nokler, :dest)"),
        {{QStringLiteral("skjema"), DataType::Text, schema},
         {QStringLiteral("tabell"), DataType::Integer, table},
         {QStringLiteral("nokler"), DataType::TextArray, keys},
         {QStringLiteral("dest"), DataType::Text, destination}});
  }
  // Card links and list entries are added up, so 0 means that neither kind is left. The list part
  // also asks for the table, because objekt_id is a key within that table.
  qint64 references(qint64 word) {
    return count(*s, QStringLiteral("foto.fotokort_emneord where emneord_id = :e"),
                 {{QStringLiteral("e"), DataType::Integer, word}}) +
           count(*s, QStringLiteral("lister__listedata where tabell_id = 104 and objekt_id = :e"),
                 {{QStringLiteral("e"), DataType::Integer, word}});
  }
  // Everything a merge of these words may touch, to tell that a refused merge changed nothing.
  QStringList state(const QVariantList& words) {
    // The letters e, k and l keep the rows of the three tables apart: word 7 on card 15 gives
    // k15-7. The sorting makes two readings comparable as lists.
    return column(
        *s,
        QStringLiteral(
            "select 'e' || emneord_id || emneord from foto.emneord where emneord_id = any (:w) "
            "union all select 'k' || fotokort_id || '-' || emneord_id from foto.fotokort_emneord where emneord_id = any (:w) "
            "union all select 'l' || liste_id || '-' || objekt_id from lister__listedata where tabell_id = 104 and objekt_id = any (:w) "
            "order by 1"),
        {{QStringLiteral("w"), DataType::IntegerArray, words}});
  }

  std::unique_ptr<Session> s;
};

}  // namespace

TEST_F(MetoderTest, MergeLeavesNoReferenceToTheMergedRows) {
  const qint64 a = newWord(), b = newWord(), d = newWord();
  link(11, a);
  link(11, d);  // the card has the destination already
  link(12, a);
  link(12, b);  // the card has both merged words
  link(13, b);
  // The first list holds both merged words and the destination, so its three entries must end up
  // as one. The second holds just a, whose entry must turn into the destination and not simply
  // disappear.
  const qint64 both = newList({a, b, d});
  const qint64 one = newList({a});

  merge({QString::number(a), QString::number(b)}, QString::number(d));

  for (qint64 gone : {a, b}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(references(gone), 0);
    EXPECT_EQ(count(*s, QStringLiteral("foto.emneord where emneord_id = :e"),
                    {{QStringLiteral("e"), DataType::Integer, gone}}),
              0);
  }
  // every card and list that had a merged word has the destination, once
  for (int card : {11, 12, 13}) {
    SCOPED_TRACE(card);
    EXPECT_EQ(count(*s, QStringLiteral("foto.fotokort_emneord where fotokort_id = :k and emneord_id = :e"),
                    {{QStringLiteral("k"), DataType::Integer, card}, {QStringLiteral("e"), DataType::Integer, d}}),
              1);
  }
  for (qint64 list : {both, one}) {
    SCOPED_TRACE(list);
    // The whole list is compared, so a destination entered twice fails as surely as a merged word
    // left behind.
    EXPECT_EQ(column(*s, QStringLiteral("select objekt_id from lister__listedata where liste_id = :l"),
                     {{QStringLiteral("l"), DataType::Integer, list}}),
              QStringList{QString::number(d)});
  }
  EXPECT_EQ(count(*s, QStringLiteral("foto.emneord where emneord_id = :e"),
                  {{QStringLiteral("e"), DataType::Integer, d}}),
            1);
}

// Keys are values of the key column: written with blanks or leading zeros they name the same rows.
TEST_F(MetoderTest, KeysAreComparedAsValues) {
  const qint64 a = newWord(), d = newWord();
  link(14, a);
  // If a is 57, the keys are " 057 " and " 57 ": two texts for one row, so the merge must also
  // cope with a key given twice. Card 14's single link then has to show up once under d.
  merge({QStringLiteral(" 0%1 ").arg(a), QStringLiteral(" %1 ").arg(a)}, QStringLiteral(" %1 ").arg(d));
  EXPECT_EQ(references(a), 0);
  EXPECT_EQ(references(d), 1);
}

TEST_F(MetoderTest, EmptyKeyListChangesNothing) {
  const qint64 a = newWord();
  link(16, a);
  const QStringList before = state({a});
  merge({}, QStringLiteral("1"));
  // A list with one null text is not the same as an empty list, but it must be passed over in the
  // same way, without an error.
  merge({QString()}, QStringLiteral("1"));
  EXPECT_EQ(state({a}), before);
}

// A merge it cannot carry out is refused before anything changes.
TEST_F(MetoderTest, RefusedMergeChangesNothing) {
  const qint64 a = newWord(), b = newWord(), d = newWord();
  link(15, a);
  link(15, b);
  newList({a, b, d});
  const QString A = QString::number(a), B = QString::number(b), D = QString::number(d);
  struct Case {
    const char* what;
    QStringList keys;
    QString destination;
    QString schema;
    int table;
    const char* sqlState;
  };
  // Each case starts with the valid key a, so a merge that worked key by key and stopped at the
  // bad one would show in the state. 22023 stands for an invalid parameter, 02000 for no such row
  // and 22P02 for text that is not a number. 2147483000 still fits a 32-bit integer, so it fails
  // for want of a row and not for its size.
  const Case cases[] = {
      {"destination among the merged", {A, B}, B, QStringLiteral("FOTO"), EmneordTable, "22023"},
      {"destination among them, written otherwise", {A, D}, "00" + D, QStringLiteral("FOTO"), EmneordTable, "22023"},
      {"a key that names no row", {A, QStringLiteral("2147483000")}, D, QStringLiteral("FOTO"), EmneordTable, "02000"},
      {"a destination that names no row",
       {A},
       QStringLiteral("2147483000"),
       QStringLiteral("FOTO"),
       EmneordTable,
       "02000"},
      {"no destination", {A}, QString(), QStringLiteral("FOTO"), EmneordTable, "22023"},
      {"SQL in a key",
       {A, QStringLiteral("1); delete from foto.emneord; --")},
       D,
       QStringLiteral("FOTO"),
       EmneordTable,
       "22P02"},
      {"quotes in a key", {A, "'" + B + "'"}, D, QStringLiteral("FOTO"), EmneordTable, "22P02"},
      {"SQL as destination", {A}, D + " or true", QStringLiteral("FOTO"), EmneordTable, "22P02"},
      {"another schema", {A}, D, QStringLiteral("KUNST"), EmneordTable, "22023"},
      {"SQL as schema", {A}, D, QStringLiteral("foto\"; drop table foto.emneord; --"), EmneordTable, "22023"},
      {"unknown table", {A}, D, QStringLiteral("FOTO"), 999999, "22023"},
  };
  const QStringList before = state({a, b, d});
  // Three words, two card links and three list entries make 8. Were the state empty, it would
  // equal itself after each case and prove nothing.
  ASSERT_EQ(before.size(), 3 + 2 + 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DbError e = errorOf(*s, QStringLiteral("call metoder.merge_entities(:skjema, :tabell, :nokler, :dest)"),
                              {{QStringLiteral("skjema"), DataType::Text, c.schema},
                               {QStringLiteral("tabell"), DataType::Integer, c.table},
                               {QStringLiteral("nokler"), DataType::TextArray, c.keys},
                               {QStringLiteral("dest"), DataType::Text, c.destination}});
    EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState)) << e.message().toStdString();
    EXPECT_EQ(state({a, b, d}), before);
  }
}

// A user may merge only what he may change.
TEST_F(MetoderTest, MergeNeedsTheRightsOfTheTables) {
  const qint64 a = newWord(), d = newWord();
  // The second session can't see the words until they are committed. From here TearDown's rollback
  // no longer removes them.
  s->commit();
  auto reg = registrator();
  EXPECT_EQ(errorOf(*reg, QStringLiteral("call metoder.merge_entities('FOTO', 104, array['%1'], '%2')").arg(a).arg(d))
                .sqlState(),
            QStringLiteral("42501"));
  // nor can the lists be rewritten on their own while the rows are there
  run(*reg, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(104)"));
  EXPECT_EQ(errorOf(*reg, QStringLiteral("select lister__pakke.merge_objects(104, array['%1'], '%2')").arg(a).arg(d))
                .sqlState(),
            QStringLiteral("42501"));
  // Removes the committed words. The checks above are EXPECTs, which do not leave the test when
  // they fail, so this step is still reached.
  run(*s, QStringLiteral("delete from foto.emneord where emneord_id in (:a, :d)"),
      {{QStringLiteral("a"), DataType::Integer, a}, {QStringLiteral("d"), DataType::Integer, d}});
  s->commit();
}
