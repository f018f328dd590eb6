// The main window's side of the explorer: what the explorer windows, the navigator groups and the
// open dialog ask of it, opening lists, shortcuts and tables in windows of their own, the groups
// of the navigator bar, and the user's recently used entries behind the open and save buttons.
#include "OXAF_FMain_Imp.h"

#include "F_NyObjektRedigering.h"
#include "F_ReferanseTabellRedigering.h"
#include "OXAF_FSQL.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_ExplorerDBFilters.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_Explorer_ImpDrop.h"
#include "OXA_Explorer_ImpOutBar.h"
#include "OXA_Explorer_ImpWindow.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "Oxa_DBregister.h"

#include <QtGui/QDropEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// The value under this key is a row of catalogue ids, each with a "#" before it, such as "#12#45".
// WriteNavigatorSettings writes it and InitializeNavigator reads it back, so the two must agree on
// the form.
const QString kNavigatorDirectories = QStringLiteral("oxaapplicationnavigatordirectories");
// More entries than this in the recently used catalogue, and the oldest goes.
constexpr int kRecentLimit = 9;

// A handle that is not set, one whose object cannot be found, and an object of another type all
// give null, so callers need only one test. The pointer is looked up anew on each call and is not
// meant to be stored; what is kept across events is the handle.
template <class T>
T* resolve(const IOxaDirectoryContentObjectPtr& handle) {
  return handle ? dynamic_cast<T*>(handle->FindObject()) : nullptr;
}

IOxaDirectoryContentObjectPtr handleOf(TOxaDirectoryContentObject* node) {
  return node ? node->GetInterface() : nullptr;
}

// A node without an image list, or with an index outside it, gets an empty icon; menu entries are
// then shown with their text alone.
QIcon smallIconOf(TOxaDirectoryContentObject* node) {
  TOxaImageListImages* images = node->GetSmallImages();
  if (!images || node->ImageIndex() < 0 || node->ImageIndex() >= images->Count()) return {};
  return images->Icon(node->ImageIndex());
}

// The entries of a catalogue, read when not read yet.
std::vector<TOxaDBSelectionObject*> entriesOf(TOxaDBSelectionDirectoryObject* catalogue) {
  std::vector<TOxaDBSelectionObject*> entries;
  if (!catalogue) return entries;
  // The count below must come after this call, or a catalogue not yet opened would seem empty.
  // Content that is not a selection object is left out, so the result can be shorter than
  // ContentCount.
  catalogue->EnsureContents();
  for (int i = 0; i < catalogue->ContentCount(); ++i)
    if (auto* entry = dynamic_cast<TOxaDBSelectionObject*>(catalogue->Content(i))) entries.push_back(entry);
  return entries;
}

}  // namespace

// ---- The catalogues -----------------------------------------------------------------------------

TOxaDBSelectionRootDirectoryObject* TFormMain::SelectionRoot() const {
  // The four catalogue members are filled by InitializeNavigator. Until then, or when a catalogue
  // could not be found, these accessors give null, and each caller has to cope with that.
  return resolve<TOxaDBSelectionRootDirectoryObject>(m_selectionRoot);
}
TOxaDBSelectionDirectoryObject* TFormMain::NavigatorCatalogue() const {
  return resolve<TOxaDBSelectionDirectoryObject>(m_navigatorCatalogue);
}
TOxaDBSelectionDirectoryObject* TFormMain::RecentCatalogue() const {
  return resolve<TOxaDBSelectionDirectoryObject>(m_recentCatalogue);
}
TOxaDBSelectionDirectoryObject* TFormMain::UserRootCatalogue() const {
  return resolve<TOxaDBSelectionDirectoryObject>(m_userRootCatalogue);
}

// ---- Object operations ----------------------------------------------------------------------------

TOxaDirectoryExplorer* TFormMain::FirstExplorerWindow() const {
  for (QMdiSubWindow* w : MDIChildren())
    if (auto* explorer = qobject_cast<TOxaDirectoryExplorer*>(w->widget())) return explorer;
  return nullptr;
}

