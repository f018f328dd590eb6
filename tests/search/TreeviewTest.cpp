// Metadata-defined trees on the demo database: the stored queries' markers and placeholders, the
// node types as the model loads them, expansion in the tree list as a user does it, drags of
// nodes, the event system, and the browser window.
#include "DbTestSupport.h"
#include "Exception.h"
#include "F_TreeviewBrowser.h"
#include "Fra_MetaTreeview.h"
#include "L1basis.h"
#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_DOABasis.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaDataModel.h"
#include "OXA_StoredSql.h"
#include "OXA_Treeview_DXTreeList.h"
#include "OXA_Treeview_Imp.h"
#include "OXA_Treeview_ImpDrag.h"
#include "db/Query.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <ostream>

// Stands outside the namespaces because googletest finds PrintTo by argument-dependent lookup, and
// QString lives in the global namespace. Without it a failed comparison would not show the strings
// in readable form.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;
using namespace oxa::test;

namespace {

// The services of a session of the test database, recording the statements of node queries.
class RecordingServices final : public IOxaOracleDOADBServices, public IOxaStoredSqlQueries {
 public:
  // Wraps the real services and shares their ownership. The object passed in must also implement
  // IOxaStoredSqlQueries, since the stored queries are forwarded through that interface.
  explicit RecordingServices(std::shared_ptr<IOxaOracleDOADBServices> inner) : m_inner(std::move(inner)) {}
  QStringList statements;

  std::unique_ptr<db::Query> OpenStoredQuery(const QString& sql, bool withWait) override {
    // Recorded before the call goes on, so a statement the server refuses is counted too. The
    // tests of failing queries rely on this when they count attempts.
    statements << sql;
    return stored().OpenStoredQuery(sql, withWait);
  }
  db::DataSet* OpenStoredDataSet(const QString& sql) override {
    statements << sql;
    return stored().OpenStoredDataSet(sql);
  }
  IOxaStoredSqlQueries& stored() const {
    // The wrapped object is held under its other interface, so the stored-query side has to be
    // reached with a cast across the two.
    auto* s = dynamic_cast<IOxaStoredSqlQueries*>(m_inner.get());
    EXPECT_NE(s, nullptr);
    return *s;
  }

  void CancelPendingEdits(QObject* owner) override { m_inner->CancelPendingEdits(owner); }
  void PostPendingEdits(QObject* owner) override { m_inner->PostPendingEdits(owner); }
  void ExecuteSQL(const QString& sql, bool withWait) override {
    statements << sql;
    m_inner->ExecuteSQL(sql, withWait);
  }
  int ExecuteSQLRowsProcessed(const QString& sql) override {
    statements << sql;
    return m_inner->ExecuteSQLRowsProcessed(sql);
  }
  void RunInBackground(std::shared_ptr<IOxaDBBackgroundThread> job) override { m_inner->RunInBackground(job); }
  // Passed on without an entry in the list: statements run in the background do not show up in the
  // counts.
  void ExecuteSQLInBackground(const QByteArray& sql, const QByteArray& caption,
                              const QByteArray& description) override {
    m_inner->ExecuteSQLInBackground(sql, caption, description);
  }
  bool HasPendingChanges(QObject* owner, bool includeTransaction) override {
    return m_inner->HasPendingChanges(owner, includeTransaction);
  }
  void AssignConnectionToAll(QObject* component) override { m_inner->AssignConnectionToAll(component); }
  void AssignConnectionTo(QObject* component) override { m_inner->AssignConnectionTo(component); }
  int SelectInteger(const QString& sql, int defaultValue) override {
    statements << sql;
    return m_inner->SelectInteger(sql, defaultValue);
  }
  QString SelectString(const QString& sql, const QString& defaultValue) override {
    statements << sql;
    return m_inner->SelectString(sql, defaultValue);
  }
  QVariant SelectValue(const QString& sql, const QVariant& defaultValue) override {
    statements << sql;
    return m_inner->SelectValue(sql, defaultValue);
  }
  QVariant SelectRow(const QString& sql) override {
    statements << sql;
    return m_inner->SelectRow(sql);
  }
  db::DataSet* OpenDataSet(const QString& sql) override {
    statements << sql;
    return m_inner->OpenDataSet(sql);
  }
  int FillStrings(const QString& sql, QStringList& strings, bool withObjects, int nullObject,
                  QList<int>* objects) override {
    statements << sql;
    return m_inner->FillStrings(sql, strings, withObjects, nullObject, objects);
  }
  void Commit() override { m_inner->Commit(); }
  void Rollback() override { m_inner->Rollback(); }
  void Savepoint(const QString& name) override { m_inner->Savepoint(name); }
  void RollbackToSavepoint(const QString& name) override { m_inner->RollbackToSavepoint(name); }
  bool IsRoleEnabled(const QString& role) override { return m_inner->IsRoleEnabled(role); }
  QString GetEnabledRoles() override { return m_inner->GetEnabledRoles(); }
  // Returns the clone of the wrapped services as it is, not a recording one, so what runs on a
  // clone is not recorded here.
  std::shared_ptr<IOxaDBServices> CloneConnection() override { return m_inner->CloneConnection(); }
  QString GetLogonUsername() override { return m_inner->GetLogonUsername(); }
  QString GetLogonPassword() override { return m_inner->GetLogonPassword(); }
  QString GetLogonDatabase() override { return m_inner->GetLogonDatabase(); }
  void ShowLogonDialog() override { m_inner->ShowLogonDialog(); }
  bool IsConnectionAlive() override { return m_inner->IsConnectionAlive(); }
  void SetConnected(bool value) override { m_inner->SetConnected(value); }
  void ShowChangePasswordDialog() override { m_inner->ShowChangePasswordDialog(); }
  void SetCurrentSchema(const QString& schema) override { m_inner->SetCurrentSchema(schema); }
  QString GetCurrentSchema() override { return m_inner->GetCurrentSchema(); }
  int GetSessionID() override { return m_inner->GetSessionID(); }
  int GetNextSequenceValue(const QString& name) override { return m_inner->GetNextSequenceValue(name); }
  // Hands out the session itself. Queries a test makes directly on it bypass the recording, which
  // lets a test look at the database without disturbing its counts.
  db::Session* GetSession() override { return m_inner->GetSession(); }
  std::unique_ptr<db::Query> OpenQuery(const QString& sql, bool withWait) override {
    statements << sql;
    return m_inner->OpenQuery(sql, withWait);
  }
  std::unique_ptr<db::Query> ReadQueryRows(const QString& sql, const std::function<void(db::Query& row)>& onRow,
                                           const std::function<void()>& onRestart, bool withWait) override {
    statements << sql;
    return m_inner->ReadQueryRows(sql, onRow, onRestart, withWait);
  }

  // Counts the statements that contain the part, not its occurrences: a statement holding it twice
  // still adds one. Case is ignored.
  int count(const QString& part) const {
    int n = 0;
    for (const QString& s : statements) n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
    return n;
  }

 private:
  std::shared_ptr<IOxaOracleDOADBServices> m_inner;
};

// The model of every demo table, with its tree-view system, loaded once per process.
struct TreeDemo {
  // Declared before the model, so that by default it is destroyed after it; the connection the
  // model was built from was made with a raw pointer to this session.
  std::unique_ptr<db::Session> session;
  std::shared_ptr<TOXAMetaData> model;
};

// Builds the model on the first call and returns the same object afterwards. Node types that a
// test adds therefore stay visible to the tests after it, which is why tests give theirs unique
// names. The modules are started first, as the build also loads the tree-view system.
TreeDemo& treeDemo() {
  static TreeDemo demo;
  if (!demo.model) {
    InitL1basis();
    InitOXA_Basis();
    InitOXA_Treeview_Imp();
    SetMetaDataNoticeSink([](const QString&) {});
    demo.session = newSession();
    demo.model = TOXAMetaData::Create();
    demo.model->BuildFromDatabaseConnection(CreateMetaDataConnection(demo.session.get()), -1);
  }
  return demo;
}

// Returns an empty string when nothing was raised, so an error without a message gets a text in
// its place. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message().isEmpty() ? QStringLiteral("(an error without text)") : e.message();
  }
  return {};
}

// Answers the program's message boxes at once and keeps their texts.
QStringList& messages() {
  static QStringList texts;
  return texts;
}

// Installs the responder and forgets the texts of earlier tests. The lambda outlives this call, so
// it reaches the list through messages() and not through a captured local. Other dialogs are
// accepted as well, but only message boxes leave a text.
void answerDialogs() {
  messages().clear();
  SetDialogResponder([](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) messages() << box->text();
    d.setResult(QDialog::Accepted);
  });
}

// The second argument asks for an error when the name is unknown, so a misspelt type stops the
// test here and does not travel on as a null pointer.
std::shared_ptr<IOxaTreeNodeType> nodeType(const char* name) {
  return treeDemo().model->GetTreeViewSystem()->FindNodeTypeByName(QString::fromLatin1(name), true);
}

