// Iterators over table objects, object lists grouped by table, drag objects and path atoms.
#include "MetaDataTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "OXA_ObjectListClasses.h"
#include "db/DataSet.h"

#include <QtCore/QPointer>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test gets a fresh model of three tables, A, B and C, built from rows in a fake metadata
// source and not from a database. The tests use the tables only as identities to compare by
// pointer, apart from the path test, which also needs the ID field of A.
class ObjectListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMetaDataModules();
    FakeMetaData rows;
    rows.addTable(1, QStringLiteral("S.A"), {}, 0, {}, QStringLiteral("ID"));
    rows.addTable(2, QStringLiteral("S.B"), {}, 0, {}, QStringLiteral("ID"));
    rows.addTable(3, QStringLiteral("S.C"), {}, 0, {}, QStringLiteral("ID"));
    rows.addField(11, 1, QStringLiteral("ID"));
    rows.addField(21, 2, QStringLiteral("ID"));
    model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(rows.connection(), 1);
    a = model->FindTableByID(1);
    b = model->FindTableByID(2);
    c = model->FindTableByID(3);
  }
  // The current drag object is global and outlives a test body, and the tests create drag objects
  // with a bare new. Dropping it here keeps one test's object from being the current one in the
  // next.
  void TearDown() override { TOxaDragControlObject::ClearCurrent(); }

  TOxaMetaData_Table* tableOf(char name) const { return name == 'A' ? a : name == 'B' ? b : c; }

  // The entries of an iterator as "A:1 B:2".
  static QString walk(IOxaTableObjectIterator& it) {
    // The walk begins with First, so it works wherever the iterator stood before, and it leaves
    // the iterator at its end. Callers that need a current entry afterwards must call First again.
    QStringList out;
    for (bool more = it.First(); more; more = it.Next())
      out << it.CurrentTable()->GetNameWithoutSchema() + QLatin1Char(':') + it.CurrentObjectID();
    // This has to be an EXPECT: an ASSERT returns without a value, which does not compile in a
    // function that returns a QString.
    EXPECT_TRUE(it.Eof());
    return out.join(QLatin1Char(' '));
  }

  std::shared_ptr<TOXAMetaData> model;
  TOxaMetaData_Table* a = nullptr;
  TOxaMetaData_Table* b = nullptr;
  TOxaMetaData_Table* c = nullptr;
};

struct IteratorCase {
  const char* name;
  const char* entries;  // "A1 B2": table letter and id
  char common;          // 0: none
};

TEST_F(ObjectListsTest, SimpleIteratorsAndTheirCommonTable) {
  const IteratorCase cases[] = {
      {"empty", "", 0},
      {"one object", "A1", 'A'},
      {"two of one table", "A1 A2", 'A'},
      {"tables A, B, A", "A1 B2 A3", 0},
      {"the same id twice", "B7 B7", 'B'},
      {"other table last", "C1 C2 A3", 0},
  };
  for (const IteratorCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto it = std::make_shared<TOxaSimpleTableObjectIterator>();
    QStringList expected;
    // Splitting an empty text would otherwise give one empty part, and reading its first letter
    // below would be out of range.
    const QStringList entries = QString::fromUtf8(k.entries).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < entries.size(); ++i) {
      // Add answers the position of the new entry, counted over all tables: "A1 B2 A3" gives 0, 1,
      // 2. "B7 B7" gives 0 and 1, so a repeated id is kept as an entry of its own.
      EXPECT_EQ(it->Add(tableOf(entries[i].at(0).toLatin1()), entries[i].mid(1)), i);
      expected << entries[i].left(1) + QLatin1Char(':') + entries[i].mid(1);
    }
    // One differing entry is enough to lose the common table. "A1 B2 A3" has none although it
    // starts and ends with A, and neither has an empty iterator.
    EXPECT_EQ(it->CommonTable(), k.common ? tableOf(k.common) : nullptr);
    EXPECT_EQ(walk(*it), expected.join(QLatin1Char(' ')));
    // The walk above ended at Eof, so this also shows that First rewinds, and that it answers
    // false when there is nothing to stand on.
    EXPECT_EQ(it->First(), !entries.isEmpty());
    if (entries.isEmpty()) {
      EXPECT_TRUE(it->Eof());
      EXPECT_THROW(it->CurrentObjectID(), EAssertionFailed);
      EXPECT_THROW(it->CurrentTable(), EAssertionFailed);
    }
    // A copy holds the same entries and common table, and leaves the source at its end.
    auto copy = TOxaSimpleTableObjectIterator::CreateCopy(*it);
    EXPECT_TRUE(it->Eof());
    EXPECT_EQ(copy->CommonTable(), it->CommonTable());
    EXPECT_EQ(walk(*copy), expected.join(QLatin1Char(' ')));
  }
  TOxaSimpleTableObjectIterator it;
  EXPECT_THROW(it.Add(nullptr, QStringLiteral("1")), EAssertionFailed);
}