void TFormMain::ShowWindow(QWidget* window) {
  // The caller may pass the MDI frame itself or the widget inside it, whose parent is then the
  // frame. A widget in neither position is shown and raised as an ordinary window, and null does
  // nothing.
  auto* sub = qobject_cast<QMdiSubWindow*>(window);
  if (!sub && window) sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (!sub) {
    if (window) {
      window->show();
      window->raise();
    }
    return;
  }
  // Activating alone would leave a minimized window as an icon, so it is restored first. A window
  // that is already visible, maximized ones included, keeps its state.
  if (sub->isHidden() || sub->isMinimized()) sub->showNormal();
  sub->show();
  m_mdiArea->setActiveSubWindow(sub);
}

void TFormMain::OnObjectOperation(QObject* sender, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation,
                                  bool& handled) {
  // The flag tells the caller whether the operation has been dealt with here: OpenExplorerPath
  // lets the node execute the operation itself when it is still false. An exception from a branch
  // leaves the method at once, so the window adjustments at the end are then skipped.
  handled = false;
  if (!operation) return;
  // Must be read before the branches run, since they may add the very window that the test at the
  // end is about.
  const bool hadChildren = !MDIChildren().isEmpty();
  const QString& name = operation->Name;
  if (name == OxaDirectoryOperationOpen) {
    handled = OpenDirectoryObject(node, true);
  } else if (name == OxaDirectoryOperationOpenNew) {
    handled = OpenDirectoryObject(node, false);
  } else if (name == OxaDirectoryOperationExplore) {
    // An explorer window asking shows the directory itself; any other asker gets the first one.
    auto* explorer = qobject_cast<TOxaDirectoryExplorer*>(sender);
    if (!explorer || explorer->FormStyle() != TOxaFormStyle::fsMDIChild) explorer = FirstExplorerWindow();
    if (!explorer) explorer = NewExplorerWindow();
    // The tools entry "Utforsker" only brings the explorer; a directory is shown in it.
    if (auto* directory = dynamic_cast<TOxaDirectoryObject*>(node)) explorer->SetDirectory(directory);
    ShowWindow(explorer->Frame());
    handled = true;
  } else if (name == OxaDirectoryOperationDelete) {
    if (node) {
      // The controller of the node's parent comes first, and the main window's own is the
      // fallback. With neither, nothing is deleted, yet the operation still counts as handled.
      TOxaDirectoryController* controller = node->Parent() ? node->Parent()->GetDirectoryController() : nullptr;
      if (!controller) controller = m_context.DirectoryController;
      if (controller) controller->DeleteObject(node);
    }
    handled = true;
  } else if (name == OxaExplorerOpenSQLWindow) {
    AddMDIChild(new TOXAFormSQL(*Services()));
  } else if (name == OxaExplorerSetDBPassword) {
    Services()->ShowChangePasswordDialog();
  }
  // The first window opened this way fills the area.
  QMdiSubWindow* active = m_mdiArea->activeSubWindow();
  // Only the step from no windows to one maximizes. A second window opened later is left in the
  // state it was given, apart from being restored when minimized.
  if (!hadChildren && active) active->showMaximized();
  if (active && active->isMinimized()) active->showNormal();
}