// A frame with a tree of the root type, shown, on recording services of a session of its own.
class TreeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    treeDemo();
    answerDialogs();
    // The session is released from its unique_ptr and passed with true; where a test passes a
    // session that treeDemo still holds, it passes false. The frame's session is its own, so a
    // transaction in one test does not touch the model's session.
    services = std::make_shared<RecordingServices>(CreateDBServices(newSession().release(), true));
    frame = std::make_unique<TfraMetaTreeview>();
    frame->resize(500, 700);
    treeview = frame->CreateTreeview(services, QStringLiteral("FOTO"));
    frame->show();
    // The helpers below send mouse events to places taken from the view's layout, which needs a
    // window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  // The drag runner goes first, as it may hold references to locals of the finished test. The
  // frame is destroyed while the dialog responder is still installed, so a message raised during
  // its closing would still be answered and could not block the run.
  void TearDown() override {
    TOxaTreeList::SetDragRunner(nullptr);
    frame.reset();
    SetDialogResponder(nullptr);
  }

  QTreeView* view() { return frame->dxTreeList1; }
  TOxaTreeview_DXTreeList* dx() { return dynamic_cast<TOxaTreeview_DXTreeList*>(treeview.get()); }

  // The child of the node with that caption (the root when node is null).
  std::shared_ptr<IOxaTreeNode> child(const std::shared_ptr<IOxaTreeNode>& node, const QString& caption) {
    // Looks at direct children only and returns the first match, or null if there is none. It does
    // not load anything: a node that has not been expanded has no children to find.
    auto parent = node ? node : treeview->GetRootNode();
    for (int i = 0; i < parent->ChildCount(); ++i)
      if (parent->GetChild(i)->GetCaption() == caption) return parent->GetChild(i);
    return nullptr;
  }
  QPoint centerOf(const std::shared_ptr<IOxaTreeNode>& node) {
    const QModelIndex index = dx()->NativeNodeOf(node.get());
    // A row outside the visible part, or one that has not been laid out, has no usable rectangle,
    // so the view is scrolled before it is asked for the position.
    view()->scrollTo(index);
    return view()->visualRect(index).center();
  }
  // Clicks the node's row, with the modifiers.
  void click(const std::shared_ptr<IOxaTreeNode>& node, Qt::KeyboardModifiers modifiers = {}) {
    // The event goes to the viewport because visualRect gives viewport coordinates, and an item
    // view gets its mouse events there.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, centerOf(node));
  }
  struct ThreeLevels {
    std::shared_ptr<IOxaTreeNodeType> root, child, grandChild;
  };
  // Three node types of the test's own, named from prefix: three rows "Rad 1" to "Rad 3" under
  // the root, and under each the children that grandChildren selects.
  ThreeLevels threeLevels(const QString& prefix, const QString& grandChildren) {
    auto system = treeDemo().model->GetTreeViewSystem();
    // The system is shared by the whole process and these types are not taken out of it again;
    // unique names keep a lookup by name from hitting another test's type.
    ThreeLevels t{system->AddNodeType(uniqueName(prefix + QStringLiteral("_ROT"))),
                  system->AddNodeType(uniqueName(prefix + QStringLiteral("_BARN"))),
                  system->AddNodeType(uniqueName(prefix + QStringLiteral("_BARNEBARN")))};
    // The child type and its query are two separate entries: a type that is listed without a
    // relation would be a static child, with no rows read for it.
    t.root->GetChildTypes()->Add(t.child);
    // generate_series(1, 3) gives ids 1 to 3 with the captions "Rad 1", "Rad 2" and "Rad 3". The
    // last argument, the has-children query, is empty.
    t.root->AddChildRelation(std::make_shared<TOxaTreeNodeType_ParentChildInfo>(
        t.root.get(), t.child.get(), QString(),
        QStringLiteral("select n node_id, 'Rad ' || n node_caption from generate_series(1, 3) n"), QString()));
    t.child->GetChildTypes()->Add(t.grandChild);
    // Again without a has-children query, so a row of the first level shows its expand button
    // before anyone knows whether the query will return something.
    t.child->AddChildRelation(std::make_shared<TOxaTreeNodeType_ParentChildInfo>(t.child.get(), t.grandChild.get(),
                                                                                 QString(), grandChildren, QString()));
    return t;
  }
  // Expands the node with the keyboard: its row clicked, then the right arrow.
  void expandByKey(const std::shared_ptr<IOxaTreeNode>& node) {
    // The click gives the row the focus that the arrow key acts on. It carries no modifier, so a
    // selection of several rows is reduced to this one, and handlers registered for clicks hear
    // it.
    click(node);
    QTest::keyClick(view(), Qt::Key_Right);
    QApplication::processEvents();
  }

  std::shared_ptr<RecordingServices> services;
  std::unique_ptr<TfraMetaTreeview> frame;
  std::shared_ptr<IOxaTreeview> treeview;
};

// ---- The stored queries' text ----------------------------------------------------------------------

TEST(TreeviewQueryTextTest, MarkedSectionsMakeTheChildrenAndTheRefreshQuery) {
  // The children query drops the marked sections with their content, while the refresh query drops
  // just the markers. "A[%%B%%]C" thus gives "AC" and "ABC". Where there is nothing between
  // markers the refresh query is empty, meaning that there is none.
  const struct {
    const char* stored;
    const char* children;
    const char* refresh;
  } cases[] = {
      {"select a from t", "select a from t", ""},  // no section: no refresh query
      {"A[%%B%%]C", "AC", "ABC"},                  // the text around stays as written
      {"select x from t where p = 1[%% and id = [%ID%]%%] order by x", "select x from t where p = 1 order by x",
       "select x from t where p = 1 and id = [%ID%] order by x"},
      {"a [%%b%%] c [%%d%%] e", "a  c  e", "a b c d e"},  // every section
      {"[%%%%]x", "x", ""},                               // an empty section changes nothing
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TreeviewChildrenQuery(QString::fromUtf8(c.stored)), QString::fromUtf8(c.children)) << c.stored;
    EXPECT_EQ(TreeviewRefreshQuery(QString::fromUtf8(c.stored)), QString::fromUtf8(c.refresh)) << c.stored;
  }
  // One text opens a section without closing it, the other closes one before any is open. Both
  // must be refused, with the stored text quoted in the message so that the faulty query can be
  // found.
  for (const char* unbalanced : {"select a [%% and b", "x %%] y [%% z"}) {
    const QString error = errorOf([&] { TreeviewChildrenQuery(QString::fromUtf8(unbalanced)); });
    EXPECT_TRUE(error.contains(QStringLiteral("Ubalansert [%%...%%] markering i treeview-query: \r\n\r\n") +
                               QString::fromUtf8(unbalanced)))
        << error.toStdString();
  }
}

TEST(TreeviewQueryTextTest, IdsGoInAsQuotedValuesAndNeverIntoQuotes) {
  // The value arrives as a finished SQL literal, so its own quotes are doubled and it may not land
  // inside another string. In E'a\'[%ParentID%]' the backslash escapes the second quote, the
  // string is still open at the placeholder, and the query is refused. In 'it''s' the doubled
  // quote does not end the string but the last one does, so the placeholder after it is replaced.
  // Inside a comment the placeholder stays as written.
  const struct {
    const char* sql;
    const char* id;
    const char* result;  // null: refused
  } cases[] = {
      {"select 1 from t where p = [%ParentID%]", "12", "select 1 from t where p = '12'"},
      {"where p = [%PARENTID%] and q = [%parentid%]", "7", "where p = '7' and q = '7'"},
      {"where k = [%ParentID%]", "O'Brien", "where k = 'O''Brien'"},
      {"where k = [%ParentID%]", "x' or 1=1 --", "where k = 'x'' or 1=1 --'"},
      {"where k = [%ParentID%]", "", "where k = NULL"},
      {"where k = split_part([%ParentID%], ':', 1) -- [%ParentID%] here", "5:1990",
       "where k = split_part('5:1990', ':', 1) -- [%ParentID%] here"},
      {"select /* [%ParentID%] */ [%ParentID%]", "1", "select /* [%ParentID%] */ '1'"},
      {"where [%ID%] = 1", "3", "where [%ID%] = 1"},  // only the placeholders asked for
      {"where k = '[%ParentID%]'", "1", nullptr},
      {"where k = E'a\\'[%ParentID%]'", "1", nullptr},
      {"where k = \"[%ParentID%]\"", "1", nullptr},
      {"where k = $q$[%ParentID%]$q$", "1", nullptr},
      {"where k = 'it''s' and p = [%ParentID%]", "2", "where k = 'it''s' and p = '2'"},
  };
  for (const auto& c : cases) {
    QString result;
    const QString error = errorOf([&] {
      // The literal is made first and then put in: O'Brien becomes 'O''Brien', and an empty id
      // becomes the word NULL without quotes.
      result = ReplaceTreeviewPlaceholders(QString::fromUtf8(c.sql), {{QStringLiteral("[%ParentID%]"),
                                                                       TreeviewSqlLiteral(QString::fromUtf8(c.id))}});
    });
    if (c.result) {
      EXPECT_EQ(error, QString()) << c.sql;
      EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.sql;
    } else {
      // A refused case must name the placeholder in its error. The result is not looked at, since
      // the exception left it unassigned.
      EXPECT_TRUE(error.contains(QStringLiteral("[%ParentID%] står inne i en tekst")))
          << c.sql << ": " << error.toStdString();
    }
  }
}