TEST_F(ObjectListsTest, DragObjectWrapperReadsTheDragObjectAtEachCall) {
  auto* drag = new TOxaTableObjectsDragObject(nullptr, a);
  EXPECT_EQ(TOxaDragControlObject::Current(), drag);
  TOxaTableObjectIterator_DragObjectWrapper wrapper(drag);
  EXPECT_FALSE(wrapper.First());
  EXPECT_THROW(wrapper.CurrentObjectID(), EAssertionFailed);
  auto emptyCopy = TOxaSimpleTableObjectIterator::CreateCopy(wrapper);
  EXPECT_EQ(emptyCopy->Count(), 0);
  EXPECT_EQ(emptyCopy->CommonTable(), a) << "an empty copy keeps the drag object's source table";

  *drag->GetObjectIDs() << QStringLiteral("10") << QStringLiteral("11");
  // The wrapper was made while the id list was still empty, yet it gives both ids, because it
  // reads the drag object's list and keeps no copy.
  EXPECT_EQ(walk(wrapper), QStringLiteral("A:10 A:11"));
  EXPECT_EQ(wrapper.CommonTable(), a);
  // From here the wrapper's two answers differ: the entries report B, while CommonTable still
  // gives A from the earlier call. Code that changes the source table must do so before the common
  // table is first asked for.
  drag->SetSourceTable(b);
  EXPECT_EQ(wrapper.CommonTable(), a) << "the common table is asked once";
  EXPECT_EQ(walk(wrapper), QStringLiteral("B:10 B:11"));
  EXPECT_THROW(TOxaTableObjectsDragObject(nullptr, nullptr), EAssertionFailed);
}

TEST_F(ObjectListsTest, CombinedListGroupsIdsByTable) {
  auto list = std::make_shared<TOxaCombinedSingleAndMultiTypeObjectList>();
  EXPECT_EQ(list->TableCount(), 0);
  // The position returned counts within the table's own ids, not over the whole list. Adding A1,
  // B2, A3, A1 therefore gives 0, 0, 1, 2.
  EXPECT_EQ(list->AddObject(a, QStringLiteral("1")), 0);
  EXPECT_EQ(list->AddObject(b, QStringLiteral("2")), 0);
  EXPECT_EQ(list->AddObject(a, QStringLiteral("3")), 1);
  EXPECT_EQ(list->AddObject(a, QStringLiteral("1")), 2) << "ids may repeat";
  EXPECT_EQ(list->TableCount(), 2);
  // Tables stand in the order they were first added; later ids for A join its existing group and
  // do not move it.
  EXPECT_EQ(list->GetTableAt(0), a);
  EXPECT_EQ(list->GetTableAt(1), b);
  EXPECT_EQ(*list->FindObjectIDsFor(a, true), (QStringList{"1", "3", "1"}));
  EXPECT_EQ(*list->FindObjectIDsFor(b, false), QStringList{QStringLiteral("2")});
  // The flag decides what a table without ids leads to: null with false, an exception naming the
  // table with true. A caller passing false must check for null before dereferencing.
  EXPECT_EQ(list->FindObjectIDsFor(c, false), nullptr);
  EXPECT_EQ(errorOf([&] { list->FindObjectIDsFor(c, true); }),
            QStringLiteral(
                "Intern feil: \r\n\r\nKlarte ikke finne tabellen: S.C\r\n\r\nVennligst kontakt support dersom "
                "dette er uventet.\r\nProblemet oppstod i: "
                "TOxaCombinedSingleAndMultiTypeObjectList.FindObjectIDsFor"));
  const QString two = QStringLiteral("Forventet én objekttype i lista, men fant 2.");
  EXPECT_TRUE(errorOf([&] { list->GetTable(); }).contains(two));
  EXPECT_TRUE(
      errorOf([&] { list->GetTable(); }).endsWith(QStringLiteral("TOxaCombinedSingleAndMultiTypeObjectList.GetTable")));
  EXPECT_TRUE(errorOf([&] {
                list->GetObjectIDs();
              }).endsWith(QStringLiteral("TOxaCombinedSingleAndMultiTypeObjectList.GetObjectIDs")));
  EXPECT_THROW(list->AddObject(nullptr, QStringLiteral("1")), EAssertionFailed);

  auto one = std::make_shared<TOxaCombinedSingleAndMultiTypeObjectList>();
  // The single-table getters need exactly one table, so an empty list fails as well, with 0 as the
  // count in the message.
  EXPECT_TRUE(errorOf([&] { one->GetTable(); }).contains(QStringLiteral("men fant 0.")));
  one->AddObject(c, QStringLiteral("5"));
  EXPECT_EQ(one->GetTable(), c);
  EXPECT_EQ(*one->GetObjectIDs(), QStringList{QStringLiteral("5")});
}