// Works out what the node stands for, in this order: a list, a shortcut to a catalogue, a shortcut
// to a list, and last a table's search form. With reuse a window already showing the same thing is
// brought forward; without it a new one is opened. False means the node is nothing this method can
// open, while a target that should exist but does not raises an exception.
bool TFormMain::OpenDirectoryObject(TOxaDirectoryContentObject* node, bool reuse) {
  TOXA_MetaController* controller = m_context.MetaController;
  auto* entry = dynamic_cast<TOxaDBSelectionObject*>(node);
  auto openList = [&](const std::shared_ptr<IOxaDBList>& list) {
    if (!list) throw Exception(QStringLiteral("Lista finst ikkje lenger"));
    if (reuse) {
      for (QMdiSubWindow* sub : MDIChildren()) {
        // A list window is an ordinary object window carrying the list's id as a property. Both
        // the window class and the id must match, so a plain search window, which has no valid id,
        // is never taken for the list.
        const QVariant shown = sub->widget()->property(OxaShownListIDProperty);
        if (qobject_cast<TfrmObjektRedigering*>(sub->widget()) && shown.isValid() &&
            shown.toInt() == list->GetListID()) {
          ShowWindow(sub);
          return;
        }
      }
    }
    ShowListWindow(controller, list);
    // The window is open; a recently used catalogue that cannot be written is told, no more.
    RunHandled([&] { RememberListInRecent(*list); });
  };
  // Must come before the shortcut tests: an entry that is no shortcut holds its list itself, and
  // everything below may then take an entry to be a shortcut.
  if (entry && !entry->IsShortcut()) {
    openList(entry->GetDBList());
    return true;
  }
  if (entry && entry->ShortcutType() == u"KATALOG") {
    TOxaDBSelectionRootDirectoryObject* root = SelectionRoot();
    TOxaDBSelectionDirectoryObject* catalogue = root ? root->FindCatalogue(entry->ShortcutCatalogueId()) : nullptr;
    if (!catalogue) throw Exception(QStringLiteral("Kan ikke finne katalogen som snarvegen peker på"));
    // Without reuse the search for an open explorer is skipped, so "open new" gives the catalogue
    // a window of its own.
    TOxaDirectoryExplorer* explorer = reuse ? FirstExplorerWindow() : nullptr;
    if (!explorer) explorer = NewExplorerWindow();
    explorer->SetDirectory(catalogue);
    ShowWindow(explorer->Frame());
    return true;
  }
  if (entry && entry->ShortcutType() == u"LISTE") {
    TOxaDBSelectionRootDirectoryObject* root = SelectionRoot();
    TOxaDBSelectionObject* target = root ? root->FindListObject(entry->ShortcutListId()) : nullptr;
    if (!target) throw Exception(QStringLiteral("Kan ikke finne lista som snarvegen peker på"));
    openList(target->GetDBList());
    return true;
  }
  // Stays at -1 for null, for shortcuts of other types and for nodes that are not searchable. The
  // method then answers false before it touches the meta controller.
  int tableID = -1;
  if (entry && entry->ShortcutType() == u"SOKJESKJEMA") tableID = entry->TableId();
  else if (auto* searchable = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node))
    tableID = searchable->TableId();
  if (tableID < 0) return false;
  OXA_ASSERT(controller && controller->GetMetaData());
  TOxaMetaData_Table* table = controller->GetMetaData()->FindTableByID(tableID);
  if (!table) throw Exception(QStringLiteral("Klarte ikke finne metatabell med id: ") + QString::number(tableID));
  if (reuse) {
    for (QMdiSubWindow* sub : MDIChildren()) {
      QWidget* w = sub->widget();
      auto* search = qobject_cast<TfrmObjektRedigering*>(w);
      auto* reference = qobject_cast<TfrmReferanseTabellRedigering*>(w);
      // A list window may be built on the same table, so one with a valid list id is not accepted
      // as the table's search form. Reference table windows are compared by table alone.
      const bool same = (search && search->GetTable() == table && !w->property(OxaShownListIDProperty).isValid()) ||
                        (reference && reference->GetTable() == table);
      if (same) {
        ShowWindow(sub);
        return true;
      }
    }
  }
  controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
  // Comes after the browse call, so a table whose window could not be opened is not remembered.
  // When an open window was reused the method has already returned, and the shortcut's time stays
  // as it was.
  RunHandled([&] { RememberSearchFormInRecent(table); });
  return true;
}

// ---- Recently used ----------------------------------------------------------------------------------

namespace {
// Finds the shortcut that already stands for the target and the oldest entry; when there is no
// shortcut yet, the oldest goes once the catalogue is full and a new one is made; then the
// shortcut is marked as used now.
void rememberInRecent(TOxaDBSelectionDirectoryObject* recent, TOxaDirectoryController* directories,
                      const std::function<bool(TOxaDBSelectionObject*)>& isShortcut,
                      const std::function<TOxaDBSelectionObject*()>& makeShortcut) {
  if (!recent) return;
  // Taken as a list of its own, so deleting an entry further down does not disturb the loop.
  const std::vector<TOxaDBSelectionObject*> entries = entriesOf(recent);
  TOxaDBSelectionObject* existing = nullptr;
  TOxaDBSelectionObject* oldest = nullptr;
  for (TOxaDBSelectionObject* e : entries) {
    if (isShortcut(e)) existing = e;
    // The comparison is strict, so of several entries with the same time the first in the
    // catalogue counts as the oldest.
    if (!oldest || e->Changed() < oldest->Changed()) oldest = e;
  }
  if (!existing) {
    // The test is made before the new shortcut is added. With 9 entries nothing is deleted and the
    // catalogue grows to 10; with 10 the oldest goes and the new one brings it back to 10. A
    // target that already has a shortcut never causes a deletion.
    if (int(entries.size()) > kRecentLimit && oldest) {
      // The controller does the whole deletion when there is one. Otherwise the entry deletes
      // itself, and the node is freed only if that succeeded, so a refused deletion leaves it in
      // place.
      if (directories) directories->DeleteObject(oldest);
      else if (oldest->Delete()) delete oldest;
    }
    existing = makeShortcut();
  }
  // Renewing the time keeps a reused shortcut from being the next to go. It is the same time the
  // search for the oldest entry compares.
  if (existing) existing->MarkModified();
}
}  // namespace