// ---- Node types as the model loads them --------------------------------------------------------------

TEST(TreeviewSystemTest, TheModelLoadsTheNodeTypesAndRelations) {
  auto& demo = treeDemo();
  auto system = demo.model->GetTreeViewSystem();
  ASSERT_NE(system, nullptr);
  // The free function must answer the very object the model owns, not a second system loaded
  // beside it.
  EXPECT_EQ(GetTreeViewSystem(), system);

  // names without regard to case; display names, else the name; tables by id
  auto artist = system->FindNodeTypeByName(QStringLiteral("kunstnar"), true);
  EXPECT_EQ(artist->GetID(), 11);
  EXPECT_EQ(artist->GetDisplayName(), QStringLiteral("Kunstnar"));
  EXPECT_EQ(artist->GetTableID(), 201);
  ASSERT_NE(artist->GetGraphicSymbol(), nullptr);
  EXPECT_EQ(artist->GetGraphicSymbol()->GetName(), QStringLiteral("Kunstnar"));
  EXPECT_EQ(system->FindNodeTypeByID(12, true)->GetName(), QStringLiteral("KUNSTVERK"));
  // An unknown id answers null even with true as the second argument, unlike an unknown name,
  // which raises an error with the same flag.
  EXPECT_EQ(system->FindNodeTypeByID(999, true), nullptr);
  EXPECT_EQ(system->FindNodeTypeByName(QStringLiteral("FINST_IKKJE"), false), nullptr);
  EXPECT_EQ(errorOf([&] { system->FindNodeTypeByName(QStringLiteral("FINST_IKKJE"), true); }),
            QStringLiteral(
                "Klarte ikke finne nodeType: \"FINST_IKKJE\". Dette er en intern feil, evt. en metadata feil."));

  // child types in relation order, also where the relation has no query (a static child)
  auto root = system->FindNodeTypeByName(QStringLiteral("KUNST_ROT"), true);
  ASSERT_EQ(root->GetChildTypes()->Count(), 2);
  EXPECT_EQ(root->GetChildTypes()->GetItem(0)->GetName(), QStringLiteral("KUNSTNAR"));
  EXPECT_EQ(root->GetChildTypes()->GetItem(1)->GetName(), QStringLiteral("UKJEND_KUNSTNAR"));
  // No relation means no query: this child type is static and stands for a single folder, not for
  // rows. It has no table either, so its table id is 0.
  EXPECT_EQ(root->FindChildRelation(root->GetChildTypes()->GetItem(1).get()), nullptr);
  EXPECT_EQ(root->GetChildTypes()->GetItem(1)->GetTableID(), 0);
  // artists under artists: a type that is its own child
  EXPECT_EQ(artist->GetChildTypes()->GetItem(1).get(), artist.get());

  // the queries come from BARN_QUERY: the id's condition only in the refresh query
  auto relation = artist->FindChildRelation(system->FindNodeTypeByName(QStringLiteral("KUNSTVERK"), true).get());
  ASSERT_NE(relation, nullptr);
  // The condition on the id is meant for reading one node again. Left in the children query, its
  // placeholder would have no value to take while a whole level is read.
  EXPECT_FALSE(relation->GetChildrenQuery().contains(QStringLiteral("[%ID%]")));
  EXPECT_TRUE(relation->GetRefreshQuery().contains(QStringLiteral("and v.verk_id = [%ID%]")));
  EXPECT_NE(relation->AsChildFactory(), nullptr);

  // a type made in code: id -1, no table
  auto made = system->AddNodeType(QStringLiteral("TEST_LAGA_I_KODE"));
  EXPECT_EQ(made->GetID(), -1);
  EXPECT_EQ(made->GetTableID(), 0);
  EXPECT_EQ(system->FindNodeTypeByName(QStringLiteral("test_laga_i_kode"), true), made);
}

TEST(TreeviewSystemTest, HandlersWaitForTheLoadAndUnknownNamesAreOnlyTraced) {
  treeDemo();
  struct Handler : IOxaTreeNodeTypeHandler {};
  auto handler = std::make_shared<Handler>();
  // a system of its own, not loaded yet: the registration waits
  TOxaTreeViewSystem system(treeDemo().model.get());
  system.RegisterNodeTypeHandler(QStringLiteral("serie"), handler);
  // The name cannot be checked before the load. When the load finds no such type it must go on, or
  // a handler for a type this database lacks would stop the program.
  system.RegisterNodeTypeHandler(QStringLiteral("INGEN_SLIK_TYPE"), handler);
  EXPECT_THROW(system.RegisterNodeTypeHandler(QStringLiteral("SERIE"), nullptr), EAssertionFailed);
  // The services borrow the session treeDemo holds, hence false: it has to stay usable for the
  // model afterwards.
  system.LoadFromDatabase(CreateDBServices(treeDemo().session.get(), false));
  EXPECT_EQ(system.FindNodeTypeByName(QStringLiteral("SERIE"), true)->GetHandler(), handler);
  // after the load a registration acts at once
  system.RegisterNodeTypeHandler(QStringLiteral("DOKUMENT"), handler);
  EXPECT_EQ(system.FindNodeTypeByName(QStringLiteral("DOKUMENT"), true)->GetHandler(), handler);
  EXPECT_EQ(system.FindNodeTypeByName(QStringLiteral("ARKIVSKAPAR"), true)->GetHandler(), nullptr);
}

// ---- Trees in the tree list ----------------------------------------------------------------------------

TEST_F(TreeFrameTest, ExpandingANodeRunsItsChildrenQueriesOnceAndAsksOneLevelTogether) {
  treeview->SetRootNodeType(nodeType("KUNST_ROT"));
  QApplication::processEvents();
  // top level: the artists without teacher, then the static folder of works without artist
  auto root = treeview->GetRootNode();
  ASSERT_GE(root->ChildCount(), 2);
  auto folder = root->GetChild(root->ChildCount() - 1);
  EXPECT_EQ(folder->GetCaption(), QStringLiteral("Ukjend kunstnar"));
  EXPECT_EQ(folder->GetID(), QString());
  auto lid = child(nullptr, QStringLiteral("Ingeborg Lid"));
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->GetID(), QStringLiteral("1"));
  EXPECT_EQ(lid->GetProperties()->GetValue(QStringLiteral("FODD_AAR")).toInt(), 1840);
  EXPECT_EQ(lid->ChildCount(), 0);  // nothing loaded before it is expanded
  // Two different answers are checked: the engine has no child nodes yet, while the control's
  // model says there are some, so that the row has its button.
  EXPECT_TRUE(view()->model()->hasChildren(dx()->NativeNodeOf(lid.get())));

  // Emptied so that the counts below cover this one expansion and not the reading of the top
  // level.
  services->statements.clear();
  expandByKey(lid);
  ASSERT_TRUE(waitUntil([&] { return lid->ChildCount() > 0; })) << messages().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(view()->isExpanded(dx()->NativeNodeOf(lid.get())));
  // the children are laid out under the node by the expansion itself
  EXPECT_EQ(view()->indexBelow(dx()->NativeNodeOf(lid.get())), dx()->NativeNodeOf(lid->GetChild(0).get()));
  // each child type's children query once: the works, then the pupils
  EXPECT_EQ(services->count(QStringLiteral("from kunst.verk v where v.kunstnar_id = '1'")), 1);
  EXPECT_EQ(services->count(QStringLiteral("from kunst.kunstnar k where k.laerar_id = '1'")), 1);
  // the new pupils' expand buttons come with their own rows: the pupils' statement asks, for each
  // of them, whether it has works; both have, so their second child type (pupils of their own) is
  // not asked, and no statement follows for the level
  int pupils = 0;
  // 11 is the id of the KUNSTNAR type. At least two are needed: with a single pupil, one question
  // per node and one for the whole level would give the same number of statements.
  for (int i = 0; i < lid->ChildCount(); ++i) pupils += lid->GetChild(i)->GetNodeType()->GetID() == 11 ? 1 : 0;
  ASSERT_GE(pupils, 2);
  EXPECT_EQ(services->count(
                QStringLiteral("exists (select 1 from kunst.verk where kunstnar_id = (oxa_barn.node_id) limit 1\n)")),
            1)
      << services->statements.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(services->count(QStringLiteral("with ordinality")), 0);
  // Two in all, one for the works and one for the pupils. Any separate question about the expand
  // buttons would make it three or more.
  EXPECT_EQ(services->statements.size(), 2);
  for (int i = 0; i < lid->ChildCount(); ++i) {
    if (lid->GetChild(i)->GetNodeType()->GetID() == 11) {
      EXPECT_TRUE(view()->model()->hasChildren(dx()->NativeNodeOf(lid->GetChild(i).get())));
    }
  }
  // children grouped by child type in relation order: works first
  EXPECT_EQ(lid->GetChild(0)->GetNodeType()->GetName(), QStringLiteral("KUNSTVERK"));
  EXPECT_EQ(lid->GetChild(lid->ChildCount() - 1)->GetNodeType()->GetName(), QStringLiteral("KUNSTNAR"));

  // collapsed and expanded again: no statement
  services->statements.clear();
  // The row still has the focus from the expansion, so the keys can be sent without another click.
  // The nodes stay in memory while collapsed, which is why opening them again costs no statement.
  QTest::keyClick(view(), Qt::Key_Left);
  EXPECT_FALSE(view()->isExpanded(dx()->NativeNodeOf(lid.get())));
  QTest::keyClick(view(), Qt::Key_Right);
  EXPECT_TRUE(view()->isExpanded(dx()->NativeNodeOf(lid.get())));
  EXPECT_EQ(services->statements, QStringList());
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();

  // the rows answer the engine's nodes, with the node type's picture
  const QModelIndex first = dx()->NativeNodeOf(lid->GetChild(0).get());
  EXPECT_EQ(first.data().toString(), lid->GetChild(0)->GetCaption());
  EXPECT_FALSE(first.data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_GE(lid->GetChild(0)->GetImageIndex(), 0);
  // The way back from a control row to its engine node, the reverse of NativeNodeOf, must lead to
  // the same object.
  EXPECT_EQ(TOxaTreeview_DXTreeList::EngineNodeOf(first), lid->GetChild(0));
}