// Which lists a drag object answers for, by what it was made over.
struct HolderCase {
  const char* name;
  // Each letter adds one object with id 1 to that table. "-" leaves the list pointer null, while
  // "" makes a real list without tables; the two differ in the multi-type answer.
  const char* tables;  // tables of the list; "-" for no list
  bool single;
  bool multi;
};

TEST_F(ObjectListsTest, DragObjectsAnswerForTheListsTheyCarry) {
  const HolderCase cases[] = {
      {"no list", "-", false, false},
      {"an empty list", "", false, true},
      {"one table", "A", true, true},
      {"two tables", "AB", false, true},
  };
  for (const HolderCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::shared_ptr<TOxaCombinedSingleAndMultiTypeObjectList> list;
    if (QLatin1String(k.tables) != QLatin1String("-")) {
      list = std::make_shared<TOxaCombinedSingleAndMultiTypeObjectList>();
      for (const char* t = k.tables; *t; ++t) list->AddObject(tableOf(*t), QStringLiteral("1"));
    }
    // Nothing is deleted here, since creating a drag object makes it the current one and frees the
    // one from the previous turn.
    new TOxaObjectsDragObject_SingleOrMultiTypeOrNone(nullptr, list);
    // What a drop target does: ask the current drag object.
    auto* holder = dynamic_cast<IOxaObjectListHolder*>(TOxaDragControlObject::Current());
    // A failed ASSERT leaves the whole test, which keeps the next lines from dereferencing a null
    // holder.
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->GetSingleTypeObjectList() != nullptr, k.single);
    EXPECT_EQ(holder->GetMultiTypeObjectList() != nullptr, k.multi);
  }
}

TEST_F(ObjectListsTest, SingleTypeDragObjectReadsItsList) {
  auto list = std::make_shared<TOxaCombinedSingleAndMultiTypeObjectList>();
  list->AddObject(b, QStringLiteral("1"));
  auto* drag = new TOxaTableObjectsDragObject_SingleType(nullptr, list);
  EXPECT_EQ(drag->GetSourceTable(), b);
  // The id is added after the drag object was made and still shows up below, because the list is
  // shared and not copied.
  list->AddObject(b, QStringLiteral("2"));
  EXPECT_EQ(*drag->GetObjectIDs(), (QStringList{"1", "2"}));
  EXPECT_EQ(drag->GetSingleTypeObjectList(), list);
  EXPECT_EQ(drag->GetMultiTypeObjectList(), list);
  EXPECT_EQ(errorOf([&] { drag->SetSourceTable(a); }),
            QStringLiteral(
                "Intern feil: \r\n\r\nIkke meningen å kalles\r\n\r\nVennligst kontakt support dersom dette er "
                "uventet.\r\nProblemet oppstod i: TOxaTableObjectsDragObject_SingleType.SetSourceTable"));
  TOxaTableObjectIterator_DragObjectWrapper wrapper(drag);
  EXPECT_EQ(walk(wrapper), QStringLiteral("B:1 B:2"));

  // The list now holds B and C, so it no longer fits a single-type drag object. The check is made
  // at construction, which is why the attempt below throws.
  list->AddObject(c, QStringLiteral("3"));
  EXPECT_TRUE(errorOf([&] {
                new TOxaTableObjectsDragObject_SingleType(nullptr, list);
              }).contains(QStringLiteral("Forventet én objekttype i lista, men fant 2.")));
  EXPECT_EQ(TOxaDragControlObject::Current(), drag) << "a drag object that failed to start replaces nothing";
  EXPECT_THROW(new TOxaTableObjectsDragObject_SingleType(nullptr, nullptr), EAssertionFailed);
}

TEST_F(ObjectListsTest, ANewDragObjectFreesThePreviousOne) {
  // A QPointer turns null when its QObject is destroyed, so the test can see the deletion without
  // touching freed memory.
  QPointer<TOxaDragControlObject> first = new TOxaTableObjectsDragObject(nullptr, a);
  QPointer<TOxaDragControlObject> second = new TOxaObjectsDragObject_SingleOrMultiTypeOrNone(nullptr, nullptr);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(TOxaDragControlObject::Current(), second.data());
  // A query drag is no table-objects drag and leaves the current one alone.
  TOxaStandardQueryDragObject query(nullptr, QStringLiteral("<Query/>"), 204);
  EXPECT_EQ(query.GetTableID(), 204);
  EXPECT_EQ(query.GetQueryText(), QStringLiteral("<Query/>"));
  EXPECT_FALSE(second.isNull());
  EXPECT_EQ(dynamic_cast<IOxaObjectListHolder*>(static_cast<QObject*>(&query)), nullptr);
}

