/*
 * Builds the explorer window around one list viewer and adapts the same window to the open and
 * save dialogs and the save action. The path box, up button and tree are tied to that viewer,
 * whose events come back here to renew the caption, status texts and name field and to carry out
 * explore and delete. The option flags decide which parts show, so a dialog is an explorer with
 * other flags and a few replaced handlers. A modal showing runs its own event loop: CloseWith
 * stores the result and closes the window, the close event ends the loop, and ShowModal returns
 * the result.
 */
#include "OXA_Explorer_ImpWindow.h"

#include "Exception.h"
#include "widgets/MenuMerge.h"

#include <QtCore/QEventLoop>
#include <QtGui/QStandardItemModel>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// A header line over a panel: a lowered box 20 pixels high with a label inset by 3 pixels.
QLabel* header(QWidget* parent, QVBoxLayout* layout, const QString& text) {
  // The caller gets the label, not the box, so that it can change the text later; the path label
  // over the contents is kept for this, while the tree's header stays fixed.
  auto* bevel = new QFrame(parent);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setFixedHeight(20);
  auto* label = new QLabel(text, bevel);
  auto* inner = new QHBoxLayout(bevel);
  inner->setContentsMargins(3, 0, 3, 0);
  inner->addWidget(label);
  layout->addWidget(bevel);
  return label;
}

// Decides between the two forms of the window: null, for an owner that is no main window or holds
// no MDI area, means a window of its own.
QMdiArea* mdiAreaOf(QWidget* owner) {
  auto* main = qobject_cast<QMainWindow*>(owner);
  if (!main) return nullptr;
  if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
  // The main window's area shares the client area with the task bar and the navigator.
  return main->centralWidget() ? main->centralWidget()->findChild<QMdiArea*>() : nullptr;
}

}  // namespace

// ---- The explorer window ------------------------------------------------------------------------