TEST_F(TreeFrameTest, ANodeIdWithAQuoteLoadsItsChildren) {
  // The county's caption is also the id its children query is asked with, so the quote in it has
  // to survive being put into SQL on the way down.
  const QString county = uniqueName(QStringLiteral("Fylke'"));
  const QString municipality = QStringLiteral("O'Kommune ") + county;
  // These values are written into the statement by hand, so their quotes are doubled here:
  // O'Kommune goes in as O''Kommune and is stored with one quote.
  adminExec(QStringLiteral("insert into foto.sted (stadnamn, kommune, fylke) values ('Tunet''s gard', '%1', '%2')")
                .arg(QString(municipality).replace(QLatin1Char('\''), QStringLiteral("''")),
                     QString(county).replace(QLatin1Char('\''), QStringLiteral("''"))));
  // Set after the insert, because setting the root type reads the top level; the new county would
  // otherwise be missing from it.
  treeview->SetRootNodeType(nodeType("STAD_ROT"));
  auto countyNode = child(nullptr, county);
  ASSERT_NE(countyNode, nullptr);
  expandByKey(countyNode);
  ASSERT_TRUE(waitUntil([&] { return countyNode->ChildCount() > 0; }))
      << messages().join(QLatin1Char('\n')).toStdString();
  auto municipalityNode = child(countyNode, municipality);
  ASSERT_NE(municipalityNode, nullptr);
  EXPECT_EQ(municipalityNode->GetID(), municipality);
  expandByKey(municipalityNode);
  ASSERT_TRUE(waitUntil([&] { return municipalityNode->ChildCount() == 1; }));
  auto place = municipalityNode->GetChild(0);
  EXPECT_EQ(place->GetCaption(), QStringLiteral("Tunet's gard"));
  EXPECT_EQ(place->GetTableID(), 102);
  // read again on its own, through the parent's id with its quote
  place->SetCaption(QStringLiteral("endra"));
  place->RefreshNode();
  EXPECT_EQ(place->GetCaption(), QStringLiteral("Tunet's gard"));
  // This node's own id holds a quote as well, so its refresh query is tested with quotes in both
  // the id and the parent's id.
  municipalityNode->RefreshNode();
  EXPECT_EQ(municipalityNode->GetID(), municipality);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
  adminExec(QStringLiteral("delete from foto.sted where fylke = '%1'")
                .arg(QString(county).replace(QLatin1Char('\''), QStringLiteral("''"))));
}

TEST_F(TreeFrameTest, DraggingNodesCarriesTheirObjects) {
  treeview->SetMultiSelect(true);
  treeview->SetRootNodeType(nodeType("KUNST_ROT"));
  QApplication::processEvents();
  QList<std::shared_ptr<IOxaTreeNode>> artists;
  // Filtered by table id 201, since the root also holds the static folder, which has no table.
  for (int i = 0; i < treeview->GetRootNode()->ChildCount() && artists.size() < 3; ++i)
    if (treeview->GetRootNode()->GetChild(i)->GetTableID() == 201) artists << treeview->GetRootNode()->GetChild(i);
  ASSERT_EQ(artists.size(), 3);

  QObject* dragged = nullptr;
  bool ourMime = false;
  // The runner sees the drag while it is under way, when the current drag object can be asked for.
  // It notes that object and whether the mime data carries the program's own format. Both
  // variables are locals of this test, so TearDown has to remove the runner.
  TOxaTreeList::SetDragRunner([&](QWidget*, QMimeData* data) {
    dragged = TOxaDragControlObject::Current();
    ourMime = data->hasFormat(QString::fromLatin1(kOxaDragObjectMimeType));
  });
  // Presses on a selected row and moves the mouse with the button held.
  const auto drag = [&](const std::shared_ptr<IOxaTreeNode>& from) {
    // Cleared first, so that a gesture which starts no drag leaves null and not the object of the
    // drag before.
    dragged = nullptr;
    const QPoint start = centerOf(from);
    QMouseEvent press(QEvent::MouseButtonPress, start, view()->viewport()->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &press);
    // One move past the threshold is what starts a drag. The pointer goes 1, 2 and 3 times
    // startDragDistance() down from the press, with the left button reported as held in each move;
    // a move event itself names no button.
    for (int step = 1; step <= 3; ++step) {
      const QPoint p = start + QPoint(0, step * QApplication::startDragDistance());
      QMouseEvent move(QEvent::MouseMove, p, view()->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(view()->viewport(), &move);
    }
    // Ends the gesture, so that the view does not take the next press for part of this one.
    QMouseEvent release(QEvent::MouseButtonRelease, start, view()->viewport()->mapToGlobal(start), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &release);
  };

  // three artists: one list of one table
  click(artists[0]);
  click(artists[1], Qt::ControlModifier);
  click(artists[2], Qt::ControlModifier);
  EXPECT_EQ(treeview->SelectedCount(), 3);
  drag(artists[2]);
  ASSERT_NE(dragged, nullptr);
  EXPECT_TRUE(ourMime);
  auto* single = dynamic_cast<TOxaTreeviewDragControlObject_SingleType*>(dragged);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetTreeview(), treeview.get());
  ASSERT_NE(single->GetSingleTypeObjectList(), nullptr);
  EXPECT_EQ(single->GetSingleTypeObjectList()->GetTable()->TABELL_ID(), 201);
  // The order of the ids follows the selection and is not promised, so both lists are sorted
  // before they are compared.
  QStringList ids = *single->GetSingleTypeObjectList()->GetObjectIDs();
  ids.sort();
  QStringList expected{artists[0]->GetID(), artists[1]->GetID(), artists[2]->GetID()};
  expected.sort();
  EXPECT_EQ(ids, expected);

  // an artist and one of its works: a mixed list of two tables
  expandByKey(artists[0]);
  ASSERT_TRUE(waitUntil([&] { return artists[0]->ChildCount() > 0; }));
  auto work = artists[0]->GetChild(0);
  ASSERT_EQ(work->GetTableID(), 204);
  // A plain click on the artist starts a new selection; the work joins it with Ctrl. The drag then
  // holds one object of table 201 and one of 204, too many tables for the single-type list.
  click(artists[0]);
  click(work, Qt::ControlModifier);
  drag(work);
  auto* mixed = dynamic_cast<TOxaTreeviewDragControlObject_NotSingleType*>(dragged);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->GetSingleTypeObjectList(), nullptr);
  ASSERT_NE(mixed->GetMultiTypeObjectList(), nullptr);
  EXPECT_EQ(mixed->GetMultiTypeObjectList()->TableCount(), 2);
  // The mixed list is split by table: asked for the work's table it must answer the work alone,
  // without the artist.
  EXPECT_EQ(*mixed->GetMultiTypeObjectList()->FindObjectIDsFor(work->GetTable(), true), QStringList{work->GetID()});

  // with the static folder among them: a drag without objects that still names its tree
  auto folder = child(nullptr, QStringLiteral("Ukjend kunstnar"));
  // One artist and the folder without table or id: a node that is no object makes the whole drag
  // carry no objects, so the artist is not delivered alone.
  click(artists[1]);
  click(folder, Qt::ControlModifier);
  drag(folder);
  auto* none = dynamic_cast<TOxaTreeviewDragControlObject_NotSingleType*>(dragged);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetMultiTypeObjectList(), nullptr);
  EXPECT_EQ(none->GetTreeview(), treeview.get());

  // a drop there reads the tree the drag came from
  TOxaTreeview_DragDropEventArgs fromTree(view(), dragged, 1, 2);
  EXPECT_EQ(fromTree.GetSourceTreeview(), treeview.get());
  // The source here is a plain widget and not a drag object, so there is neither a tree nor any
  // object to read from it.
  TOxaTreeview_DragDropEventArgs fromElsewhere(view(), view(), 1, 2);
  EXPECT_EQ(fromElsewhere.GetSourceTreeview(), nullptr);
  EXPECT_EQ(fromElsewhere.GetSingleTypeObjects(), nullptr);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TreeFrameTest, AFailingChildrenQueryIsShownAndTheTreeStaysUsable) {
  // The root's own query works and gives three rows; the query below them names a table that does
  // not exist, so the error comes when a row is expanded.
  treeview->SetRootNodeType(
      threeLevels(QStringLiteral("FEIL"), QStringLiteral("select node_id from finst_ikkje")).root);
  auto row = child(nullptr, QStringLiteral("Rad 1"));
  ASSERT_NE(row, nullptr);
  // no has-children query: the button is there until the children are asked for
  EXPECT_TRUE(view()->model()->hasChildren(dx()->NativeNodeOf(row.get())));
  expandByKey(row);
  // Exactly one: the error must be shown, but not again by each layer it passes through.
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages().first().contains(QStringLiteral("finst_ikkje"))) << messages().first().toStdString();
  EXPECT_EQ(row->ChildCount(), 0);
  // After the failed attempt the button is gone, so the row does not go on promising children it
  // could not read.
  EXPECT_FALSE(view()->model()->hasChildren(dx()->NativeNodeOf(row.get())));
  // The expansion opens an update on the tree. If the error left it open, later focus changes
  // would be held back and not reported.
  EXPECT_FALSE(treeview->IsUpdating());
  // the tree goes on: another row is focused and read again
  auto other = child(nullptr, QStringLiteral("Rad 2"));
  click(other);
  EXPECT_EQ(treeview->GetFocusedNode(), other);
  EXPECT_EQ(treeview->GetRootNode()->ChildCount(), 3);
}