void TFormMain::RememberListInRecent(IOxaDBList& list) {
  // Both the shortcut type and the id must match, since lists and tables are numbered apart: list
  // 7 and the search form of table 7 get one shortcut each. The name is used only when a shortcut
  // is made, so an existing one keeps the name it has.
  const int id = list.GetListID();
  const QString name = list.GetName();
  TOxaDBSelectionDirectoryObject* recent = RecentCatalogue();
  rememberInRecent(
      recent, m_context.DirectoryController,
      [id](TOxaDBSelectionObject* e) { return e->ShortcutType() == u"LISTE" && e->ShortcutListId() == id; },
      [recent, id, name] { return CreateListShortcut(recent, id, name); });
}

void TFormMain::RememberSearchFormInRecent(TOxaMetaData_Table* table) {
  if (!table) return;
  const int id = table->TABELL_ID();
  const QString caption = table->DISPLAY_NAVN();
  TOxaDBSelectionDirectoryObject* recent = RecentCatalogue();
  rememberInRecent(
      recent, m_context.DirectoryController,
      [id](TOxaDBSelectionObject* e) { return e->ShortcutType() == u"SOKJESKJEMA" && e->TableId() == id; },
      [recent, id, caption] { return CreateSearchFormShortcut(recent, id, caption); });
}

// ---- Navigator ------------------------------------------------------------------------------------------

void TFormMain::InitializeNavigator() {
  // Finds the catalogues first and stores their handles, then builds the groups in a fixed order:
  // the navigator catalogue, the user's own choices from the settings, recently used, and the
  // tools. The accessors, the dialogs' start catalogue and the recently used menus all rest on the
  // handles set here.
  TOxaDirectoryController* directories = m_context.DirectoryController;
  if (!directories || !directories->GetRoot()) return;
  TOxaDirectoryObject* root = directories->GetRoot();
  // Each catalogue is looked up on its own: one that cannot be read leaves the others.
  RunHandled([&] {
    root->EnsureSubDirectories();
    for (int i = 0; i < root->SubDirectoryCount(); ++i)
      if (auto* selections = dynamic_cast<TOxaDBSelectionRootDirectoryObject*>(root->SubDirectory(i))) {
        m_selectionRoot = handleOf(selections);
        break;
      }
  });
  if (TOxaDBSelectionRootDirectoryObject* selections = SelectionRoot()) {
    RunHandled([&] { m_navigatorCatalogue = handleOf(selections->GetNavigatorCatalogue()); });
    RunHandled([&] { m_recentCatalogue = handleOf(selections->GetLastAccessedCatalogue()); });
    RunHandled([&] { m_userRootCatalogue = handleOf(selections->FindUserRootCatalogue()); });
  }
  if (auto* navigator = NavigatorCatalogue()) AddNavigatorGroup(navigator, true);
  RunHandled([&] {
    TOxaDBSelectionRootDirectoryObject* selections = SelectionRoot();
    if (!m_settings || !selections || !m_settings->PropertyExists(kNavigatorDirectories)) return;
    // The leading "#" makes the first part empty: "#12#45" splits into "", "12" and "45". The
    // empty part fails the number test below and is skipped, as is any other text that is no
    // number.
    for (const QString& part : m_settings->ReadAsString(kNavigatorDirectories).split(u'#')) {
      bool ok = false;
      const int id = part.trimmed().toInt(&ok);
      if (!ok || id < 0) continue;
      // A catalogue that no longer exists gets no group, and so its id also drops out of the
      // setting the next time WriteNavigatorSettings runs.
      if (TOxaDBSelectionDirectoryObject* catalogue = selections->FindCatalogue(id))
        AddNavigatorGroup(catalogue, false);
    }
  });
  if (auto* recent = RecentCatalogue()) AddNavigatorGroup(recent, true);
  for (int i = 0; i < root->SubDirectoryCount(); ++i)
    if (auto* tools = dynamic_cast<TOxaDBToolsDirectoryObject*>(root->SubDirectory(i))) AddNavigatorGroup(tools, true);
  if (m_outBar->GroupCount() > 0) m_outBar->SetCurrentGroup(0);
}