TOxaDirectoryExplorer::TOxaDirectoryExplorer(QWidget* owner) : QWidget(nullptr) {
  // The base starts without a parent because the form isn't known yet: a normal window gets its
  // owner as parent just below, an MDI child gets its frame as parent at the end of the
  // constructor.
  setObjectName(QStringLiteral("OxaDirectoryExplorer"));
  m_explorerCaption = QStringLiteral("Utforsker");
  m_owner = owner;
  QMdiArea* area = mdiAreaOf(owner);
  m_formStyle = area ? TOxaFormStyle::fsMDIChild : TOxaFormStyle::fsNormal;
  if (!area && owner) {
    setParent(owner, Qt::Window);
  }
  resize(640, 420);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_menuBar = new QMenuBar(this);
  QMenu* explorerMenu = m_menuBar->addMenu(QStringLiteral("Utforsker"));
  explorerMenu->menuAction()->setObjectName(QStringLiteral("Utforsker"));
  widgets::SetMenuMergeGroup(explorerMenu, 30);
  m_toolBarItem = explorerMenu->addAction(QStringLiteral("Knapperad"));
  m_statusBarItem = explorerMenu->addAction(QStringLiteral("Statuslinje"));
  for (QAction* item : {m_toolBarItem, m_statusBarItem}) item->setCheckable(true);
  // The exclusive or flips one flag and leaves the rest: the default flags 0x0F become 0x0D
  // without the tool bar, and 0x0F again on the next click. SetOptions then sets the check marks,
  // so they follow m_options.
  connect(m_toolBarItem, &QAction::triggered, this, [this] { SetOptions(m_options ^ eoToolBar); });
  connect(m_statusBarItem, &QAction::triggered, this, [this] { SetOptions(m_options ^ eoStatusBar); });
  layout->setMenuBar(m_menuBar);

  // Tool bar: the path and the up button.
  m_toolBar = new QWidget(this);
  m_toolBar->setFixedHeight(25);
  auto* tools = new QHBoxLayout(m_toolBar);
  tools->setContentsMargins(0, 1, 0, 1);
  tools->setSpacing(10);
  m_path = new TOxaDirectoryNavigatorComboBox(m_toolBar);
  m_path->setFixedWidth(180);
  m_up = new TOxaDirectoryNavigatorUpBtn(m_toolBar);
  m_up->setFixedSize(23, 23);
  tools->addWidget(m_path);
  tools->addWidget(m_up);
  tools->addStretch();
  layout->addWidget(m_toolBar);

  // The tree on the left, a third of the width, and the contents filling the rest.
  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_leftPanel = new QWidget(m_splitter);
  auto* left = new QVBoxLayout(m_leftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  header(m_leftPanel, left, QStringLiteral("Alle kataloger"));
  m_tree = new TOxaDirectoryNavigatorTreeView(m_leftPanel);
  left->addWidget(m_tree);
  auto* mainPanel = new QWidget(m_splitter);
  auto* right = new QVBoxLayout(mainPanel);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  m_pathLabel = header(mainPanel, right, QStringLiteral("Alle kataloger"));
  m_viewer = new TOxaDirectoryContentListViewer(mainPanel);
  m_viewer->setObjectName(QStringLiteral("ListViewer"));
  right->addWidget(m_viewer);
  m_splitter->addWidget(m_leftPanel);
  m_splitter->addWidget(mainPanel);
  m_splitter->setStretchFactor(1, 2);
  // Uses the width set by the resize above: 640 gives 213 for the tree and 427 for the contents.
  // Subtracting the third, rather than computing two thirds, loses no pixel to rounding.
  m_splitter->setSizes({width() / 3, width() - width() / 3});
  layout->addWidget(m_splitter, 1);

  // The bottom panel of the dialogs: name, type, OK and cancel.
  m_bottomPanel = new QWidget(this);
  m_bottomPanel->setFixedHeight(60);
  auto* bottom = new QGridLayout(m_bottomPanel);
  bottom->setContentsMargins(10, 3, 10, 3);
  bottom->setVerticalSpacing(2);
  m_nameEdit = new QLineEdit(m_bottomPanel);
  m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
  m_nameEdit->setReadOnly(true);
  m_filterBox = new QComboBox(m_bottomPanel);
  m_filterBox->setObjectName(QStringLiteral("FilterBox"));
  m_okButton = new QPushButton(QStringLiteral("Åpne"), m_bottomPanel);
  m_cancelButton = new QPushButton(QStringLiteral("Avbryt"), m_bottomPanel);
  m_okButton->setDefault(true);
  bottom->addWidget(new QLabel(QStringLiteral("Navn"), m_bottomPanel), 0, 0);
  bottom->addWidget(m_nameEdit, 0, 1);
  bottom->addWidget(m_okButton, 0, 2);
  bottom->addWidget(new QLabel(QStringLiteral("Type"), m_bottomPanel), 1, 0);
  bottom->addWidget(m_filterBox, 1, 1);
  bottom->addWidget(m_cancelButton, 1, 2);
  m_bottomPanel->hide();
  layout->addWidget(m_bottomPanel);
  // Both buttons only store a result and close; whoever called ShowModal judges the result.
  connect(m_okButton, &QPushButton::clicked, this, [this] { CloseWith(TOxaModalResult::mrOk); });
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { CloseWith(TOxaModalResult::mrCancel); });
  // The activated signal comes from the user's choice, not from setCurrentIndex, so SelectFilter
  // can set the box without being called again from here. The index serves for m_filters too,
  // since AddFilter appends to both.
  connect(m_filterBox, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < FilterCount()) RunHandled([&] { SelectFilter(m_filters[size_t(index)]); });
  });

  m_statusBar = new QStatusBar(this);
  m_statusBar->setSizeGripEnabled(true);
  m_countLabel = new QLabel(m_statusBar);
  m_countLabel->setFixedWidth(150);
  m_selectedLabel = new QLabel(m_statusBar);
  m_statusBar->addWidget(m_countLabel);
  m_statusBar->addWidget(m_selectedLabel, 1);
  layout->addWidget(m_statusBar);

  // The viewer's events are taken here and passed on by the window's own methods, so outside
  // handlers set on the explorer get the explorer as sender, not the viewer.
  m_viewer->SetOnOperation([this](QObject* sender, TOxaDirectoryOperation* op, bool& handled) {
    OXA_ASSERT(sender == m_viewer);
    operation(op, handled);
  });
  m_viewer->SetOnObjectOperation(
      [this](QObject* sender, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* op, bool& handled) {
        OXA_ASSERT(sender == m_viewer);
        objectOperation(node, op, handled);
      });
  // The tree's menu serves the same handlers as the list's.
  m_tree->SetOnObjectOperation([this](QObject*, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* op,
                                      bool& handled) { objectOperation(node, op, handled); });
  m_viewer->SetOnDirectoryChanged([this](QObject* sender) {
    OXA_ASSERT(sender == m_viewer);
    directoryChanged();
  });
  m_viewer->SetOnSelectObject([this](QObject* sender, TOxaDirectoryContentObject* node, bool selected) {
    OXA_ASSERT(sender == m_viewer);
    selectObject(node, selected);
  });
  // The count follows the model itself, so rows that come or go while the directory stays the same
  // are counted too.
  connect(m_viewer->Model(), &QAbstractItemModel::rowsInserted, this, [this] { updateStatus(); });
  connect(m_viewer->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateStatus(); });

  // The navigators are joined after the viewer's handlers are set, so that changes they bring
  // about already reach this window.
  for (TOxaDirectoryNavigator* navigator : std::initializer_list<TOxaDirectoryNavigator*>{m_path, m_up, m_tree})
    navigator->SetContentViewer(m_viewer);
  // Needs the controls above to exist: it shows or hides the panels and bars, and the caption it
  // renews asks the viewer for its directory.
  SetOptions(OxaDefaultExplorerOptions);
  updateCaption();

  if (area) {
    // addSubWindow makes the frame the parent of this window, which is where Frame() finds it;
    // when the frame is deleted on close, the explorer goes with it.
    QMdiSubWindow* frame = area->addSubWindow(this);
    frame->setAttribute(Qt::WA_DeleteOnClose);
  }
}