TEST_F(ObjectListsTest, PathAtoms) {
  TOXAPathExpressionAtom atom(QStringLiteral("EIER"));
  EXPECT_EQ(atom.GetName(), QStringLiteral("EIER"));
  EXPECT_THROW(atom.GetTable(), EAssertionFailed) << "a field step without a field";
  // Setting a table or a field also switches the kind of the step, so the same atom can be reused
  // for either.
  atom.SetTable(a);
  EXPECT_EQ(atom.GetKind(), TOXAPathExpressionAtom::TableStep);
  EXPECT_EQ(atom.GetTable(), a);
  TOxaMetaData_Field* field = a->FindFieldByName(QStringLiteral("ID"));
  atom.SetField(field, b);
  EXPECT_EQ(atom.GetKind(), TOXAPathExpressionAtom::FieldStep);
  EXPECT_EQ(atom.GetField(), field);
  EXPECT_EQ(atom.GetTable(), b) << "a field step gives the table the field leads to";
  // A field may be set without a table it leads to. The step then still has its field, but asking
  // it for a table throws.
  atom.SetField(field, nullptr);
  EXPECT_THROW(atom.GetTable(), EAssertionFailed);
}

// Over a data set of the demo database.
TEST_F(ObjectListsTest, DataSetIteratorGivesTheKeyColumnOfEachRow) {
  FakeMetaData rows;
  rows.addTable(204, QStringLiteral("KUNST.VERK"), {}, 0, {}, QStringLiteral("VERK_ID"));
  rows.addField(20401, 204, QStringLiteral("VERK_ID"));
  auto art = TOXAMetaData::Create();
  art->BuildFromDatabaseConnection(rows.connection(), 2);
  TOxaMetaData_Table* verk = art->FindTableByID(204);

  auto session = newSession();
  db::DataSet ds(session.get());
  // The key is deliberately the second column, so the iterator has to find it by name and not by
  // position. The limit and the ordering give the rows 1, 2, 3 that the checks count on.
  ds.setSql(QStringLiteral("select tittel, verk_id from kunst.verk where verk_id <= 3 order by verk_id"));
  ds.open();
  ds.setRecNo(1);
  // The walk moves the data set (an operation reads the row's other columns), and its views hear
  // nothing of it: the user's row and the grid stay as they were.
  QList<int> heard;
  QStringList rowsSeen;
  // Connected after the data set was placed on row 1, so that this move is not among the records
  // heard.
  QObject::connect(&ds, &db::DataSet::currentChanged, [&](int record) { heard << record; });
  TOxaDatasetTableObjectIterator it(&ds, verk);
  EXPECT_EQ(it.CommonTable(), verk);
  for (bool more = it.First(); more; more = it.Next())
    rowsSeen << ds.fieldByName(QStringLiteral("tittel")).asString() + QLatin1Char('=') + it.CurrentObjectID();
  EXPECT_EQ(rowsSeen.size(), 3);
  EXPECT_TRUE(rowsSeen.last().endsWith(QStringLiteral("=3"))) << "the walk stands on the object's row";
  EXPECT_TRUE(it.Eof());
  EXPECT_EQ(ds.recNo(), 1) << "back on the row it stood on";
  // A 2 or 3 in the list would mean that the views had followed the walk; a single 1 is accepted
  // as the signal for being back on the starting row.
  EXPECT_TRUE(heard.isEmpty() || heard == QList<int>{1}) << "the views heard only where it stands";
  EXPECT_EQ(walk(it), QStringLiteral("VERK:1 VERK:2 VERK:3")) << "a walk can begin again";
  EXPECT_EQ(it.CurrentTable(), verk) << "at the end the table is still answered";
  EXPECT_THROW(it.CurrentObjectID(), EAssertionFailed);
  auto copy = TOxaSimpleTableObjectIterator::CreateCopy(it);
  EXPECT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->CommonTable(), verk);
  {
    // A walk left halfway goes back when the iterator is let go.
    TOxaDatasetTableObjectIterator half(&ds, verk);
    // First stands on row 1 and Next on row 2. The closing brace then destroys the iterator, and
    // that is what brings the data set back to row 1.
    half.First();
    half.Next();
    EXPECT_EQ(half.CurrentObjectID(), QStringLiteral("2"));
  }
  EXPECT_EQ(ds.recNo(), 1);
  // The iterator has to give the controls back on both ways out, at the end of a walk and on
  // destruction halfway; otherwise the views would stay silent.
  EXPECT_FALSE(ds.controlsDisabled());

  db::DataSet noKey(session.get());
  noKey.setSql(QStringLiteral("select tittel from kunst.verk"));
  noKey.open();
  // The key column is looked for at construction, so an unsuitable query fails before any row is
  // visited.
  EXPECT_THROW(TOxaDatasetTableObjectIterator(&noKey, verk), Exception) << "the key column is missing";
}

}  // namespace