void TFormMain::ActionNavigatorPreferencesExecute() {
  // The shortcuts of the standard navigator changed since the user's navigator was, and those of
  // groups the user has joined since; each one made is committed, so a failure keeps them.
  Run([this] {
    if (TOxaDBSelectionDirectoryObject* navigator = NavigatorCatalogue()) navigator->SynchronizeNavigator(false);
  });
}

// Answers the position the group got. With three groups, an index of -1 or 3 appends and gives 3,
// while 1 inserts before the second group and gives 1.
int TFormMain::AddNavigatorGroup(TOxaDirectoryObject* directory, bool hideDirectories, int index) {
  OXA_ASSERT(directory != nullptr);
  // Decided before the group is added, because the count changes with it and the returned position
  // depends on the same choice.
  const bool append = index < 0 || index >= m_outBar->GroupCount();
  QWidget* control = append ? m_outBar->AddGroup(directory->GetName())
                            : m_outBar->InsertGroup(index, directory->GetName());
  auto* list = qobject_cast<TOxaDirectoryDCOutBarVertListView*>(control);
  OXA_ASSERT(list != nullptr);
  list->SetHideDirectories(hideDirectories);
  list->SetDirectoryController(m_context.DirectoryController);
  list->SetDirectory(directory);
  list->SetOnObjectOperation([this](QObject* sender, TOxaDirectoryContentObject* node,
                                    TOxaDirectoryOperation* operation,
                                    bool& handled) { OnObjectOperation(sender, node, operation, handled); });
  // Explorer objects dropped on the group's heading reach the bar.
  list->setProperty("OxaNavigatorGroup", true);
  return append ? m_outBar->GroupCount() - 1 : index;
}

TOxaDirectoryObject* TFormMain::NavigatorGroupDirectory(int index) const {
  TOxaDirectoryDCOutBarVertListView* list = m_outBar->GroupList(index);
  return list ? list->GetDirectory() : nullptr;
}

void TFormMain::OxaDirectoryDCOutBarDragDrop(const QList<TOxaDirectoryContentObject*>& dropped) {
  int index = m_outBar->CurrentGroup();
  // Keeps the first group first: a drop while group 0 is current goes in at 1, and with only one
  // group that means appending.
  if (index <= 0 && m_outBar->GroupCount() > 0) index = 1;
  const int first = index;
  // The drop is taken as a whole or not at all: a single node that is not a catalogue stops every
  // group from being added. The cast further down relies on this check.
  bool allCatalogues = !dropped.isEmpty();
  for (TOxaDirectoryContentObject* node : dropped)
    if (!dynamic_cast<TOxaDBSelectionDirectoryObject*>(node)) allCatalogues = false;
  if (allCatalogues) {
    for (TOxaDirectoryContentObject* node : dropped) {
      auto* catalogue = static_cast<TOxaDBSelectionDirectoryObject*>(node);
      bool shown = false;
      for (int i = 0; i < m_outBar->GroupCount(); ++i)
        if (NavigatorGroupDirectory(i) == catalogue) shown = true;
      // A catalogue gets at most one group. One passed over does not move the index on, so the new
      // groups stand side by side in the order they were dropped.
      if (shown) continue;
      AddNavigatorGroup(catalogue, false, index);
      ++index;
    }
  }
  if (first >= 0 && first < m_outBar->GroupCount()) m_outBar->SetCurrentGroup(first);
}

