// The search-tree layout editor: designed trees built by dragging rows of the full tree and of the
// designed tree itself, groups made and named by command, layouts stored through the navigator and
// then offered by the search-and-browse window.
#include "EditorsFixture.h"

#include "OXA_QuerySystem_Imp.h"
#include "OXA_SearchTreeLayout.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>

using namespace oxa;
using oxa::test::EditorsTest;
using oxa::test::waitUntil;
using widgets::PropertyGrid;
using widgets::PropertyGridRow;

namespace {

// Removes the search marker at the end of a caption so that rows can be compared by name. Just
// "(%)" and "(K)" count as markers: "Tittel (%)" becomes "Tittel", while "Vekt (kg)" keeps its
// unit.
QString plainCaption(PropertyGridRow* row) {
  QString caption = row->caption();
  caption.remove(QRegularExpression(QStringLiteral("\\s*\\((%|K)\\)$")));
  return caption;
}

// The tree as text: captions, a group's rows in parentheses, "|" between siblings.
QString treeText(const QList<PropertyGridRow*>& rows) {
  // A group calls the function again for its own rows, so nesting shows as nested parentheses. A
  // group without rows still gets its pair, as in "Under()", which tells it apart from a field; an
  // empty tree gives an empty text.
  QStringList parts;
  for (PropertyGridRow* row : rows) {
    QString text = plainCaption(row);
    if (row->isCategory()) text += QLatin1Char('(') + treeText(row->childRows()) + QLatin1Char(')');
    parts << text;
  }
  return parts.join(QLatin1Char('|'));
}

// Searches nested rows too and returns the first match, or null. Captions are compared without
// their marker, so the same name works for the full tree and the designed one.
PropertyGridRow* rowByCaption(PropertyGrid* grid, const QString& caption) {
  for (PropertyGridRow* row : grid->rows())
    if (plainCaption(row) == caption) return row;
  return nullptr;
}

// Presses the mouse on the row, as a drag begins, and answers the data the drag carries.
QMimeData* startDrag(PropertyGrid* source, PropertyGridRow* row) {
  // The row must be scrolled into the viewport first, since the press below is aimed at its
  // on-screen rectangle. A row outside the visible part would not be hit.
  source->scrollToItem(row->item());
  const QPoint at = source->visualItemRect(row->item()).center();
  QTest::mousePress(source->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(source->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  // The grid still knows the pressed row after the button is released. The data for it is then
  // requested directly, so no drag loop runs, and the caller receives an object that dropAt later
  // deletes.
  EXPECT_EQ(source->draggedRow(), row);
  return source->createDragData(row);
}

// Moves the drag over the point of the target and drops it there; answers whether it was taken.
bool dropAt(QWidget* target, const QPoint& at, QMimeData* data) {
  // The events are sent by hand in the order Qt uses: enter, move, then drop or leave. For a grid
  // the target must be its viewport, because that is the widget whose coordinates and drop events
  // apply.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  // The answer to the move decides whether a drop follows; the one to the enter event is not
  // looked at. A widget may accept the drag as a whole and still refuse this particular point.
  if (!move.isAccepted()) {
    // The drag leaves the refusing target again, as the mouse does.
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    delete data;
    return false;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // The data is deleted on this path as on the refused one, so a caller must not use it after
  // dropAt and needs new data for another attempt.
  delete data;
  return drop.isAccepted();
}

// Adds the table of things and a ready-made design to the shared editor fixture. Messages shown by
// the program gather in messages, and replies to dialogs are queued before the click that opens
// them, because such a click does not return until its dialog is answered.
class SearchTreeLayoutEditorTest : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    ting = table("TING", "EKS");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use ting without
    // checking it again.
    ASSERT_NE(ting, nullptr);
  }

  // The editor of the things' search layouts, shown large enough for every row.
  TfrmSearchTreeLayoutEditor* openEditor() {
    auto* editor = new TfrmSearchTreeLayoutEditor(nullptr);
    // The last argument chooses between search layouts, as here, and init layouts, which the test
    // calling EditSearchTreeLayout with false covers.
    editor->InitEditor(controller->GetMetaData(), ting, true);
    editor->resize(1100, 900);
    editor->show();
    return editor;
  }

  // The layout of a designed tree: Tittel and Vekt at the top, a group "Gruppe" with Kode and År,
  // and a group "Andre" with the registration date after it.
  QString designedXML() {
    // The same root node serves the layout and the node fields added to it, and it is set on the
    // layout before any field is added. Only the XML text leaves the function, so the nodes need
    // not live longer.
    auto root = TOxaTableNode::CreateRoot(ting);
    TOxaSearchTreeLayout layout(controller->GetMetaData());
    layout.SetRootNode(root);
    auto group = layout.GetRootGroup();
    // Adds a field without giving it a title, so its row is captioned from the metadata: AAR shows
    // as "År" and DATO as "Registrert". An unknown column name raises an error in
    // MustFindFieldByName instead of leaving a field without a node.
    auto field = [&](IOxaSearchTreeLayout_FieldGroup& g, const char* name) {
      g.AddField()->SetNodeField(
          std::make_shared<TOxaNodeField>(root, ting->MustFindFieldByName(QString::fromLatin1(name))));
    };
    field(*group, "TITTEL");
    field(*group, "VEKT");
    auto first = group->AddGroup();
    first->SetTitle(QStringLiteral("Gruppe"));
    field(*first, "KODE");
    field(*first, "AAR");
    auto second = group->AddGroup();
    second->SetTitle(QStringLiteral("Andre"));
    field(*second, "DATO");
    return layout.GetXML();
  }

  // The designed tree of the layout above, read from the memo as a user pastes it into a new row
  // (a stored row would be locked for other users).
  void loadDesigned(TfrmSearchTreeLayoutEditor* editor) {
    // A row is needed for the memo to belong to, hence the insert first. Setting the memo's text
    // does not change the tree; it is the load button that reads the text and builds the designed
    // rows.
    click(editor, "nbInsert");
    ASSERT_EQ(editor->LayoutRows()->state(), db::DataSetState::Insert);
    part<QPlainTextEdit>(editor, "Memo1")->setPlainText(designedXML());
    click(editor, "btnLoadFromXML");
  }

  TOxaMetaData_Table* ting = nullptr;
};

// What treeText gives for the layout of designedXML: two fields, then two groups with their rows.
// The drop cases start from this and are compared with it when nothing should change.
const QString kStart = QStringLiteral("Tittel|Vekt (kg)|Gruppe(Kode|År)|Andre(Registrert)");

struct DropCase {
  const char* name;
  bool fromDesigned;    // moved within the designed tree, else copied from the full tree
  const char* dragged;  // caption of the dragged row
  const char* target;   // caption of the row dropped on; "" for empty space, "panel" for the panel
  // Whether the target group is open changes the result: a row dropped on open "Gruppe" goes
  // before "Kode", while one dropped on the closed group goes after "År", at its end.
  bool collapseTarget;
  // An empty text also means that the drop must be refused, not just that the tree stays as it
  // was.
  const char* expected;  // the designed tree afterwards; "" for unchanged
};

// Copies from the full tree add a row, while moves within the designed tree take it away from its
// old place. Moving "Tittel" onto "År", for instance, leaves "Vekt (kg)" first and puts "Tittel"
// last in "Gruppe". A moved group brings its rows along, unlike a group copied from the full tree,
// which arrives empty.
const DropCase kDropCases[] = {
    {"onto empty space appends at the top level", false, "Id", "", false,
     "Tittel|Vekt (kg)|Gruppe(Kode|År)|Andre(Registrert)|Id"},
    {"onto a top-level field goes right after it", false, "Id", "Tittel", false,
     "Tittel|Id|Vekt (kg)|Gruppe(Kode|År)|Andre(Registrert)"},
    {"onto a field in a group goes after it in the group", false, "Id", "Kode", false,
     "Tittel|Vekt (kg)|Gruppe(Kode|Id|År)|Andre(Registrert)"},
    {"onto the last row of a group stays last in that group", false, "Id", "År", false,
     "Tittel|Vekt (kg)|Gruppe(Kode|År|Id)|Andre(Registrert)"},
    {"onto an open group becomes its first row", false, "Id", "Gruppe", false,
     "Tittel|Vekt (kg)|Gruppe(Id|Kode|År)|Andre(Registrert)"},
    {"onto a closed group becomes its last row", false, "Id", "Gruppe", true,
     "Tittel|Vekt (kg)|Gruppe(Kode|År|Id)|Andre(Registrert)"},
    {"a group of the full tree arrives without its fields", false, "@group", "", false,
     "Tittel|Vekt (kg)|Gruppe(Kode|År)|Andre(Registrert)|@group()"},
    {"onto the panel appends at the top level", false, "Id", "panel", false,
     "Tittel|Vekt (kg)|Gruppe(Kode|År)|Andre(Registrert)|Id"},
    {"a designed row onto itself does nothing", true, "Vekt (kg)", "Vekt (kg)", false, ""},
    {"a designed row onto empty space moves to the end", true, "Vekt (kg)", "", false,
     "Tittel|Gruppe(Kode|År)|Andre(Registrert)|Vekt (kg)"},
    {"a designed row onto a field moves after it", true, "Tittel", "År", false,
     "Vekt (kg)|Gruppe(Kode|År|Tittel)|Andre(Registrert)"},
    {"a designed group moves with its rows", true, "Gruppe", "Registrert", false,
     "Tittel|Vekt (kg)|Andre(Registrert|Gruppe(Kode|År))"},
    {"a designed group cannot go into itself", true, "Gruppe", "Kode", false, ""},
    {"the panel takes no designed rows", true, "Vekt (kg)", "panel", false, ""},
};

TEST_F(SearchTreeLayoutEditorTest, DroppedRowsGoWhereTheDropPointSays) {
  for (const DropCase& c : kDropCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new editor with a newly loaded design, since a drop changes the tree and
    // the next case counts on kStart. The editor is deleted at the end of the round.
    TfrmSearchTreeLayoutEditor* editor = openEditor();
    auto* full = part<PropertyGrid>(editor, "dxSourceInspector");
    auto* designed = part<PropertyGrid>(editor, "dxDestInspector");
    loadDesigned(editor);
    ASSERT_EQ(treeText(designed->topLevelRows()), kStart);

    PropertyGrid* source = c.fromDesigned ? designed : full;
    PropertyGridRow* dragged = nullptr;
    QString expected = QString::fromUtf8(c.expected);
    // "@group" stands for a caption that comes from the metadata. It is looked up here and put
    // into the expected text in the same place, so the table does not depend on which related
    // table comes first.
    if (QString::fromUtf8(c.dragged) == QLatin1String("@group")) {
      // The first group of the full tree: a table reached over a foreign key.
      for (PropertyGridRow* row : full->rows())
        if (!dragged && row->isCategory()) dragged = row;
      ASSERT_NE(dragged, nullptr);
      // The group needs fields of its own here; otherwise arriving as "()" would say nothing about
      // their being left out.
      ASSERT_FALSE(dragged->childRows().isEmpty());
      expected.replace(QStringLiteral("@group"), dragged->caption());
    } else {
      dragged = rowByCaption(source, QString::fromUtf8(c.dragged));
    }
    ASSERT_NE(dragged, nullptr) << c.dragged;
    QMimeData* data = startDrag(source, dragged);
    const QString target = QString::fromUtf8(c.target);
    bool taken = false;
    if (target == QLatin1String("panel")) {
      // The panel is a label outside the grid. It takes rows from the full tree and appends them
      // at the top level, but refuses rows that are already in the designed tree.
      auto* panel = part<QLabel>(editor, "pnlAddRootLevelField");
      taken = dropAt(panel, panel->rect().center(), data);
    } else if (target.isEmpty()) {
      // Four pixels above the lower edge lies below the last row, because the editor is made high
      // enough to show the whole design with room to spare.
      taken = dropAt(designed->viewport(), QPoint(10, designed->viewport()->height() - 4), data);
    } else {
      PropertyGridRow* onto = rowByCaption(designed, target);
      ASSERT_NE(onto, nullptr) << c.target;
      if (c.collapseTarget) designed->collapseItem(onto->item());
      // The rectangle is read last, after the drag's scrolling and the collapsing, as both can
      // change where rows stand.
      taken = dropAt(designed->viewport(), designed->visualItemRect(onto->item()).center(), data);
    }
    // The expected text serves twice: it is empty exactly when the drop should be refused, and
    // then the tree is compared with kStart.
    EXPECT_EQ(taken, !expected.isEmpty());
    EXPECT_EQ(treeText(designed->topLevelRows()), expected.isEmpty() ? kStart : expected);
    // A refused drop is silent too; the user gets no message about it.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    delete editor;
  }
}

TEST_F(SearchTreeLayoutEditorTest, CopiedFieldsKeepTheirFieldAndLeaveTheTypedTextBehind) {
  TfrmSearchTreeLayoutEditor* editor = openEditor();
  auto* full = part<PropertyGrid>(editor, "dxSourceInspector");
  auto* designed = part<PropertyGrid>(editor, "dxDestInspector");
  PropertyGridRow* code = rowByCaption(full, QStringLiteral("Kode"));
  ASSERT_NE(code, nullptr);
  code->setText(QStringLiteral("A1"));
  // The drag data is created while the source row holds "A1", as arguments are evaluated before
  // dropAt runs. The empty text of the copy therefore comes from the copying and not from the
  // order of the steps.
  ASSERT_TRUE(dropAt(part<QLabel>(editor, "pnlAddRootLevelField"), QPoint(5, 5), startDrag(full, code)));
  PropertyGridRow* copy = rowByCaption(designed, QStringLiteral("Kode"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->metaObject(), code->metaObject()) << "the same kind of row";
  EXPECT_EQ(copy->text(), QString());
  ASSERT_TRUE(OXA_InspectorRowHasNodeField(copy));
  auto original = OXA_GetInspectorRowNodeField(code);
  auto copied = OXA_GetInspectorRowNodeField(copy);
  // The pointers differ while the field and the table node behind them are the same, so the copy
  // searches the same column through the same join but has an object of its own. That matters
  // because rows are found by their node field object.
  EXPECT_NE(copied, original) << "a node field of its own";
  EXPECT_EQ(copied->GetField(), original->GetField());
  EXPECT_EQ(copied->GetTableNode(), original->GetTableNode());
}

TEST_F(SearchTreeLayoutEditorTest, GroupsAreMadeAndRenamedByCommand) {
  TfrmSearchTreeLayoutEditor* editor = openEditor();
  auto* designed = part<PropertyGrid>(editor, "dxDestInspector");
  designed->clearRows();
  // Removing the rows is followed by clearing the current item, so that no row has focus when the
  // two commands are tried.
  designed->setCurrentItem(nullptr);

  // Without a focused row neither command asks anything.
  click(editor, "btnAddSubGroupNode");
  click(editor, "btnRenameNode");
  // Two clicks give two messages. They are cleared afterwards so that the check at the end sees
  // just what came later.
  EXPECT_EQ(messages,
            QStringList({QStringLiteral("No node currently selected"), QStringLiteral("No node currently selected")}));
  EXPECT_TRUE(answers.empty());
  messages.clear();

  QString caption, prompt;
  // The reply is queued first, and caption and prompt are filled when the dialog appears during
  // the click. They are read after it, and are used again for the rename further down.
  typeNext(QStringLiteral("Hovud"), &caption, &prompt);
  click(editor, "btnAddTopLevelNode");
  EXPECT_EQ(caption, QStringLiteral("gruppe-navn"));
  EXPECT_EQ(prompt, QStringLiteral("navn"));
  PropertyGridRow* main = rowByCaption(designed, QStringLiteral("Hovud"));
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isCategory());

  // The focused row decides where a subgroup goes: "Under" becomes a child of "Hovud", not a
  // sibling.
  designed->setFocusedRow(main);
  typeNext(QStringLiteral("Under"));
  click(editor, "btnAddSubGroupNode");
  PropertyGridRow* sub = rowByCaption(designed, QStringLiteral("Under"));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->parentRow(), main);
  EXPECT_TRUE(sub->isCategory());

  // A cancelled dialog changes nothing.
  click(editor, "btnAddTopLevelNode");
  EXPECT_EQ(treeText(designed->topLevelRows()), QStringLiteral("Hovud(Under())"));

  designed->setFocusedRow(sub);
  typeNext(QStringLiteral("Detaljar"), &caption, &prompt);
  click(editor, "btnRenameNode");
  EXPECT_EQ(caption, QStringLiteral("Nytt navn"));
  EXPECT_EQ(prompt, QStringLiteral("Nytt navn"));
  EXPECT_EQ(treeText(designed->topLevelRows()), QStringLiteral("Hovud(Detaljar())"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(SearchTreeLayoutEditorTest, TheSearchWindowsCommandOpensTheEditorBesideItInTheMainWindow) {
  // The main window with its MDI area must be on screen before the search window's command runs,
  // since the editor then opens as a subwindow there. Without such a window it becomes a window of
  // its own, as the next test has it.
  QMainWindow main;
  auto* mdi = new QMdiArea(&main);
  main.setCentralWidget(mdi);
  main.resize(1200, 900);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(ting, nullptr));
  TfrmObjektRedigering* window = TfrmObjektRedigering::OpenWindows().last();
  ASSERT_NE(window, nullptr);
  // Counted after the search window has opened, so that the difference of one below stands for the
  // editor alone.
  const qsizetype before = mdi->subWindowList().size();
  trigger(window, "acEditSearchTreeLayouts");
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  ASSERT_EQ(mdi->subWindowList().size(), before + 1);
  QMdiSubWindow* sub = mdi->subWindowList().last();
  auto* editor = qobject_cast<TfrmSearchTreeLayoutEditor*>(sub->widget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(topLevel<TfrmSearchTreeLayoutEditor>(), nullptr) << "no window of its own";
  EXPECT_EQ(mdi->activeSubWindow(), sub);
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("Søketrelayout"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the search window stays usable";
  screenshot(&main, QStringLiteral("search_tree_layout_editor_in_main_window.png"));
  // Closed from its frame, nothing of it is left.
  QPointer<TfrmSearchTreeLayoutEditor> gone(editor);
  sub->close();
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
  EXPECT_EQ(mdi->subWindowList().size(), before);
}

TEST_F(SearchTreeLayoutEditorTest, ADesignedLayoutIsStoredListedAndBuildsTheSearchForm) {
  // The name is unique to this run, so the row can be found by name in the table, in the combo box
  // and in the navigator without meeting an earlier one.
  const QString name = test::uniqueName(QStringLiteral("Oppsett"));
  controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(ting, nullptr));
  TfrmObjektRedigering* window = TfrmObjektRedigering::OpenWindows().last();
  ASSERT_NE(window, nullptr);
  trigger(window, "acEditSearchTreeLayouts");
  TfrmSearchTreeLayoutEditor* editor = topLevel<TfrmSearchTreeLayoutEditor>();
  ASSERT_NE(editor, nullptr) << messages.join(u'\n').toStdString();
  editor->resize(1100, 800);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Søketrelayout"));
  db::DataSet* rows = editor->LayoutRows();
  ASSERT_NE(rows, nullptr);

  // A new row, named in the grid.
  click(editor, "nbInsert");
  ASSERT_EQ(rows->state(), db::DataSetState::Insert);
  // The insert fills in the table's id by itself, which ties the layout to this table. For things
  // it is 12, the type_id used in the query below.
  EXPECT_EQ(rows->fieldByName(QStringLiteral("TYPE_ID")).asInteger(), ting->TABELL_ID());
  EXPECT_TRUE(part<PropertyGrid>(editor, "dxDestInspector")->rows().isEmpty()) << "a new row has no layout yet";
  auto* grid = part<widgets::DataGrid>(editor, "dxDBGrid1");
  QTreeView* view = grid->view();
  editor->activateWindow();
  view->setFocus();
  const int nameColumn = grid->findColumnByField(QStringLiteral("NAVN"));
  view->setCurrentIndex(view->model()->index(rows->recNo(), nameColumn));
  QTest::keyClick(view, Qt::Key_F2);
  // An item view creates its cell editor as a child of the viewport, so this finds the line edit
  // that F2 has just opened.
  auto* cellEditor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(cellEditor, nullptr) << "the cell opens for typing";
  QTest::keyClicks(cellEditor, name);
  QTest::keyClick(cellEditor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the cell's text is taken when the key has been handled
  EXPECT_EQ(rows->state(), db::DataSetState::Browse) << "the cell is posted as it is left";

  // A group with the title in it.
  auto* full = part<PropertyGrid>(editor, "dxSourceInspector");
  auto* designed = part<PropertyGrid>(editor, "dxDestInspector");
  typeNext(QStringLiteral("Hovud"));
  click(editor, "btnAddTopLevelNode");
  // The target rectangle and the drag data come from two different grids, so it makes no
  // difference which of these arguments is evaluated first.
  ASSERT_TRUE(dropAt(designed->viewport(),
                     designed->visualItemRect(rowByCaption(designed, QStringLiteral("Hovud"))->item()).center(),
                     startDrag(full, rowByCaption(full, QStringLiteral("Tittel")))));
  // The memo is what gets stored, so the tree has to be written to it before posting. A post
  // without this step would store the row without the new group.
  click(editor, "btnWriteAsXML");
  EXPECT_TRUE(part<QPlainTextEdit>(editor, "Memo1")->toPlainText().contains(QStringLiteral("Title=\"Hovud\"")));
  EXPECT_EQ(treeText(designed->topLevelRows()), QStringLiteral("Hovud(Tittel)")) << "writing keeps the tree";
  click(editor, "nbPost");
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  screenshot(editor, QStringLiteral("search_tree_layout_editor.png"));

  const QStringList stored = committed(
      QStringLiteral(
          "select soeke_oppsett_innhold from oxa_metadata.skjema__soeke_oppsett where type_id = 12 and navn = '%1'")
          .arg(name));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_TRUE(stored[0].contains(QStringLiteral("Title=\"Hovud\"")));

  // The search window lists it once refreshed, and its form is the designed one.
  trigger(window, "acRefreshSearchTreeLayoutList");
  auto* layouts = part<QComboBox>(window, "cboSearchLayout");
  const int index = layouts->findText(name);
  ASSERT_GE(index, 0);
  layouts->setCurrentIndex(index);
  auto* form = part<PropertyGrid>(window, "dxInspector1");
  // The form is polled until it has the designed rows; on a timeout the tree actually found is
  // printed.
  EXPECT_TRUE(waitUntil([&] { return treeText(form->topLevelRows()) == QStringLiteral("Hovud(Tittel)"); }))
      << treeText(form->topLevelRows()).toStdString();

  // The navigator deletes it again.
  ASSERT_TRUE(rows->locate(QStringLiteral("NAVN"), name));
  pressNext(QMessageBox::Ok);
  click(editor, "nbDelete");
  EXPECT_TRUE(
      committed(QStringLiteral("select navn from oxa_metadata.skjema__soeke_oppsett where navn = '%1'").arg(name))
          .isEmpty());
}

TEST_F(SearchTreeLayoutEditorTest, InitLayoutsWriteEveryDesignedFieldAndAreStoredThroughTheView) {
  const QString name = test::uniqueName(QStringLiteral("Init"));
  bool shown = false;
  // EditSearchTreeLayout returns when its dialog has closed, so the work on the editor is done in
  // this queued reply, while the dialog is open. An ASSERT in here leaves just the lambda, not the
  // test.
  answers.push_back([&](QDialog& dialog) {
    shown = true;
    auto* editor = dialog.findChild<TfrmSearchTreeLayoutEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->EditsSearchLayouts());
    editor->resize(1100, 800);
    editor->show();
    click(editor, "nbInsert");
    db::DataSet* rows = editor->LayoutRows();
    rows->fieldByName(QStringLiteral("NAVN")).setAsString(name);
    auto* full = part<PropertyGrid>(editor, "dxSourceInspector");
    ASSERT_TRUE(dropAt(part<QLabel>(editor, "pnlAddRootLevelField"), QPoint(5, 5),
                       startDrag(full, rowByCaption(full, QStringLiteral("Kode")))));
    click(editor, "btnWriteAsXML");
    const QString xml = part<QPlainTextEdit>(editor, "Memo1")->toPlainText();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Field ID=\"108\""))) << xml.toStdString();
    click(editor, "nbPost");
    // Closing the editor also closes the dialog around it, which is what lets EditSearchTreeLayout
    // return.
    editor->close();
    EXPECT_FALSE(dialog.isVisible());
  });
  EditSearchTreeLayout(ting, false);
  // Without this flag a dialog that failed to open would go unnoticed, since the checks inside the
  // reply would not have run at all.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  const QStringList stored = committed(
      QStringLiteral("select init_oppsett_innhold from oxa_metadata.skjema__init_oppsett where navn = '%1'").arg(name));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_TRUE(stored[0].contains(QStringLiteral("<Field ID=\"108\"")));
  test::adminExec(QStringLiteral("delete from oxa_metadata.skjema__init_oppsett where navn = '%1'").arg(name));
}

TEST_F(SearchTreeLayoutEditorTest, AStoredLayoutThatCannotBeReadLeavesTheDesignedTree) {
  TfrmSearchTreeLayoutEditor* editor = openEditor();
  auto* designed = part<PropertyGrid>(editor, "dxDestInspector");
  loadDesigned(editor);
  // The text breaks off in the middle of a tag, so it cannot be parsed. The new text must be read
  // successfully before the old rows are removed: the user gets one message and keeps the earlier
  // design.
  part<QPlainTextEdit>(editor, "Memo1")->setPlainText(QStringLiteral("<SearchTreeLayout><ikkje"));
  click(editor, "btnLoadFromXML");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(treeText(designed->topLevelRows()), kStart);
}

}  // namespace