TOxaDirectoryExplorer::~TOxaDirectoryExplorer() {
  if (m_modalLoop) m_modalLoop->quit();
  // The navigators forget the viewer before either goes.
  for (TOxaDirectoryNavigator* navigator : std::initializer_list<TOxaDirectoryNavigator*>{m_path, m_up, m_tree})
    navigator->SetContentViewer(nullptr);
  // Done while this object is still whole. The child controls are deleted later, by QWidget's
  // destructor, when the members their handlers use are already gone.
  m_viewer->SetDirectoryController(nullptr);
}

// Moving, showing and closing must go through this, as an MDI child sits inside a frame that has
// its own title bar and geometry. Without a frame as parent the window itself is the answer.
QWidget* TOxaDirectoryExplorer::Frame() const {
  if (m_formStyle == TOxaFormStyle::fsMDIChild)
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) return frame;
  return const_cast<TOxaDirectoryExplorer*>(this);
}

// The flags replace the old set and aren't added to it, so a caller changing one must start from
// Options(). Two have no control of their own: eoSingleWindowBrowsing is read when a directory is
// explored, eoPathInCaption by updateCaption.
void TOxaDirectoryExplorer::SetOptions(TOxaDirectoryExplorerOptions options) {
  m_options = options;
  m_leftPanel->setVisible(options.testFlag(eoTreeView));
  m_statusBar->setVisible(options.testFlag(eoStatusBar));
  m_statusBarItem->setChecked(options.testFlag(eoStatusBar));
  m_toolBar->setVisible(options.testFlag(eoToolBar));
  m_toolBarItem->setChecked(options.testFlag(eoToolBar));
  for (QAction* item : m_menuBar->actions()) item->setVisible(options.testFlag(eoMenu));
  m_menuBar->setVisible(options.testFlag(eoMenu));
  m_bottomPanel->setVisible(options.testFlag(eoFilterBar));
  updateCaption();
}

void TOxaDirectoryExplorer::SetExplorerCaption(const QString& caption) {
  m_explorerCaption = caption;
  updateCaption();
}

// Rebuilt from m_explorerCaption each time, so paths never pile up. With eoPathInCaption, the
// caption "Utforsker" and the path "X" give "Utforsker - X"; an empty caption gives "X", and
// without a directory the caption stands alone.
void TOxaDirectoryExplorer::updateCaption() {
  QString caption = m_explorerCaption;
  if (m_options.testFlag(eoPathInCaption))
    if (TOxaDirectoryObject* directory = m_viewer->GetDirectory())
      caption = caption.isEmpty() ? directory->GetPath() : caption + QStringLiteral(" - ") + directory->GetPath();
  setWindowTitle(caption);
}

// Only a count of exactly 1 takes the singular, so an empty directory reads "0 objekter". With
// nothing selected the second text is blank.
void TOxaDirectoryExplorer::updateStatus() {
  const int count = m_viewer->Model()->rowCount();
  m_countLabel->setText(count == 1 ? QStringLiteral("1 objekt") : QStringLiteral("%1 objekter").arg(count));
  const int selected = m_viewer->SelectedCount();
  m_selectedLabel->setText(selected ? QStringLiteral("%1 valgt").arg(selected) : QString());
}