// The node types' queries are kept in the database and run as the user who opens the tree: one
// that writes, itself or through a routine it calls, is refused and writes nothing, also while the
// tree's session has a change pending; the tree goes on, and a query that only reads still reads.
TEST_F(TreeFrameTest, AChildrenQueryThatWritesIsRefusedAndWritesNothing) {
  const QString table = uniqueName(QStringLiteral("tre_skriv"));
  // The function makes the same kind of write out of sight of the query's text: what calls it is a
  // plain select. A check of the wording alone would let it through.
  adminExec(QStringLiteral("create table %1 (n integer);"
                           "create function %1_fn() returns setof integer language sql as "
                           "$$ insert into %1 values (2) returning n $$;")
                .arg(table));
  const QStringList writers = {
      QStringLiteral("with ny as (insert into %1 values (1) returning n) select n node_id, 'Skriv ' || n node_caption "
                     "from ny")
          .arg(table),
      QStringLiteral("select n node_id, 'Skriv ' || n node_caption from %1_fn() n").arg(table),
  };
  // Reads through the tree's own session, so a row written there would be seen even before a
  // commit. It looks for 1 and 2, the values the two writers insert, and leaves out the 100 that
  // the test itself adds.
  auto written = [&] {
    db::Query q(services->GetSession());
    q.setSql(QStringLiteral("select count(*) from %1 where n in (1, 2)").arg(table));
    q.execute();
    return q.fieldAsInteger(0);
  };
  for (const bool changePending : {false, true}) {
    for (const QString& writer : writers) {
      SCOPED_TRACE((changePending ? "with a change pending: " : "") + writer.toStdString());
      messages().clear();
      // Opens a transaction in the session before the tree reads anything. The query must then be
      // kept read-only inside a transaction that has already written, without ending it.
      if (changePending) services->ExecuteSQL(QStringLiteral("insert into %1 values (100)").arg(table), true);
      treeview->SetRootNodeType(threeLevels(QStringLiteral("SKRIV"), writer).root);
      auto row = child(nullptr, QStringLiteral("Rad 1"));
      ASSERT_NE(row, nullptr);
      expandByKey(row);
      ASSERT_EQ(messages().size(), 1);
      // The wording is the server's, which shows that the server refused the write and that it was
      // not the query's text that was judged.
      EXPECT_TRUE(messages().first().contains(QStringLiteral("read-only transaction")))
          << "the server's refusal is shown: " << messages().first().toStdString();
      EXPECT_EQ(row->ChildCount(), 0);
      EXPECT_FALSE(treeview->IsUpdating());
      EXPECT_EQ(written(), 0) << "nothing written, not even in the session's own transaction";
      // Without a pending change the refused query must leave no transaction behind; with one, the
      // transaction must still be open and usable after the error.
      EXPECT_EQ(services->GetSession()->inTransaction(), changePending) << "the change pending stays, alone";
      // Takes the 100 away as well, so that the count over the whole table is 0 and the next round
      // starts without a pending change.
      services->Rollback();
      EXPECT_EQ(adminValue(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("0"));
    }
  }
  // A stored query that reads works as before.
  messages().clear();
  // Guards against a refusal that goes too far: a query of the same shape that writes nothing must
  // give its two children.
  treeview->SetRootNodeType(
      threeLevels(QStringLiteral("LES"),
                  QStringLiteral("select n node_id, 'Barn ' || n node_caption from generate_series(1, 2) n"))
          .root);
  auto row = child(nullptr, QStringLiteral("Rad 1"));
  ASSERT_NE(row, nullptr);
  expandByKey(row);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
  EXPECT_EQ(row->ChildCount(), 2);
  // The function is dropped on its own because its body is a string, which the server does not
  // count as a dependency on the table.
  adminExec(QStringLiteral("drop table %1 cascade; drop function if exists %1_fn()").arg(table));
}

// The children query fails after the server sent its first rows: the nodes made of them go again,
// also when the statement asked for the children's expand buttons and the children query alone is
// tried next.
TEST_F(TreeFrameTest, AChildrenQueryFailingAfterItsFirstRowsLeavesNoChildren) {
  for (const bool withButtons : {false, true}) {
    SCOPED_TRACE(withButtons ? "with the expand buttons" : "alone");
    messages().clear();
    // The division fails part of the way: n = 1 gives 12 / 2 = 6, n = 2 gives 12 / 1 = 12, and n =
    // 3 divides by zero. So there can be good rows before the error ends the statement.
    const ThreeLevels levels = threeLevels(
        QStringLiteral("HALV"),
        QStringLiteral("select n node_id, 'Barn ' || (12 / (3 - n)) node_caption from generate_series(1, 5) n"));
    const auto& grandChild = levels.grandChild;
    // A type below the children, with a has-children query, gives the children expand buttons to
    // ask about. The level's first statement then carries that question along with the children
    // query.
    if (withButtons) {
      auto below = treeDemo().model->GetTreeViewSystem()->AddNodeType(uniqueName(QStringLiteral("HALV_UNDER")));
      grandChild->GetChildTypes()->Add(below);
      grandChild->AddChildRelation(
          std::make_shared<TOxaTreeNodeType_ParentChildInfo>(grandChild.get(), below.get(), QString(),
                                                             QStringLiteral("select 1 node_id, 'x' node_caption"),
                                                             QStringLiteral("select 1 where [%ParentID%] > 0")));
    }
    treeview->SetRootNodeType(levels.root);
    auto row = child(nullptr, QStringLiteral("Rad 1"));
    ASSERT_NE(row, nullptr);
    services->statements.clear();
    expandByKey(row);
    ASSERT_EQ(messages().size(), 1);
    // With buttons the series is asked for twice: first together with the button question, then
    // alone. Without them there is nothing simpler to fall back on, so one attempt is enough.
    EXPECT_EQ(services->count(QStringLiteral("generate_series(1, 5)")), withButtons ? 2 : 1)
        << services->statements.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(row->ChildCount(), 0);
    // Engine and control are checked separately: nodes taken out of the engine but left as rows in
    // the view would point at nodes that are gone.
    const QModelIndex index = dx()->NativeNodeOf(row.get());
    EXPECT_EQ(view()->model()->rowCount(index), 0);
    EXPECT_FALSE(view()->model()->hasChildren(index));
    EXPECT_FALSE(treeview->IsUpdating());
    // the tree goes on
    auto other = child(nullptr, QStringLiteral("Rad 2"));
    click(other);
    EXPECT_EQ(treeview->GetFocusedNode(), other);
  }
}

// Each level's nodes read their ids, captions and properties from the rows their level was made
// of, NULLs and all, also once another level has been read since.
TEST_F(TreeFrameTest, NodesReadTheirValuesFromTheRowsOfTheirOwnLevel) {
  // The ids tell the levels apart: parent 1 gives 1 * 10 + 1 = 11 and 12, parent 2 gives 21 and
  // 22. Row n = 1 has a caption and no date, row n = 2 a date and no caption, so a value taken
  // from the wrong row or level shows up at once.
  treeview->SetRootNodeType(
      threeLevels(QStringLiteral("VERDI"),
                  QStringLiteral(
                      "select [%ParentID%]::int * 10 + n node_id, "
                      "case when n = 2 then null else 'Bl\u00e5b\u00e6r ' || [%ParentID%] end node_caption, "
                      "n::numeric / 4 as del, case when n = 1 then null else date '2001-02-03' + n end as dag "
                      "from generate_series(1, 2) n"))
          .root);
  // Both levels are read before any value is compared. The nodes under "Rad 1" are thus asked
  // after the rows of "Rad 2" have come in, which would show if they shared one buffer.
  std::vector<std::shared_ptr<IOxaTreeNode>> rows;
  for (const auto* caption : {"Rad 1", "Rad 2"}) {
    rows.push_back(child(nullptr, QString::fromLatin1(caption)));
    ASSERT_NE(rows.back(), nullptr);
    expandByKey(rows.back());
    ASSERT_TRUE(waitUntil([&] { return rows.back()->ChildCount() == 2; }))
        << messages().join(QLatin1Char('\n')).toStdString();
  }
  struct Case {
    int parent, child;
    QString id, caption;
    double del;
    QDate dag;
  };
  // The numbers follow from the query: 1 / 4 = 0.25 and 2 / 4 = 0.5, and 2001-02-03 plus 2 days is
  // 2001-02-05. An empty QDate stands for the NULL in the first row of each level.
  const Case cases[] = {
      {0, 0, QStringLiteral("11"), QStringLiteral("Bl\u00e5b\u00e6r 1"), 0.25, QDate()},
      {0, 1, QStringLiteral("12"), QString(), 0.5, QDate(2001, 2, 5)},
      {1, 0, QStringLiteral("21"), QStringLiteral("Bl\u00e5b\u00e6r 2"), 0.25, QDate()},
      {1, 1, QStringLiteral("22"), QString(), 0.5, QDate(2001, 2, 5)},
  };
  for (const Case& c : cases) {
    const auto node = rows[size_t(c.parent)]->GetChild(c.child);
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(node->GetID(), c.id);
    EXPECT_EQ(node->GetCaption(), c.caption);
    const auto properties = node->GetProperties();
    EXPECT_DOUBLE_EQ(properties->GetValue(QStringLiteral("DEL")).toDouble(), c.del);
    const QVariant dag = properties->GetValue(QStringLiteral("DAG"));
    // Null is compared first, since a missing date must arrive as a null value and not as some
    // default date.
    EXPECT_EQ(dag.isNull(), c.dag.isNull());
    if (c.dag.isValid()) {
      EXPECT_EQ(dag.toDate(), c.dag);
    }
  }
  // the caption shown is the level's too
  EXPECT_EQ(view()->model()->data(dx()->NativeNodeOf(rows[1]->GetChild(0).get())).toString(),
            QStringLiteral("Bl\u00e5b\u00e6r 2"));
}

// Those who listen for new nodes hear of each once its level is read, and may ask the database.
TEST_F(TreeFrameTest, NewNodesAreAnnouncedOnceTheirLevelIsRead) {
  struct Listener : TOxaTreeviewEventHandlerBase {
    std::shared_ptr<IOxaOracleDOADBServices> services;
    QStringList captions;
    void OnNodeAdded(IOxaTreeview*, QObject*, IOxaTreeview_NodeAddedEventArgs* args) override {
      // Runs on the session the tree reads with, so it needs the level's own result to be
      // finished. The 1 it returns is appended to the caption, as proof that the query gave an
      // answer at that moment.
      auto q = services->OpenQuery(QStringLiteral("select 1"), false);
      captions << args->GetNode()->GetCaption() + QString::number(q->fieldAsInteger(0));
    }
  };
  auto listener = std::make_shared<Listener>();
  listener->services = services;
  // Registered before the root type is set, so the listener also hears of the top-level nodes.
  treeview->GetEventSystem()->AddHandler(listener);
  treeview->SetRootNodeType(nodeType("KUNST_ROT"));
  auto lid = child(nullptr, QStringLiteral("Ingeborg Lid"));
  ASSERT_NE(lid, nullptr);
  // Drops the announcements of the top level, so that what remains comes from this expansion
  // alone.
  listener->captions.clear();
  expandByKey(lid);
  ASSERT_TRUE(waitUntil([&] { return lid->ChildCount() > 0; })) << messages().join(QLatin1Char('\n')).toStdString();
  // Built from the finished level: the announcements must come once per child and in the order of
  // the children.
  QStringList expected;
  for (int i = 0; i < lid->ChildCount(); ++i) expected << lid->GetChild(i)->GetCaption() + QStringLiteral("1");
  EXPECT_EQ(listener->captions, expected);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
  // Handlers are removed by their raw pointer; the shared pointer the test holds keeps the object
  // alive until the test is over.
  treeview->GetEventSystem()->RemoveHandler(listener.get());
}

// ---- Events ---------------------------------------------------------------------------------------------

struct CountingHandler : TOxaTreeviewEventHandlerBase {
  int clicks = 0, changes = 0, overs = 0;
  bool accept = true;
  bool raise = false;
  std::function<void()> during;
  std::shared_ptr<IOxaTreeNode> oldNode, newNode;
  void OnClick(IOxaTreeview*, QObject*) override {
    ++clicks;
    if (during) during();
    if (raise) throw Exception(QStringLiteral("handler feila"));
  }
  void OnChangeNode(IOxaTreeview*, QObject*, IOxaTreeview_ChangeNodeEventArgs* args) override {
    ++changes;
    oldNode = args->GetOldNode();
    newNode = args->GetNewNode();
  }
  void OnDragOver(IOxaTreeview*, QObject*, IOxaTreeview_DragOverEventArgs* args) override {
    ++overs;
    // An accepting handler leaves the arguments untouched, so agreement is what a handler starts
    // from and refusal has to be said.
    if (!accept) args->SetAccept(false);
  }
};

TEST_F(TreeFrameTest, DragOverIsAcceptedWhenAnyHandlerAccepts) {
  treeview->SetRootNodeType(nodeType("ARKIV_ROT"));
  auto events = treeview->GetEventSystem();
  // Fires one event with fresh arguments, so an answer from an earlier round cannot leak into the
  // next.
  const auto over = [&] {
    TOxaTreeview_DragOverEventArgs args(view(), view(), 0, 0, TOxaDragState::Move);
    events->FireDragOver(treeview.get(), view(), &args);
    return args.GetAccept();
  };
  EXPECT_FALSE(over());  // nobody asked: refused
  auto refusing = std::make_shared<CountingHandler>();
  refusing->accept = false;
  auto accepting = std::make_shared<CountingHandler>();
  events->AddHandler(refusing);
  EXPECT_FALSE(over());
  events->AddHandler(accepting);
  EXPECT_TRUE(over());
  // The order is reversed to show that the last word does not decide: with the refusing handler
  // called after the accepting one, the answer is still yes.
  EXPECT_TRUE(events->RemoveHandler(refusing.get()));
  events->AddHandler(refusing);  // now after the accepting one
  EXPECT_TRUE(over());
  // It was called in three of the four rounds, the first having had no handler at all. So an
  // acceptance does not end the round; handlers after it are asked too.
  EXPECT_EQ(refusing->overs, 3);
  // Removing a handler that was not added answers false and changes nothing.
  EXPECT_FALSE(events->RemoveHandler(std::make_shared<CountingHandler>().get()));
  EXPECT_THROW(events->AddHandler(nullptr), EAssertionFailed);
}

TEST_F(TreeFrameTest, HandlersMayLeaveDuringAnEventAndAnErrorStopsNoOtherHandler) {
  treeview->SetRootNodeType(nodeType("ARKIV_ROT"));
  auto events = treeview->GetEventSystem();
  auto first = std::make_shared<CountingHandler>();
  auto second = std::make_shared<CountingHandler>();
  auto third = std::make_shared<CountingHandler>();
  events->AddHandler(first);
  events->AddHandler(second);
  events->AddHandler(third);
  // the first takes itself and the second away: the second is not called, the third is
  first->during = [&] {
    events->RemoveHandler(first.get());
    events->RemoveHandler(second.get());
  };
  auto arkiv = treeview->GetRootNode()->GetChild(0);
  click(arkiv);
  EXPECT_EQ(first->clicks, 1);
  EXPECT_EQ(second->clicks, 0);
  EXPECT_EQ(third->clicks, 1);
  // A second click shows that the removal lasts: the first stays at 1, while the third goes on to
  // 2.
  click(arkiv);
  EXPECT_EQ(first->clicks, 1);
  EXPECT_EQ(third->clicks, 2);
  // a handler that fails: the one after it still hears the click, and the error is shown once
  auto failing = std::make_shared<CountingHandler>();
  failing->raise = true;
  // Taken out and added again so that it stands behind the failing handler; in front of it, it
  // would have been called whatever the error did.
  events->RemoveHandler(third.get());
  events->AddHandler(failing);
  events->AddHandler(third);
  messages().clear();
  click(arkiv);
  EXPECT_EQ(failing->clicks, 1);
  EXPECT_EQ(third->clicks, 3);
  // The error is put off until the other handlers have been called, then shown through the usual
  // message box.
  EXPECT_EQ(messages(), QStringList{QStringLiteral("handler feila")});
}

TEST_F(TreeFrameTest, FocusChangesInsideAnUpdateGiveOneEventAndSilentFocusNone) {
  treeview->SetRootNodeType(nodeType("ARKIV_ROT"));
  auto root = treeview->GetRootNode();
  ASSERT_GE(root->ChildCount(), 3);
  auto a = root->GetChild(0), b = root->GetChild(1), c = root->GetChild(2);
  auto handler = std::make_shared<CountingHandler>();
  treeview->GetEventSystem()->AddHandler(handler);

  click(a);
  EXPECT_EQ(handler->changes, 1);
  EXPECT_EQ(handler->newNode, a);

  // The focus goes a, b, c, b within the update. No event comes while it lasts; at the end the
  // start and the finish are compared, which gives one event from a to b, with c left out.
  treeview->BeginUpdate();
  treeview->SetFocusedNode(b.get());
  treeview->SetFocusedNode(c.get());
  treeview->SetFocusedNode(b.get());
  EXPECT_EQ(handler->changes, 1);
  treeview->EndUpdate();
  EXPECT_EQ(handler->changes, 2);
  EXPECT_EQ(handler->oldNode, a);
  EXPECT_EQ(handler->newNode, b);

  // back where it began: none
  treeview->BeginUpdate();
  treeview->SetFocusedNode(c.get());
  treeview->SetFocusedNode(b.get());
  treeview->EndUpdate();
  EXPECT_EQ(handler->changes, 2);

  // The focus really moves to c, for both the engine and the control, but no handler is told.
  c->FocusSilently();
  EXPECT_EQ(treeview->GetFocusedNode(), c);
  EXPECT_EQ(handler->changes, 2);
  auto* internal = dynamic_cast<IOxaTreeview_Internal*>(treeview.get());
  // The suppression lasts for one change: the click on a uses it up, and the click on b after it
  // is reported again and brings the count to 3.
  internal->SetChangeNodeSuppressed(true);
  click(a);  // swallowed, and the suppression with it
  EXPECT_EQ(handler->changes, 2);
  EXPECT_FALSE(internal->IsChangeNodeSuppressed());
  click(b);
  EXPECT_EQ(handler->changes, 3);
}

// ---- Node operations --------------------------------------------------------------------------------

TEST_F(TreeFrameTest, FindSortInsertAndDeleteKeepEngineAndControlAlike) {
  treeview->SetRootNodeType(nodeType("ARKIV_ROT"));
  auto root = treeview->GetRootNode();
  const int creators = root->ChildCount();
  ASSERT_GE(creators, 2);
  // a series two levels down, found by id with the whole subtree searched
  auto first = root->GetChild(0);
  // Loads the children without expanding the row, so the search below has nodes to find and the
  // view stays as it is.
  first->EnsureChildrenLoaded();
  ASSERT_GT(first->ChildCount(), 0);
  auto series = first->GetChild(0);
  // The third argument is the depth: 1 looks at direct children only and so misses the series,
  // while 0 goes through the whole subtree.
  EXPECT_EQ(root->FindChild(series->GetID(), series->GetNodeType().get(), 1, false), nullptr);
  EXPECT_EQ(root->FindChild(series->GetID(), series->GetNodeType().get(), 0, false), series);
  // With true as the last argument a missing node is an error and not null. No type was given, and
  // the message has to say so.
  EXPECT_TRUE(errorOf([&] {
                root->FindChild(QStringLiteral("-5"), nullptr, 1, true);
              }).contains(QStringLiteral("Klarte ikke finne datternode med id=-5 med uspesifisert nodetype")));

  // sorted by caption, descending: the control's rows follow
  root->SortChildren([](IOxaTreeNode* x, IOxaTreeNode* y) { return y->GetCaption().compare(x->GetCaption()); }, false);
  for (int i = 0; i < root->ChildCount(); ++i)
    EXPECT_EQ(view()->model()->index(i, 0).data().toString(), root->GetChild(i)->GetCaption());
  // Not strictly greater, because two creators may share a caption.
  for (int i = 1; i < root->ChildCount(); ++i)
    EXPECT_GE(root->GetChild(i - 1)->GetCaption(), root->GetChild(i)->GetCaption());

  // a sibling before a top-level node, before the root: the error
  auto second = root->GetChild(1);
  // The new node takes index 1 and pushes the one it was placed before to index 2. It exists in
  // the tree alone; nothing is written to the database.
  auto inserted = second->InsertSiblingBefore(nodeType("SERIE"));
  inserted->SetCaption(QStringLiteral("Innsett"));
  EXPECT_EQ(root->GetChild(1), inserted);
  EXPECT_EQ(view()->model()->index(1, 0).data().toString(), QStringLiteral("Innsett"));
  // The root is virtual and has no parent, so there is no level a sibling of it could stand on.
  EXPECT_TRUE(
      errorOf([&] { root->InsertSiblingBefore(nodeType("SERIE")); }).contains(QStringLiteral("virtuelle rotnoden")));

  // deleting the focused node's parent: one change-node event to where the control's focus went
  auto handler = std::make_shared<CountingHandler>();
  treeview->GetEventSystem()->AddHandler(handler);
  // Index 0 is still a node read from the database, as the inserted one stands at index 1; it
  // therefore has children to load.
  auto creator = root->GetChild(0);
  creator->EnsureChildrenLoaded();
  ASSERT_GT(creator->ChildCount(), 0);
  auto focused = creator->GetChild(0);
  treeview->SetFocusedNode(focused.get());
  // Setting the focus raised an event of its own, which must not be counted with the one from the
  // deletion.
  handler->changes = 0;
  creator->Delete();
  EXPECT_EQ(root->ChildCount(), creators);  // one inserted, one deleted
  EXPECT_EQ(view()->model()->rowCount(), creators);
  EXPECT_EQ(handler->changes, 1);
  EXPECT_EQ(handler->oldNode, focused);
  // The shared pointer keeps the object in memory after the deletion, so it can still be asked. It
  // must know that it is deleted and say so, not act as a living node.
  EXPECT_TRUE(errorOf([&] {
                dynamic_cast<TOxaTreeNodeBase*>(focused.get())->VerifyNotDeleted();
              }).contains(QStringLiteral("Trenode brukes, men som er slettet")));
}

// ---- The browser window ----------------------------------------------------------------------------------

// A level of many children is made, taken away and made again, each time whole: its nodes are cut
// from shared chunks of memory, which go back only once the last node in them is gone.
TEST_F(TreeFrameTest, ALargeLevelCanBeTakenAwayAndReadAgain) {
  const auto types = threeLevels(QStringLiteral("STOR"),
                                 QStringLiteral(
                                     "select n node_id, 'Barn ' || n node_caption from generate_series(1, 1500) n"));
  treeview->SetRootNodeType(types.root);
  QApplication::processEvents();
  auto first = child(nullptr, QStringLiteral("Rad 1"));
  auto second = child(nullptr, QStringLiteral("Rad 2"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Repeated so that nodes are also made in memory that earlier rounds have given back.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const auto& parent : {first, second}) {
      expandByKey(parent);
      ASSERT_EQ(parent->ChildCount(), 1500) << messages().join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(parent->GetChild(0)->GetCaption(), QStringLiteral("Barn 1"));
      EXPECT_EQ(parent->GetChild(1499)->GetCaption(), QStringLiteral("Barn 1500"));
      EXPECT_EQ(view()->model()->rowCount(dx()->NativeNodeOf(parent.get())), 1500);
    }
    // collapsed, the first level goes while the second stays, then the second too
    for (const auto& parent : {first, second}) {
      click(parent);
      QTest::keyClick(view(), Qt::Key_Left);
      ASSERT_FALSE(view()->isExpanded(dx()->NativeNodeOf(parent.get())));
    }
    first->DeleteChildren();
    // Without children the row would have no button and Right nothing to expand; setting this lets
    // the next round read the level again.
    first->SetHasChildren(true);
    // The first level is gone at this point. A chunk given back too early would show here as a
    // damaged or missing caption in the second.
    EXPECT_EQ(second->GetChild(1499)->GetCaption(), QStringLiteral("Barn 1500"));
    second->DeleteChildren();
    second->SetHasChildren(true);
    QApplication::processEvents();
    EXPECT_EQ(first->ChildCount(), 0);
  }
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
}

// The rows the tree list draws itself look as the style draws them: plain, selected, focused,
// too long for the row, empty, of two lines, in an enabled and a disabled list, with and without
// the focus frame.
TEST_F(TreeFrameTest, RowsLookAsTheStyleDrawsThem) {
  // The reference for the comparison: Qt's own delegate, with the single addition that it can
  // leave out the focus frame, as the tree list can.
  struct StyleDrawn final : QStyledItemDelegate {
    using QStyledItemDelegate::QStyledItemDelegate;
    bool hideFocusRect = false;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
      QStyleOptionViewItem o(option);
      // The flag is taken from a copy of the option, because the one passed in is const and
      // belongs to the view.
      if (hideFocusRect) o.state &= ~QStyle::State_HasFocus;
      QStyledItemDelegate::paint(painter, o, index);
    }
  };
  // Each row is a case of its own: a short text, letters outside ASCII, 16 characters repeated 20
  // times to run past the edge, an empty caption, a line break, a tab and a plain last row.
  const auto types = threeLevels(
      QStringLiteral("UTSEENDE"),
      QStringLiteral("select n node_id, c node_caption from (values (1, 'Kort'), (2, 'Kåre Ødegård på Å'), "
                     "(3, repeat('Ein lang tittel ', 20)), (4, ''), (5, E'To\\nlinjer'), (6, E'Med\\ttabulator'), "
                     "(7, 'Siste rad')) v(n, c)"));
  treeview->SetMultiSelect(true);
  treeview->SetRootNodeType(types.root);
  QApplication::processEvents();
  auto first = child(nullptr, QStringLiteral("Rad 1"));
  ASSERT_NE(first, nullptr);
  expandByKey(first);
  ASSERT_EQ(first->ChildCount(), 7) << messages().join(QLatin1Char('\n')).toStdString();
  // a selected row without focus, and the focus on another selected row
  click(first->GetChild(1), Qt::ControlModifier);
  click(first->GetChild(6), Qt::ControlModifier);
  ASSERT_EQ(view()->selectionModel()->selectedRows().size(), 3);

  // The view does not take ownership of a delegate, so the tree list's own can be put aside and
  // set again. The reference is a child of the view and goes with it.
  QAbstractItemDelegate* own = view()->itemDelegate();
  auto* styleDrawn = new StyleDrawn(view());
  const auto compare = [&](const QString& tree) {
    const struct {
      const char* name;
      bool enabled;
      bool hideFocusRect;
    } cases[] = {{"enabled", true, false}, {"without focus frame", true, true}, {"disabled", false, false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(tree.toStdString() + ", " + c.name);
      view()->setEnabled(c.enabled);
      // Both sides get the same setting, as otherwise the focus frame alone would make the
      // pictures differ.
      treeview->SetHideFocusRect(c.hideFocusRect);
      styleDrawn->hideFocusRect = c.hideFocusRect;
      // The two pictures are taken right after each other, with nothing but the delegate changed
      // between them, so any difference comes from the drawing of the rows.
      view()->setItemDelegate(own);
      const QImage ours = view()->viewport()->grab().toImage();
      view()->setItemDelegate(styleDrawn);
      const QImage theStyles = view()->viewport()->grab().toImage();
      view()->setItemDelegate(own);
      const int differing = differingPixels(ours, theStyles);
      EXPECT_EQ(differing, 0);
      // The pictures are kept only when they differ, one for each side, under a name that tells
      // the tree and the case.
      if (differing > 0) {
        const QString name = QStringLiteral("treeview_rows_%1_%2_").arg(tree, QLatin1String(c.name));
        ours.save(QDir(artifactDir()).filePath(name + QStringLiteral("ours.png")));
        theStyles.save(QDir(artifactDir()).filePath(name + QStringLiteral("style.png")));
      }
    }
    // The last case disables the view, and a disabled view would ignore the clicks that follow.
    // The same case has already turned the hidden focus frame off.
    view()->setEnabled(true);
  };
  compare(QStringLiteral("text"));

  // rows with pictures: an artist's works and pupils
  treeview->SetRootNodeType(nodeType("KUNST_ROT"));
  QApplication::processEvents();
  auto lid = child(nullptr, QStringLiteral("Ingeborg Lid"));
  ASSERT_NE(lid, nullptr);
  expandByKey(lid);
  ASSERT_GT(lid->ChildCount(), 0) << messages().join(QLatin1Char('\n')).toStdString();
  // Adds a work to the selected artist, so selected rows with different pictures are compared as
  // well.
  click(lid->GetChild(0), Qt::ControlModifier);
  ASSERT_FALSE(view()->viewport()->grab().isNull());
  compare(QStringLiteral("pictures"));
}

TEST(TreeviewBrowserTest, OpensInTheMainWindowAsEveryOtherWindowDoes) {
  treeDemo();
  answerDialogs();
  QMainWindow main;
  auto* mdi = new QMdiArea(&main);
  main.setCentralWidget(mdi);
  main.resize(1100, 800);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto services = CreateDBServices(newSession().release(), true);
  // QPointer turns null when the window is destroyed, which is how the closing is checked below.
  // The root type is given in lower case and must still be found.
  QPointer<TfrmTreeviewBrowser> window = ShowTreeviewBrowser(services, QStringLiteral("KUNST"),
                                                             QStringLiteral("kunst_rot"));
  ASSERT_TRUE(window);
  // The window sits directly inside a QMdiSubWindow, so its parent shows whether it was placed in
  // the main window's area or left on its own.
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  ASSERT_NE(sub, nullptr) << "not a window of its own";
  EXPECT_EQ(mdi->subWindowList(), QList<QMdiSubWindow*>{sub});
  EXPECT_EQ(mdi->activeSubWindow(), sub);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("Hierarkisk søk"));
  EXPECT_GT(window->GetTreeview()->GetRootNode()->ChildCount(), 0);
  ASSERT_TRUE(main.grab().save(test::artifactDir() + QStringLiteral("/treeview_browser_in_main_window.png")));
  // Closed from its frame it is gone, sub-window and all.
  sub->close();
  // Waited for, since the windows are destroyed through the event loop some time after close() has
  // returned.
  ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
  EXPECT_TRUE(mdi->subWindowList().isEmpty());
}