QMenu* TFormMain::OutBarPopupMenuPopup() {
  m_outBarPopup->clear();
  TOxaDirectoryObject* navigator = NavigatorCatalogue();
  TOxaDirectoryObject* recent = RecentCatalogue();
  for (int i = 0; i < m_outBar->GroupCount(); ++i) {
    auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(NavigatorGroupDirectory(i));
    // The navigator and recently used groups are put back at every start and cannot be removed
    // here. The tools group is no selection catalogue, so the cast already rules it out.
    if (!catalogue || catalogue == navigator || catalogue == recent) continue;
    QAction* remove = m_outBarPopup->addAction(QStringLiteral("&Fjern «%1» fra navigator").arg(catalogue->GetName()));
    QWidget* control = m_outBar->GroupControl(i);
    // Groups may be added or removed before the entry is chosen, so the group's control is
    // remembered and its position looked up at that moment. A control that has been destroyed
    // makes the entry do nothing.
    connect(remove, &QAction::triggered, this, [this, control = QPointer<QWidget>(control)] {
      if (!control) return;
      for (int g = 0; g < m_outBar->GroupCount(); ++g)
        if (m_outBar->GroupControl(g) == control) {
          m_outBar->RemoveGroup(g);
          return;
        }
    });
  }
  return m_outBarPopup;
}

// Saves only the groups the user added, in the order of the bar; the standard ones are left out
// because InitializeNavigator adds them by itself, and saving them would show them twice. With no
// such group an empty text is written, which clears an earlier choice.
void TFormMain::WriteNavigatorSettings() {
  if (!m_settings || !m_outBar) return;
  TOxaDirectoryObject* navigator = NavigatorCatalogue();
  TOxaDirectoryObject* recent = RecentCatalogue();
  QString text;
  for (int i = 0; i < m_outBar->GroupCount(); ++i) {
    auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(NavigatorGroupDirectory(i));
    if (!catalogue || catalogue == navigator || catalogue == recent) continue;
    text += QStringLiteral("#") + QString::number(catalogue->CatalogueId());
  }
  m_settings->WriteAsString(kNavigatorDirectories, text);
}

// ---- Open and save -------------------------------------------------------------------------------------

void TFormMain::BuildListDialogs() {
  // Without a directory controller no dialog is made and the open action is not connected. This is
  // to run once, since a second call would connect the action again and open the dialog twice. It
  // should follow InitializeNavigator, which finds the catalogue the dialogs start in.
  TOxaDirectoryController* directories = m_context.DirectoryController;
  if (!directories) return;
  TOXA_MetaController* controller = m_context.MetaController;
  m_openDialog = new TOxaDirectoryOpenDialog(this);
  m_openDialog->setObjectName(QStringLiteral("OxaDirectoryOpenDialog"));
  m_openDialog->SetDirectoryController(directories);
  m_openDialog->SetMultiSelect(false);
  m_openDialog->SetOnObjectOperation([this](QObject* sender, TOxaDirectoryContentObject* node,
                                            TOxaDirectoryOperation* operation,
                                            bool& handled) { OnObjectOperation(sender, node, operation, handled); });
  // Puts the filter in m_filters and hands the same pointer back, so that it can be added to a
  // dialog and, for the preselected one, be selected afterwards.
  auto keep = [this](TOxaDirectoryFilter* filter) {
    m_filters.emplace_back(filter);
    return filter;
  };
  m_openDialog->AddFilter(keep(new TOxaDirectoryFilterDisplayAllObjects()));
  TOxaDirectoryFilter* known = keep(new TOxaDirectoryFilterDisplayKnownObjects(controller));
  m_openDialog->AddFilter(known);
  m_openDialog->AddFilter(keep(new TOxaDirectoryFilterDisplayKnownLists(controller)));
  m_openDialog->AddFilter(keep(new TOxaDirectoryFilterDisplayAllSearchObjects(controller)));
  m_openDialog->SelectFilter(known);

  m_saveDialog = new TOxaDirectorySaveDialog(this);
  m_saveDialog->setObjectName(QStringLiteral("OxaDirectorySaveDialog"));
  m_saveDialog->SetDirectoryController(directories);
  m_saveDialog->SetMultiSelect(false);
  for (quint8 kind : {quint8(0), quint8(2)}) {
    auto* filter = new TOxaDirectoryFilterSaveInListOfTableType();
    filter->SetListKind(kind);
    m_saveDialog->AddFilter(keep(filter));
  }
  m_saveDialog->SelectFilter(m_saveDialog->Filter(0));
  if (TOxaDBSelectionDirectoryObject* start = UserRootCatalogue()) {
    m_openDialog->SetDirectory(start);
    m_saveDialog->SetDirectory(start);
  }
  if (auto* save = qobject_cast<TOxaDirectoryContentObjectSaveAction*>(ActionSaveInList)) {
    save->SetDialog(m_saveDialog);
    save->SetOnNew([this](QObject*) { RunHandled([this] { ActionSaveNew(); }); });
    save->SetOnOpen([this](QObject*) { RunHandled([this] { ActionSaveOpen(); }); });
  }
  OxaListActionOpenList->setEnabled(true);
  connect(OxaListActionOpenList, &QAction::triggered, this,
          [this] { Run([this] { OxaListActionOpenListExecute(); }); });
}