// Without a directory the path label keeps its last text, while the caption and the counts are
// still renewed.
void TOxaDirectoryExplorer::directoryChanged() {
  if (TOxaDirectoryObject* directory = m_viewer->GetDirectory()) m_pathLabel->setText(directory->GetPath());
  updateCaption();
  updateStatus();
}

// Ignores which node changed and rebuilds the field from the whole selection, so selecting and
// deselecting work alike. Each name is followed by a space: "A" and "B" give "A B ", and the save
// dialog trims before it compares. Directories are left out, so selecting just a directory empties
// the field, and a name typed earlier is replaced.
void TOxaDirectoryExplorer::selectObject(TOxaDirectoryContentObject*, bool) {
  QString names;
  for (TOxaDirectoryContentObject* node : m_viewer->SelectedNodes())
    if (!node->IsDirectory()) names += node->GetName() + QLatin1Char(' ');
  m_nameEdit->setText(names);
  updateStatus();
}

// The outside handler comes first and may end the matter. Otherwise explore and delete are carried
// out here on the selected nodes, and other operations pass through with handled still false.
void TOxaDirectoryExplorer::operation(TOxaDirectoryOperation* op, bool& handled) {
  // The queued clearing of the previous operation may not have run yet, and its nodes must not
  // count as deleted in this one.
  m_deleted.clear();
  handled = false;
  if (m_onOperation) {
    m_onOperation(this, op, handled);
    if (handled) return;
  }
  const auto selected = m_viewer->SelectedNodes();
  TOxaDirectoryObject* showHere = nullptr;
  std::vector<IOxaDirectoryContentObjectPtr> handles;
  // Handles are taken for the whole selection before anything is done, because deleting one node
  // can make others disappear; FindObject then answers null for those, and they are passed over.
  for (auto* node : selected) handles.push_back(node->GetInterface());
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
    TOxaDirectoryContentObject* node = (*it)->FindObject();
    if (!node) continue;
    if (op->Name == OxaDirectoryOperationExplore && node->IsDirectory()) {
      auto* directory = static_cast<TOxaDirectoryObject*>(node);
      // The loop runs from the last selected node to the first, so with A and then B selected, B
      // is shown in this window and A in a new one. Without eoSingleWindowBrowsing each directory
      // gets a new window.
      if (m_options.testFlag(eoSingleWindowBrowsing) && !showHere) {
        showHere = directory;
      } else {
        // Opened with the same owner, so it takes the same form, and given the same handlers and
        // options. The controller is set before the directory.
        auto* other = new TOxaDirectoryExplorer(m_owner);
        other->SetOnOperation(m_onOperation);
        other->SetOnObjectOperation(m_onObjectOperation);
        other->SetOptions(m_options);
        other->SetDirectoryController(DirectoryController());
        other->SetDirectory(directory);
        other->Frame()->show();
      }
      handled = true;
    } else if (op->Name == OxaDirectoryOperationDelete) {
      // Noted before the controller is called, so objectOperation already recognises the node if
      // the deletion leads back to it.
      m_deleted.push_back(*it);
      if (TOxaDirectoryController* controller = DirectoryController()) controller->DeleteObject(node);
    }
  }
  // The viewer passes the operation to each selected node right after this handler; then the
  // list has served its purpose.
  if (!m_deleted.empty())
    QMetaObject::invokeMethod(
        this, [this] { m_deleted.clear(); }, Qt::QueuedConnection);
  // This window changes directory after the loop, when the other selected directories have been
  // dealt with, and only if the node still exists.
  const auto showHandle = showHere ? showHere->GetInterface() : nullptr;
  if (showHandle && showHandle->FindObject()) m_viewer->SetDirectory(showHere);
}

// Serves both the list and the tree. Leaving handled false lets the sender go on with the
// operation itself.
void TOxaDirectoryExplorer::objectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* op,
                                            bool& handled) {
  handled = false;
  // A node this window asked to delete is not asked again, by the node or by anyone listening.
  if (op->Name == OxaDirectoryOperationDelete)
    for (const auto& handle : m_deleted)
      if (handle->FindObject() == node) {
        handled = true;
        return;
      }
  if (m_onObjectOperation) m_onObjectOperation(this, node, op, handled);
}