TEST(TreeviewBrowserTest, ShowsTheTreeAndTellsWhichTableAClickedNodeStandsFor) {
  treeDemo();
  answerDialogs();
  auto services = CreateDBServices(newSession().release(), true);
  QPointer<TfrmTreeviewBrowser> window = ShowTreeviewBrowser(services, QStringLiteral("KUNST"),
                                                             QStringLiteral("kunst_rot"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Hierarkisk søk"));
  EXPECT_EQ(window->Header->text(), QStringLiteral("Kunstsamlinga"));
  EXPECT_EQ(window->HeaderPanelTitle->text(), QStringLiteral("Kunstsamlinga"));
  auto treeview = window->GetTreeview();
  auto* dx = dynamic_cast<TOxaTreeview_DXTreeList*>(treeview.get());
  QTreeView* view = window->fraMetaTreeview->dxTreeList1;
  // Gives the tree 300 and the other pane 560 as fixed shares, so that the saved picture does not
  // depend on the default split.
  window->Splitter1->setSizes({300, 560});
  QApplication::processEvents();

  // the first artist expanded with the keyboard, and a pupil of it
  auto root = treeview->GetRootNode();
  std::shared_ptr<IOxaTreeNode> lid;
  for (int i = 0; i < root->ChildCount(); ++i)
    if (root->GetChild(i)->GetCaption() == QStringLiteral("Ingeborg Lid")) lid = root->GetChild(i);
  ASSERT_NE(lid, nullptr);
  // The frame fixture is not used here, so this does the same as its click: scroll the row into
  // view, then click in the middle of it.
  const auto clickNode = [&](const std::shared_ptr<IOxaTreeNode>& node) {
    const QModelIndex index = dx->NativeNodeOf(node.get());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  };
  clickNode(lid);
  // One click gives one message with the table id of the node, 201 for an artist. The responder
  // answers the box at once, so the click returns.
  EXPECT_EQ(messages(), QStringList{QStringLiteral("Skal vise metatable: 201")});
  QTest::keyClick(view, Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return lid->ChildCount() > 0; }));
  std::shared_ptr<IOxaTreeNode> pupil;
  // Takes the first child of the artists' table. The works come before the pupils and belong to
  // table 204, so they are passed over.
  for (int i = 0; i < lid->ChildCount(); ++i)
    if (lid->GetChild(i)->GetTableID() == 201 && !pupil) pupil = lid->GetChild(i);
  ASSERT_NE(pupil, nullptr);
  clickNode(pupil);
  QTest::keyClick(view, Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return pupil->ChildCount() > 0; }));

  // a click on the static folder shows nothing
  messages().clear();
  // The last node of the top level is the static folder. It has table id 0, so there is no table
  // to show for it.
  clickNode(root->GetChild(root->ChildCount() - 1));
  EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
  clickNode(pupil);
  QApplication::processEvents();
  QImage shot = window->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(artifactDir()).filePath(QStringLiteral("treeview_browser.png"))));

  // closing frees the window
  window->close();
  // The responder is removed only after the window is really gone, so a message on closing would
  // still be answered.
  ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
  SetDialogResponder(nullptr);
}

// The model's session goes before the modules it registered with end.
class ReleaseTreeDemo final : public ::testing::Environment {
 public:
  void TearDown() override {
    FinalizeOXA_Treeview_Imp();
    treeDemo().model.reset();
    treeDemo().session.reset();
  }
};
// The variable is there for its initialiser, which registers the environment before main starts
// the tests. Googletest takes ownership of the object, so it is not deleted here, and calls its
// TearDown once the tests have run.
const auto* g_releaseTreeDemo = ::testing::AddGlobalTestEnvironment(new ReleaseTreeDemo);

}  // namespace