void TFormMain::BuildListButtons() {
  m_pmOpenedLists = new QMenu(this);
  m_pmOpenedLists->setObjectName(QStringLiteral("PMOpenedLists"));
  m_pmSavedLists = new QMenu(this);
  m_pmSavedLists->setObjectName(QStringLiteral("PMSavedLists"));
  m_outBarPopup = new QMenu(this);
  m_outBarPopup->setObjectName(QStringLiteral("OutBarPopupMenu"));
  connect(m_pmOpenedLists, &QMenu::aboutToShow, this, [this] { RunHandled([this] { PMOpenedListsPopup(); }); });
  connect(m_pmSavedLists, &QMenu::aboutToShow, this, [this] { RunHandled([this] { PMSavedListsPopup(); }); });
  // A tool bar has a button only for actions already added to it, so the tool bar must be filled
  // before this runs; otherwise the action simply gets no menu. The button itself still triggers
  // the action, and only its arrow opens the menu.
  auto dropDown = [this](QAction* action, QMenu* menu) {
    if (auto* button = qobject_cast<QToolButton*>(ToolBarLists->widgetForAction(action))) {
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  };
  dropDown(OxaListActionOpenList, m_pmOpenedLists);
  dropDown(ActionSaveInList, m_pmSavedLists);
}

void TFormMain::OxaListActionOpenListExecute() {
  if (!m_openDialog || !m_openDialog->Execute()) return;
  // The whole choice is turned into handles before anything is opened. Opening a list or search
  // form writes to the recently used catalogue and may delete its oldest entry, which could be one
  // of those chosen; its handle then finds nothing and it is skipped.
  std::vector<IOxaDirectoryContentObjectPtr> chosen;
  for (int i = 0; i < m_openDialog->SelectedCount(); ++i) chosen.push_back(handleOf(m_openDialog->GetSelected(i)));
  for (const auto& handle : chosen)
    if (TOxaDirectoryContentObject* node = handle->FindObject()) OpenDirectoryObject(node, true);
}

void TFormMain::PMOpenedListsPopup() {
  m_pmOpenedLists->clear();
  for (TOxaDBSelectionObject* entry : entriesOf(RecentCatalogue())) {
    QAction* item = m_pmOpenedLists->addAction(smallIconOf(entry), entry->GetName());
    // The menu entry holds a handle, not the node, because the node may be gone by the time the
    // entry is chosen. Nothing is opened in that case.
    connect(item, &QAction::triggered, this, [this, handle = handleOf(entry)] {
      Run([this, handle] {
        if (TOxaDirectoryContentObject* node = handle->FindObject()) OpenDirectoryObject(node, true);
      });
    });
  }
}

void TFormMain::PMSavedListsPopup() {
  // The actions of the last showing go with the menu's entries.
  for (QAction* a : m_pmSavedLists->actions())
    if (qobject_cast<TOxaDirectoryContentObjectSaveInObjectAction*>(a)) a->deleteLater();
  m_pmSavedLists->clear();
  TOxaDBSelectionRootDirectoryObject* root = SelectionRoot();
  for (TOxaDBSelectionObject* entry : entriesOf(RecentCatalogue())) {
    TOxaDBSelectionObject* list = entry;
    // A shortcut stands for its list; a list that is gone is passed over.
    if (entry->ShortcutType() == u"LISTE") list = root ? root->FindListObject(entry->ShortcutListId()) : nullptr;
    // Shortcuts to catalogues and search forms are still shortcuts at this point and fall away
    // here, together with lists whose kind is not 0.
    if (!list || list->IsShortcut() || list->Kind() != 0) continue;
    auto* save = new TOxaDirectoryContentObjectSaveInObjectAction(m_pmSavedLists);
    save->setText(list->GetName());
    save->setIcon(smallIconOf(list));
    save->SetTargetObject(handleOf(list));
    m_pmSavedLists->addAction(save);
  }
}

void TFormMain::ActionSaveOpen() {
  auto* save = qobject_cast<TOxaDirectoryContentObjectSaveAction*>(ActionSaveInList);
  if (!save) return;
  // The target may be missing or be something other than a list; then nothing is remembered, but
  // the open dialog is still moved to the directory last used for saving.
  if (TOxaDirectoryContentObject* target = save->GetTargetObject() ? save->GetTargetObject()->FindObject() : nullptr)
    if (std::shared_ptr<IOxaDBList> list = ListOfNode(target)) RememberListInRecent(*list);
  if (m_openDialog && m_saveDialog) m_openDialog->SetDirectory(m_saveDialog->GetDirectory());
}

void TFormMain::ActionSaveNew() { ChooseOrMakeNamedList(m_saveDialog); }

// ---- Opening by path ----------------------------------------------------------------------------

void OpenExplorerPath(QMainWindow* mainWindow, const QString& path) {
  auto* main = qobject_cast<TFormMain*>(mainWindow);
  OXA_ASSERT(main != nullptr);
  TOxaDirectoryController* directories = main->Context().DirectoryController;
  const QString notFound = QStringLiteral("Fann ikkje «%1» i utforskaren").arg(path);
  if (!directories || !directories->GetRoot()) throw Exception(notFound);
  TOxaDirectoryContentObject* node = directories->GetRoot();
  // Empty parts are skipped, so "/Datakilder//Eksempel" leads to the same place as
  // "Datakilder/Eksempel", and an empty path stays at the root. Names must match exactly, upper
  // and lower case included.
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    auto* directory = node->IsDirectory() ? static_cast<TOxaDirectoryObject*>(node) : nullptr;
    if (!directory) throw Exception(notFound);
    // Both kinds of children are read before the search, since a directory not yet opened would
    // otherwise appear to lack the name. Subdirectories are searched first and win over content of
    // the same name.
    directory->EnsureSubDirectories();
    directory->EnsureContents();
    TOxaDirectoryContentObject* next = nullptr;
    for (int i = 0; i < directory->SubDirectoryCount() && !next; ++i)
      if (directory->SubDirectory(i)->GetName() == part) next = directory->SubDirectory(i);
    for (int i = 0; i < directory->ContentCount() && !next; ++i)
      if (directory->Content(i)->GetName() == part) next = directory->Content(i);
    if (!next) throw Exception(notFound);
    node = next;
  }
  TOxaDirectoryOperations& operations = node->GetOperations();
  const int index = operations.DefaultIndex();
  // A node without a default operation gives the same message as a path that leads nowhere.
  if (index < 0) throw Exception(notFound);
  TOxaDirectoryOperation* operation = operations.Items(index);
  bool handled = false;
  // The main window is asked first, as when an explorer passes an operation on; the node carries
  // it out itself only if the main window did not take it.
  main->OnObjectOperation(main, node, operation, handled);
  if (!handled) node->ExecuteOperation(main, operation);
}

QString DescribeMainWindow(QMainWindow* mainWindow) {
  auto* main = qobject_cast<TFormMain*>(mainWindow);
  if (!main) return QStringLiteral("hovudvindauge: manglar");
  QStringList windows;
  for (QMdiSubWindow* w : main->MDIChildren()) windows << w->windowTitle();
  QStringList groups;
  if (main->OutBar())
    for (int i = 0; i < main->OutBar()->GroupCount(); ++i) groups << main->OutBar()->GroupCaption(i);
  // All the values go in through one arg call, so a caption that happens to contain "%1" is shown
  // as it is and not replaced by a later value.
  return QStringLiteral("hovudvindauge: %1; tittel=%2; bruker=%3; vindauge=%4; navigator=%5; %6")
      .arg(main->isVisible() ? QStringLiteral("vist") : QStringLiteral("skjult"), main->windowTitle(),
           main->StatusPanel(2) ? main->StatusPanel(2)->text() : QString(), windows.join(u'|'), groups.join(u'|'),
           DescribeSearchWindows(main));
}

}  // namespace oxa