// The filter isn't owned, so it must live as long as the window may use it. Box and vector grow
// together, which keeps their indexes equal.
void TOxaDirectoryExplorer::AddFilter(TOxaDirectoryFilter* filter) {
  OXA_ASSERT(filter != nullptr);
  m_filters.push_back(filter);
  m_filterBox->addItem(filter->Caption);
  // The combo box makes its first item current by itself, so the index alone would not show that
  // the viewer has no filter yet; the size test catches that first one.
  if (m_filterBox->currentIndex() < 0 || m_filters.size() == 1) SelectFilter(filter);
}

TOxaDirectoryFilter* TOxaDirectoryExplorer::Filter(int index) const {
  OXA_ASSERT(index >= 0 && index < FilterCount());
  return m_filters[size_t(index)];
}

// Null until a filter has been added, as the box then has no current index.
TOxaDirectoryFilter* TOxaDirectoryExplorer::CurrentFilter() const {
  const int index = m_filterBox->currentIndex();
  return index >= 0 && index < FilterCount() ? m_filters[size_t(index)] : nullptr;
}

// An unknown filter throws before anything changes, so box and viewer stay in step. The viewer
// receives the filter function by value: assigning another to the filter object later has no
// effect until it is selected again.
void TOxaDirectoryExplorer::SelectFilter(TOxaDirectoryFilter* filter) {
  const auto it = std::find(m_filters.begin(), m_filters.end(), filter);
  if (it == m_filters.end()) throw Exception(QStringLiteral("Filteret eksisterer ikke"));
  m_filterBox->setCurrentIndex(int(it - m_filters.begin()));
  m_viewer->SetFilter(filter->Filter);
}

// Blocks the caller in a nested event loop until the window closes. Calls can't be nested on one
// window, but it can be shown again afterwards, since it is hidden and not deleted.
TOxaModalResult TOxaDirectoryExplorer::ShowModal() {
  OXA_ASSERT(m_modalLoop == nullptr);
  // Cleared each time, so that an OK from an earlier showing can't pass for the answer to this
  // one.
  m_modalResult = TOxaModalResult::mrNone;
  QWidget* frame = Frame();
  frame->setWindowModality(Qt::ApplicationModal);
  // The active window is asked for before the frame is shown, as the frame itself may be active
  // afterwards. With no other window active it keeps its position.
  if (QWidget* main = QApplication::activeWindow(); main && main != frame) {
    QRect r = frame->frameGeometry();
    r.moveCenter(main->frameGeometry().center());
    frame->move(r.topLeft());
  }
  frame->show();
  QEventLoop loop;
  // The loop lives on the stack, so the pointer is valid only while exec runs and must be cleared
  // right after; closeEvent takes a non-null pointer as the sign of a modal showing.
  m_modalLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  m_modalLoop = nullptr;
  frame->hide();
  frame->setWindowModality(Qt::NonModal);
  // Closing by the title bar sets no result, and counts as cancel here. ModalResult() still
  // answers mrNone in that case.
  return m_modalResult == TOxaModalResult::mrNone ? TOxaModalResult::mrCancel : m_modalResult;
}

// The result is stored before closing, because the close event ends the loop and ShowModal reads
// the result next.
void TOxaDirectoryExplorer::CloseWith(TOxaModalResult result) {
  m_modalResult = result;
  Frame()->close();
}

void TOxaDirectoryExplorer::closeEvent(QCloseEvent* event) {
  if (m_modalLoop) {
    // This only tells the loop to end; ShowModal goes on once the event has been dealt with.
    m_modalLoop->quit();
    event->accept();
    return;
  }
  // A window of its own is hidden; an MDI child's frame deletes itself on close.
  event->accept();
}

// ---- Open and save dialogs ----------------------------------------------------------------------

TOxaDirectoryOpenDialog::TOxaDirectoryOpenDialog(QWidget* owner)
    : QObject(owner), m_window(new TOxaDirectoryExplorer(nullptr)) {
  // The window was built without an owner, so it never becomes an MDI child, even when the
  // dialog's owner is a main window with an MDI area; the owner is attached afterwards.
  m_window->setParent(owner, Qt::Dialog | Qt::Tool);
  m_window->SetExplorerCaption(QStringLiteral("Åpne"));
  m_window->SetOptions(TOxaDirectoryExplorerOptions(eoStatusBar | eoToolBar | eoSingleWindowBrowsing | eoFilterBar));
  m_window->resize(280, 450);
  m_window->SetMultiSelect(false);
  // Changes only lists that offer the open operation. The old defaults are cleared because a
  // double-click runs the first default entry: open (default) and delete become "Velg" (default),
  // "-", open, delete.
  m_window->SetOnBuildObjectOperationList([](QObject*, TOxaDirectoryOperations& operations) {
    if (operations.IndexOfName(OxaDirectoryOperationOpen) < 0) return;
    for (int i = 0; i < operations.Count(); ++i) operations.Items(i)->Default = false;
    auto* select = new TOxaDirectoryOperation(OxaDirectoryOperationSelect, QStringLiteral("Velg"));
    select->Default = true;
    operations.Insert(0, select);
    operations.Insert(1, new TOxaDirectoryOperation(QString(), QStringLiteral("-")));
  });
  // The handlers are looked up when an operation runs, so they may be set on the dialog at a later
  // time. Here the sender passed on is the explorer window; for object operations below it is the
  // dialog.
  m_window->SetOnOperation([this](QObject* sender, TOxaDirectoryOperation* operation, bool& handled) {
    if (m_onOperation) m_onOperation(sender, operation, handled);
  });
  m_window->SetOnObjectOperation(
      [this](QObject*, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation, bool& handled) {
        // Select is settled here and never reaches the dialog's own handler; the chosen node is
        // read from the selection after Execute returns.
        if (operation->Name == OxaDirectoryOperationSelect) {
          handled = true;
          m_window->CloseWith(TOxaModalResult::mrOk);
        } else if (m_onObjectOperation) {
          m_onObjectOperation(this, node, operation, handled);
        }
      });
}

TOxaDirectoryOpenDialog::~TOxaDirectoryOpenDialog() { delete m_window; }

// Cancel and closing by the title bar both answer false.
bool TOxaDirectoryOpenDialog::Execute() { return m_window->ShowModal() == TOxaModalResult::mrOk; }

TOxaDirectorySaveDialog::TOxaDirectorySaveDialog(QWidget* owner) : TOxaDirectoryOpenDialog(owner) {
  m_window->SetExplorerCaption(QStringLiteral("Lagre i"));
  m_window->NameEdit()->setReadOnly(false);
  m_window->OkButton()->setText(QStringLiteral("Lagre"));
  // A name typed and confirmed with Enter saves, as the default button would in a dialog.
  QPushButton* ok = m_window->OkButton();
  // Goes through the button's click, so Enter takes the same path as "Lagre": CloseWith with mrOk.
  connect(m_window->NameEdit(), &QLineEdit::returnPressed, ok, [ok] { ok->click(); });
}

QString TOxaDirectorySaveDialog::GetFileName() const { return m_window->NameEdit()->text(); }

// Tells an existing target from a new name. Selecting "Kunder" fills the field with "Kunder ",
// which matches after trimming; typing "Kunder2" over it gives null although the node is still
// selected. Several selected nodes give null too.
TOxaDirectoryContentObject* TOxaDirectorySaveDialog::GetSelectedObject() const {
  if (m_window->SelectedCount() != 1) return nullptr;
  TOxaDirectoryContentObject* node = m_window->Selected(0);
  return node->GetName().trimmed() == GetFileName().trimmed() ? node : nullptr;
}

// ---- The save action ----------------------------------------------------------------------------

TOxaDirectoryController* TOxaDirectoryContentObjectSaveAction::GetDirectoryController() {
  return m_dialog ? m_dialog->DirectoryController() : nullptr;
}

// Reads the dialog anew on each call, so a node made by OnNew becomes the target only once it is
// selected under the typed name.
IOxaDirectoryContentObjectPtr TOxaDirectoryContentObjectSaveAction::GetTargetObject() {
  TOxaDirectoryContentObject* node = m_dialog ? m_dialog->GetSelectedObject() : nullptr;
  return node ? node->GetInterface() : nullptr;
}

void TOxaDirectoryContentObjectSaveAction::ExecuteTarget(QObject* target) {
  if (!m_dialog || !m_dialog->Execute()) return;
  // OnNew needs a name that isn't blank, a directory to make it in, and no selected node of that
  // name. When one of these fails, the steps below still run.
  if (!m_dialog->GetSelectedObject() && !m_dialog->GetFileName().trimmed().isEmpty() && m_dialog->GetDirectory() &&
      m_onNew)
    m_onNew(this);
  // Comes after OnNew, so that the target asked for can already be the new node.
  TOxaAction::ExecuteTarget(target);
  if (m_onOpen) m_onOpen(this);
}

}  // namespace oxa
