#include "F_NyObjektRedigering.h"
#include "F_NyObjektRedigering_Opening.h"

#include "OXA_MDIChildren.h"
#include "OXA_QuerySQLValues.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DatasetThread.h"
#include "Fra_ApplicationInfo.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Application.h"
#include "OXA_ApplicationInfo.h"
#include "OXA_FieldLayout.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Layouts.h"
#include "OXA_ObjectLists.h"
#include "OXA_QuerySystem.h"
#include "OXA_SearchTreeLayout.h"
#include "OXA_SessionPool.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "widgets/DataGrid.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QLinearGradient>
#include <QtGui/QPalette>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace oxa {

namespace {

QList<TfrmObjektRedigering*>& openWindows() {
  static QList<TfrmObjektRedigering*> windows;
  return windows;
}

const QString kStaticListSQL = QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=");
// Rows of the result read at its open and at each step on demand.
constexpr int kResultReadBuffer = 25;

// The statement a static list's window last opened with, by table and list. The next window on
// the list sends it at once, before it has read the table's layouts, so that the server works on
// the rows while the window reads them; the statement the window then makes from what it read is
// the one it shows (an open takes a result sent ahead only for the very same statement), and when
// the layouts changed meanwhile, the guess is let go and the new statement sent.
QHash<QPair<int, int>, QString>& lastListStatements() {
  static QHash<QPair<int, int>, QString> statements;
  return statements;
}
constexpr int kListStatementsKept = 64;
// How long a list window, once made, waits for its first rows before it is painted without them:
// well under what a user notices, and most lists' first rows come within it.
constexpr int kFirstRowsWaitMs = 60;

// The header's buttons: in one row, right-aligned, as long as the window is wide enough; the ones
// that do not fit go to rows below, so that every button keeps its whole text at any width.
class TWrappingButtonLayout : public QLayout {
 public:
  explicit TWrappingButtonLayout(QWidget* parent) : QLayout(parent) {}
  ~TWrappingButtonLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { m_items << item; }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override {
    // All in one row.
    int width = 0, height = 0;
    for (QLayoutItem* item : m_items) {
      if (item->isEmpty()) continue;
      width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
      height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
  }
  QSize minimumSize() const override {
    // The widest button alone in its row.
    int width = 0, height = 0;
    for (QLayoutItem* item : m_items) {
      if (item->isEmpty()) continue;
      width = std::max(width, item->sizeHint().width());
      height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
  }

 private:
  // Lays the buttons out in rows within the rectangle (when apply); answers the height they take.
  int Arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem*>> rows(1);
    int used = 0;
    for (QLayoutItem* item : m_items) {
      if (item->isEmpty()) continue;
      const int width = item->sizeHint().width();
      if (!rows.last().isEmpty() && used + spacing() + width > area.width()) {
        rows.append(QList<QLayoutItem*>());
        used = 0;
      }
      used += (rows.last().isEmpty() ? 0 : spacing()) + width;
      rows.last() << item;
    }
    QList<int> widths, heights;
    int total = 0;
    for (const QList<QLayoutItem*>& row : rows) {
      int width = 0, height = 0;
      for (QLayoutItem* item : row) {
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
      }
      widths << width;
      heights << height;
      total += (total > 0 ? spacing() : 0) + height;
    }
    if (apply) {
      // Right-aligned, and the rows together centred in the height they are given.
      int y = area.top() + std::max(0, (area.height() - total) / 2);
      for (qsizetype r = 0; r < rows.size(); ++r) {
        int x = area.left() + std::max(0, area.width() - widths[r]);
        for (QLayoutItem* item : rows[r]) {
          const QSize hint = item->sizeHint();
          item->setGeometry(QRect(QPoint(x, y + (heights[r] - hint.height()) / 2), hint));
          x += hint.width() + spacing();
        }
        y += heights[r] + spacing();
      }
    }
    const QMargins m = contentsMargins();
    return total + m.top() + m.bottom();
  }

  QList<QLayoutItem*> m_items;
};

// The viewer under the grid in a scrolling part: as wide as the part (or its own minimum), and at
// least as high as it asks to be, so that no header or group of it is pressed below its fields'
// height; what does not fit is scrolled to.
class TViewerScrollArea : public QScrollArea {
 public:
  explicit TViewerScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->installEventFilter(this);
  }
  void Hold(QWidget* viewer) {
    setWidget(viewer);
    viewer->installEventFilter(this);
    Fit();
  }
  void Release(QWidget* viewer) {
    if (widget() != viewer) return;
    viewer->removeEventFilter(this);
    takeWidget();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool fit = (watched == viewport() && event->type() == QEvent::Resize) ||
                     (watched == widget() && event->type() == QEvent::LayoutRequest);
    const bool done = QScrollArea::eventFilter(watched, event);
    if (fit) Fit();
    return done;
  }

 private:
  void Fit() {
    QWidget* viewer = widget();
    if (!viewer) return;
    const QSize least = viewer->minimumSizeHint().expandedTo(viewer->minimumSize());
    const QSize room = viewport()->size();
    viewer->resize(std::max(room.width(), least.width()),
                   std::max({room.height(), least.height(), viewer->sizeHint().height()}));
  }
};

// The table whose window's size is kept, named on the window when it opens.
constexpr char kPlacementProperty[] = "oxaPlacementTable";

// Where the user last left a search window that shows a viewer, by the table's name.
QString placementKey(const QString& tableName) {
  return QStringLiteral("Objektredigering/%1/Storrelse").arg(QString(tableName).replace(u'/', u'_'));
}

QSize rememberedSize(const QString& tableName) {
  const QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  return settings.value(placementKey(tableName)).toSize();
}

// A window opened over the whole work area stays as large as the area while the area's size
// changes (the main window's bars shown, the main window made larger), until the user gives it a
// size of his own.
constexpr char kFillsAreaProperty[] = "oxaFillsArea";
const QString kFollowerName = QStringLiteral("oxaViewerWindowFollower");
class TAreaFollower : public QObject {
 public:
  explicit TAreaFollower(QMdiArea* area) : QObject(area), m_area(area) {
    setObjectName(kFollowerName);
    area->installEventFilter(this);
    m_room = area->maximumViewportSize();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_area && event->type() == QEvent::Resize) {
      const QSize room = m_area->maximumViewportSize();
      for (QMdiSubWindow* sub : m_area->subWindowList())
        if (sub->property(kFillsAreaProperty).toBool() && !sub->isMaximized() && !sub->isMinimized()) {
          if (sub->size() == m_room) sub->setGeometry(QRect(QPoint(0, 0), room));
          else sub->setProperty(kFillsAreaProperty, false);
        }
      m_room = room;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMdiArea* m_area;
  QSize m_room;
};

// A window that shows a viewer opens where the user left it last, else over the whole work area:
// three quarters of it leave the viewer's lower fields under the edge.
void FitViewerWindow(QWidget* window, const QString& tableName) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized()) return;
  // The room the area has without scroll bars: a window sized to the room they leave would keep
  // them there.
  const QSize room = sub->mdiArea()->maximumViewportSize();
  if (room.isEmpty() || !sub->mdiArea()->isVisible()) return;
  if (!sub->mdiArea()->findChild<QObject*>(kFollowerName, Qt::FindDirectChildrenOnly))
    new TAreaFollower(sub->mdiArea());
  QSize size = rememberedSize(tableName);
  sub->setProperty(kFillsAreaProperty, !size.isValid());
  if (!size.isValid()) size = room;
  size = size.expandedTo(sub->minimumSizeHint()).boundedTo(room);
  QPoint at = sub->pos();
  at.setX(std::max(0, std::min(at.x(), room.width() - size.width())));
  at.setY(std::max(0, std::min(at.y(), room.height() - size.height())));
  sub->setGeometry(QRect(at, size));
}

// Kept only when the user made it differ from the work area; a window left as large as the area
// follows the area next time.
void RememberViewerWindow(QWidget* window, const QString& tableName) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized() || !sub->isVisible()) return;
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  if (sub->size() == sub->mdiArea()->maximumViewportSize()) settings.remove(placementKey(tableName));
  else settings.setValue(placementKey(tableName), sub->size());
}

QToolButton* FlatButton(QWidget* parent, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  if (action) button->setDefaultAction(action);
  return button;
}

}  // namespace

QList<TfrmObjektRedigering*> TfrmObjektRedigering::OpenWindows() { return openWindows(); }

// ---- Opening ---------------------------------------------------------------------------------------

TfrmObjektRedigering* TfrmObjektRedigering::BrowseTable(TOXA_MetaController* controller,
                                                        const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  return OpenWindow(controller, args, nullptr);
}

TfrmObjektRedigering* TfrmObjektRedigering::OpenWindow(TOXA_MetaController* controller,
                                                       const std::shared_ptr<IOxaBrowseTableArguments>& args,
                                                       IOxaDBList* list) {
  DebugWindow().Print(QStringLiteral("BrowseTable"));
  OXA_ASSERT(args);
  auto wait = TOxaWaitManager::CreateWait();
  OXA_ASSERT(controller);
  OXA_ASSERT(controller->GetMetaData());
  OXA_ASSERT(controller->GetDBServices());
  std::shared_ptr<IOxaDBServices> services = args->GetDBServices();
  if (!services) services = TakeWindowConnection(*controller->GetDBServices());
  TOxaMetaData_Table* table = args->GetTable();
  OXA_ASSERT(table);
  // The window's session sees what the table's roles allow, in the table's schema.
  db::Session* session = MustGetDBSession(services.get());
  // A static list's rows are asked for before the schema is set and the roles are looked at: the
  // statement goes with the schema's path, and the server works on the rows meanwhile. Most often
  // the roles are on already; a switch of them changes the session's settings, and the open then
  // runs the statement anew with them, as it does when the schema is refused.
  const bool staticList = list && list->GetListKind() == 0;
  const QPair<int, int> listKey(table->TABELL_ID(), staticList ? list->GetListID() : 0);
  const QString guessed = staticList ? lastListStatements().value(listKey) : QString();
  if (!guessed.isEmpty()) db::openDataSetAhead(session, guessed, kResultReadBuffer, true, table->SKJEMA());
  // The question which roles the table needs goes to the window's session now, and the read of
  // its layouts to the main session (when that is another): their answers come while the window's
  // controls are made, which need neither.
  const std::shared_ptr<IOxaMetaDataConnection> roles = CreateMetaDataConnection(session);
  const std::shared_ptr<IOxaMetaDataConnection> model = controller->GetMetaData()->GetDatabaseConnection();
  std::unique_ptr<TOxaSettingsUntouched> openingAhead;
  if (model && model->GetSession() != session) {
    ReadRolesForMetaTableAhead(*roles, table);
    openingAhead = ReadWindowOpeningAhead(controller, table, kOxaApplicationInfoPlatformID);
  }
  auto* window = new TfrmObjektRedigering(nullptr, table, services);
  try {
    std::shared_ptr<TOxaWindowOpeningRead> opening = ReadWindowOpening(controller, table,
                                                                       kOxaApplicationInfoPlatformID);
    openingAhead.reset();
    std::shared_ptr<IOxaMetaData_FieldLayoutInfo> layoutRead;
    const QString listSQL = staticList ? StaticListOpeningSQL(controller, table, list, &layoutRead, opening.get())
                                       : QString();
    EnableRolesForMetaTable(*roles, table);
    if (staticList) {
      if (listSQL.isEmpty()) {
        lastListStatements().remove(listKey);
        db::cancelOpenAhead(session);
      } else if (listSQL != guessed) {
        if (lastListStatements().size() >= kListStatementsKept) lastListStatements().clear();
        lastListStatements().insert(listKey, listSQL);
        db::openDataSetAhead(session, listSQL, kResultReadBuffer, true, table->SKJEMA());
      }
    }
    if (!table->SKJEMA().isEmpty()) {
      auto oracle = std::dynamic_pointer_cast<IOxaOracleDBServices>(services);
      OXA_ASSERT(oracle);
      oracle->SetCurrentSchema(table->SKJEMA());
    }
    window->m_layoutReadAhead = std::move(layoutRead);
    window->m_openingRead = std::move(opening);
    window->InternalBrowseTable(controller, args);
  } catch (...) {
    window->close();
    throw;
  }
  // Later refreshes read what is stored then.
  window->m_openingRead.reset();
  ShowMDIChild(window);
  window->setProperty(kPlacementProperty, table->NAVN());
  if (window->m_viewer) FitViewerWindow(window, table->NAVN());
  return window;
}

TfrmObjektRedigering* TfrmObjektRedigering::BrowseList(TOXA_MetaController* controller, IOxaDBList* list) {
  OXA_ASSERT(controller);
  OXA_ASSERT(controller->GetMetaData());
  OXA_ASSERT(list);
  TOxaMetaData_Table* table = controller->GetMetaData()->FindTableByID(list->GetTableID());
  if (!table) throw Exception(QStringLiteral("Fant ikke tilhørende tabell"));
  auto args = std::make_shared<TOxaBrowseTableArguments>(table, nullptr);
  TfrmObjektRedigering* window = OpenWindow(controller, args, list);
  window->HoldPaint();
  try {
    window->InternalBrowseList(controller, list);
  } catch (...) {
    window->ReleaseHeldPaint();
    throw;
  }
  window->ReleaseHeldPaintWithFirstRows();
  return window;
}

TfrmObjektRedigering::TfrmObjektRedigering(QWidget* owner, TOxaMetaData_Table* table,
                                           std::shared_ptr<IOxaDBServices> services)
    : QWidget(owner) {
  OXA_ASSERT(services);
  OXA_ASSERT(table);
  setAttribute(Qt::WA_DeleteOnClose);
  BuildForm();
  m_dbServices = std::move(services);
  m_dbServices->AssignConnectionTo(OracleDataSet1);
  SetupTabImages(table);
  pnlViewer->setFixedHeight(0);
  m_browser = std::make_shared<TOxaObjectViewerBrowser>(this);
  // The result data set writes nothing itself: rows a viewer inserted or deleted are only taken
  // in or out, and so it must not commit what a viewer has pending on the session either.
  OracleDataSet1->setCommitOnPost(false);
  OracleDataSet1->setApplyRecordHandler(
      [this](db::DataSet& dataSet, db::ApplyAction action) { return ApplyResultRecord(dataSet, char(action)); });
  // A commit of the window's session is a viewer's save (or the window's own writing): the row the
  // user looks at shows what was saved.
  if (db::Session* session = OracleDataSet1->session())
    connect(session, &db::Session::transactionEnded, this, [this](bool committed) {
      if (committed) RefreshCurrentRowLater();
    });
  acEditSearchTreeLayouts->setEnabled(HasSearchTreeLayoutEditorOpener());
  SetupEditActionHandler();
  SetupDragAndDrop();
  grid1->setServerSortHandler([this](const QList<QPair<int, Qt::SortOrder>>& keys) {
    bool taken = false;
    RunCommand([&] { taken = SortResultOnServer(keys); });
    return taken;
  });
  UpdateGroupCommands();
  QFont font = Header1->font();
  font.setBold(true);
  font.setPointSize(12);
  Header1->setFont(font);
  openWindows().append(this);
}

TfrmObjektRedigering::~TfrmObjektRedigering() {
  DebugWindow().xBegin(QStringLiteral("TfrmObjektRedigering.Destroy"));
  openWindows().removeAll(this);
  ChangeNodeTimer->stop();
  // The session may commit while the window's parts go (its viewer's, say): no row is read then.
  if (OracleDataSet1 && OracleDataSet1->session())
    disconnect(OracleDataSet1->session(), &db::Session::transactionEnded, this, nullptr);
  if (m_viewer) m_viewer->SetBrowser(nullptr);
  // The data set goes before the session it runs on; a search still running is broken and waited
  // for by the data set itself.
  grid1->setDataSet(nullptr);
  delete OracleDataSet1;
  OracleDataSet1 = nullptr;
  m_viewer = nullptr;
  m_browser.reset();
  m_queryBuilder.reset();
  m_queryInspector.reset();
  m_fieldLayout.reset();
  m_fieldLayoutEditor.reset();
  m_list = nullptr;
  m_currentLayout.reset();
  m_disabler.reset();
  m_dbServices.reset();
  ReleaseGridExporterWhenUnused();
  DebugWindow().Print(QStringLiteral("Før inherited"));
  DebugWindow().xEnd(QStringLiteral("TfrmObjektRedigering.Destroy"));
}

void TfrmObjektRedigering::BuildForm() {
  setObjectName(QStringLiteral("frmObjektRedigering"));
  setWindowTitle(QStringLiteral("ObjektRedigering"));
  resize(719, 479);

  auto action = [this](const QString& name, const QString& caption, const QString& hint = {}) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) a->setToolTip(hint);
    addAction(a);
    return a;
  };
  acExecuteSearch = action(QStringLiteral("acExecuteSearch"), QStringLiteral("Utfør søk"));
  acExecuteSearch->setShortcut(QKeySequence(Qt::Key_F5));
  acClearSearchValues = action(QStringLiteral("acClearSearchValues"), QStringLiteral("Blank søk"));
  acTerminateQuery = action(QStringLiteral("acTerminateQuery"), QStringLiteral("Stopp"));
  acTerminateQuery->setEnabled(false);
  acDeleteLayout = action(QStringLiteral("acDeleteLayout"), QStringLiteral("Slette"));
  acSetAsDefault = action(QStringLiteral("acSetAsDefault"), QStringLiteral("Bruk som default"));
  acRefreshResultlayoutList = action(QStringLiteral("acRefreshResultlayoutList"), QString(),
                                     QStringLiteral("Oppfrisker listen over resultatoppsett"));
  acSetAsDefaultSearchTreeLayout = action(QStringLiteral("acSetAsDefaultSearchTreeLayout"),
                                          QStringLiteral("Bruk som default"),
                                          QStringLiteral(
                                              "Setter valgt (i komboboks) søkeoppsett som default/standard"));
  acRefreshSearchTreeLayoutList = action(QStringLiteral("acRefreshSearchTreeLayoutList"), QString(),
                                         QStringLiteral("Oppfrisker listen over søkeoppsett"));
  acEditSearchTreeLayouts = action(QStringLiteral("acEditSearchTreeLayouts"), QStringLiteral("Rediger søkeoppsett"));
  acAdjustColumnsWidth = action(QStringLiteral("acAdjustColumnsWidth"), QStringLiteral("Tilpass kolonnebredder"));
  acSaveSelectedAsHTML = action(QStringLiteral("acSaveSelectedAsHTML"), QStringLiteral("Lagre markerte som HTML"));
  acSaveAllAsHTML = action(QStringLiteral("acSaveAllAsHTML"), QStringLiteral("Lagre alle som HTML"));
  acSaveSelectedAsXLS = action(QStringLiteral("acSaveSelectedAsXLS"),
                               QStringLiteral("Lagre markerte som Excel regneark"));
  acSaveAllAsXLS = action(QStringLiteral("acSaveAllAsXLS"), QStringLiteral("Lagre alle som Excel regneark"));
  acExpandAllNodes = action(QStringLiteral("acExpandAllNodes"), QStringLiteral("Ekspander alle"));
  acCollapseAllNodes = action(QStringLiteral("acCollapseAllNodes"), QStringLiteral("Kollaps alle"));
  acVisningsmodus = action(QStringLiteral("acVisningsmodus"), QStringLiteral("Visningsmodus"),
                           QStringLiteral("Visningsmodus (tabell og objekt samtidig, eller på hver sin \"flik\")"));
  acVisningsmodus->setCheckable(true);
  acSwitchViews = action(QStringLiteral("acSwitchViews"), QString());
  acSwitchViews->setShortcut(QKeySequence(Qt::Key_F6));
  // Short cuts work anywhere in the window, also while the focus is in the grid or the form.
  for (QAction* a : actions()) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  QMenu* searchMenu = MainMenu1->addMenu(QStringLiteral("Søk"));
  searchMenu->addAction(acExecuteSearch);
  searchMenu->addSeparator();
  searchMenu->addAction(acAdjustColumnsWidth);
  QMenu* exportMenu = MainMenu1->addMenu(QStringLiteral("Eksportere resultat"));
  exportMenu->setObjectName(QStringLiteral("mnuEksportere"));
  exportMenu->addAction(acSaveSelectedAsHTML);
  exportMenu->addAction(acSaveAllAsHTML);
  exportMenu->addSeparator();
  exportMenu->addAction(acSaveSelectedAsXLS);
  exportMenu->addAction(acSaveAllAsXLS);
  QMenu* reportsMenu = MainMenu1->addMenu(QStringLiteral("Rapporter"));
  reportsMenu->setObjectName(QStringLiteral("mnuRapporter"));
  reportsMenu->menuAction()->setVisible(false);
  formLayout->setMenuBar(MainMenu1);

  PageControl2 = new QTabWidget(this);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  // The page controls draw no frame around their pages: the frame's style fills the whole page
  // area at every paint, in bands handed to other threads, which made the window's first paint
  // several times slower.
  PageControl2->setDocumentMode(true);
  formLayout->addWidget(PageControl2);
  tshTableView = new QWidget;
  tshTableView->setObjectName(QStringLiteral("tshTableView"));
  PageControl2->addTab(tshTableView, QStringLiteral("Søking"));
  auto* pageLayout = new QVBoxLayout(tshTableView);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);

  // Header: the table's name on a gradient, and the view buttons on the right. The name keeps its
  // whole text; in a narrow window the buttons wrap to further rows and the header grows.
  Panel5 = new QWidget(tshTableView);
  Panel5->setMinimumHeight(41);
  auto* headerLayout = new QHBoxLayout(Panel5);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(0);
  Header1 = new QLabel(Panel5);
  Header1->setObjectName(QStringLiteral("Header1"));
  Header1->setContentsMargins(8, 0, 8, 0);
  Header1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  headerLayout->addWidget(Header1, 1);
  Panel3 = new QWidget(Panel5);
  auto* buttonLayout = new TWrappingButtonLayout(Panel3);
  buttonLayout->setSpacing(2);
  buttonLayout->setContentsMargins(2, 2, 2, 2);
  btnVisningsModus = FlatButton(Panel3, acVisningsmodus);
  btnGroupMode = FlatButton(Panel3, nullptr);
  btnGroupMode->setText(QStringLiteral("Sortering/Gruppering"));
  btnGroupMode->setToolTip(QStringLiteral("Laster alle poster inn i minnet, og lar deg gruppere/sortere"));
  btnGroupMode->setCheckable(true);
  buttonLayout->addWidget(btnVisningsModus);
  buttonLayout->addWidget(btnGroupMode);
  buttonLayout->addWidget(FlatButton(Panel3, acExpandAllNodes));
  buttonLayout->addWidget(FlatButton(Panel3, acCollapseAllNodes));
  headerLayout->addWidget(Panel3);
  pageLayout->addWidget(Panel5);

  Splitter1 = new QSplitter(Qt::Horizontal, tshTableView);
  pageLayout->addWidget(Splitter1, 1);

  // Left side: the search form and the two kinds of layout.
  HeaderPanel1 = new QWidget;
  auto* leftLayout = new QVBoxLayout(HeaderPanel1);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  HeaderPanel1Caption = new QLabel(HeaderPanel1);
  leftLayout->addWidget(HeaderPanel1Caption);
  PageControl1 = new QTabWidget(HeaderPanel1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setDocumentMode(true);
  leftLayout->addWidget(PageControl1);
  PageControl1->addTab(new QWidget, QStringLiteral("Rad"));
  PageControl1->setTabVisible(0, false);

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(2, 2, 2, 2);
  auto* toolBar = new QWidget(searchPage);
  auto* toolLayout = new QHBoxLayout(toolBar);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  btnExecuteSearch = FlatButton(toolBar, acExecuteSearch);
  btnClearSearch = FlatButton(toolBar, acClearSearchValues);
  btnTerminateQuery = FlatButton(toolBar, acTerminateQuery);
  btnTerminateQuery->setObjectName(QStringLiteral("btnTerminateQuery"));
  toolLayout->addWidget(btnExecuteSearch);
  toolLayout->addWidget(btnClearSearch);
  auto* separator = new QFrame(toolBar);
  separator->setFrameShape(QFrame::VLine);
  toolLayout->addWidget(separator);
  toolLayout->addWidget(btnTerminateQuery);
  toolLayout->addStretch();
  searchLayout->addWidget(toolBar);
  dxInspector1 = new widgets::PropertyGrid(searchPage);
  dxInspector1->setObjectName(QStringLiteral("dxInspector1"));
  searchLayout->addWidget(dxInspector1, 1);
  PageControl1->addTab(searchPage, QStringLiteral("Søke"));

  auto* resultPage = new QWidget;
  auto* resultLayout = new QVBoxLayout(resultPage);
  resultLayout->setContentsMargins(2, 2, 2, 2);
  auto* layoutRow = new QHBoxLayout;
  layoutRow->addWidget(new QLabel(QStringLiteral("Oppsett"), resultPage));
  cboLayout = new QComboBox(resultPage);
  cboLayout->setObjectName(QStringLiteral("cboLayout"));
  layoutRow->addWidget(cboLayout, 1);
  QToolButton* refreshLayouts = FlatButton(resultPage, acRefreshResultlayoutList);
  refreshLayouts->setText(QStringLiteral("↻"));
  refreshLayouts->setToolTip(QStringLiteral("Oppfrisker listen over resultatsøkeoppsett"));
  layoutRow->addWidget(refreshLayouts);
  resultLayout->addLayout(layoutRow);
  auto* layoutButtons = new QHBoxLayout;
  auto* btnNew = new QPushButton(QStringLiteral("Nytt"), resultPage);
  btnNew->setVisible(false);
  connect(btnNew, &QPushButton::clicked, acClearSearchValues, &QAction::trigger);
  layoutButtons->addWidget(btnNew);
  btnSaveLayout = new QPushButton(QStringLiteral("Lagre"), resultPage);
  btnSaveLayout->setObjectName(QStringLiteral("btnSaveLayout"));
  layoutButtons->addWidget(btnSaveLayout);
  btnSaveLayoutAs = new QPushButton(QStringLiteral("Lagre som..."), resultPage);
  btnSaveLayoutAs->setObjectName(QStringLiteral("btnSaveLayoutAs"));
  layoutButtons->addWidget(btnSaveLayoutAs);
  layoutButtons->addWidget(FlatButton(resultPage, acDeleteLayout));
  layoutButtons->addWidget(FlatButton(resultPage, acSetAsDefault));
  resultLayout->addLayout(layoutButtons);
  chkUseOuterJoins = new QCheckBox(QStringLiteral("Vis alle"), resultPage);
  chkUseOuterJoins->setObjectName(QStringLiteral("chkUseOuterJoins"));
  chkUseOuterJoins->setChecked(true);
  chkUseOuterJoins->setToolTip(
      QStringLiteral("Tar med alle relevante rader i resultatet, også de som mangler verdier i relaterte tabeller"));
  resultLayout->addWidget(chkUseOuterJoins);
  resultLayout->addWidget(new QLabel(QStringLiteral("Sortering"), resultPage));
  cboSortering = new QComboBox(resultPage);
  cboSortering->setObjectName(QStringLiteral("cboSortering"));
  cboSortering->setToolTip(QStringLiteral("Hva man evt. ønsker søkeresultatet sortert på"));
  resultLayout->addWidget(cboSortering);
  treelistColumns = new QTreeWidget(resultPage);
  treelistColumns->setObjectName(QStringLiteral("treelistColumns"));
  treelistColumns->setHeaderLabels({QStringLiteral("Kolonne"), QStringLiteral("Vise"), QStringLiteral("Sortering")});
  resultLayout->addWidget(treelistColumns, 1);
  PageControl1->addTab(resultPage, QStringLiteral("Resultatoppsett"));

  auto* searchLayoutPage = new QWidget;
  auto* searchLayoutLayout = new QVBoxLayout(searchLayoutPage);
  searchLayoutLayout->setContentsMargins(2, 2, 2, 2);
  auto* searchLayoutRow = new QHBoxLayout;
  searchLayoutRow->addWidget(new QLabel(QStringLiteral("Oppsett"), searchLayoutPage));
  cboSearchLayout = new QComboBox(searchLayoutPage);
  cboSearchLayout->setObjectName(QStringLiteral("cboSearchLayout"));
  searchLayoutRow->addWidget(cboSearchLayout, 1);
  QToolButton* refreshSearchLayouts = FlatButton(searchLayoutPage, acRefreshSearchTreeLayoutList);
  refreshSearchLayouts->setText(QStringLiteral("↻"));
  searchLayoutRow->addWidget(refreshSearchLayouts);
  searchLayoutLayout->addLayout(searchLayoutRow);
  searchLayoutLayout->addWidget(FlatButton(searchLayoutPage, acSetAsDefaultSearchTreeLayout));
  searchLayoutLayout->addWidget(FlatButton(searchLayoutPage, acEditSearchTreeLayouts));
  searchLayoutLayout->addStretch();
  PageControl1->addTab(searchLayoutPage, QStringLiteral("Søkeoppsett"));
  PageControl1->setCurrentIndex(1);
  Splitter1->addWidget(HeaderPanel1);

  // Right side: the result grid over the viewer panel.
  pnlRightSide = new QWidget;
  auto* rightLayout = new QVBoxLayout(pnlRightSide);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  Splitter3 = new QSplitter(Qt::Vertical, pnlRightSide);
  rightLayout->addWidget(Splitter3);
  grid1 = new widgets::DataGrid(Splitter3);
  grid1->setObjectName(QStringLiteral("grid1"));
  grid1->setMultiSelect(true);
  grid1->setFooterFormat(QStringLiteral(" Antall: #"));
  Splitter3->addWidget(grid1);
  pnlViewer = new QWidget(Splitter3);
  pnlViewer->setObjectName(QStringLiteral("pnlViewer"));
  new QVBoxLayout(pnlViewer);
  pnlViewer->layout()->setContentsMargins(0, 0, 0, 0);
  // The viewer under the grid scrolls when its fields need more room than the grid leaves it.
  auto* viewerScroll = new TViewerScrollArea(pnlViewer);
  viewerScroll->setObjectName(QStringLiteral("scrViewer"));
  pnlViewer->layout()->addWidget(viewerScroll);
  Splitter3->addWidget(pnlViewer);
  scrViewerPage = new TViewerScrollArea(this);
  scrViewerPage->setObjectName(QStringLiteral("scrViewerPage"));
  scrViewerPage->hide();
  Splitter1->addWidget(pnlRightSide);
  pnlRightSide->installEventFilter(this);
  Splitter1->setSizes({209, 510});
  Splitter1->setStretchFactor(1, 1);

  OracleDataSet1 = new db::DataSet(this);
  OracleDataSet1->setObjectName(QStringLiteral("OracleDataSet1"));
  // A search reads, whatever routine its SQL (or a saved list's SQL within it) calls.
  OracleDataSet1->setStatementReadOnly(true);
  OracleDataSet1->setReadBuffer(kResultReadBuffer);
  grid1->setDataSet(OracleDataSet1);
  ChangeNodeTimer = new QTimer(this);
  ChangeNodeTimer->setObjectName(QStringLiteral("ChangeNodeTimer"));
  ChangeNodeTimer->setInterval(100);
  ChangeNodeTimer->setSingleShot(false);

  connect(acExecuteSearch, &QAction::triggered, this, [this] { RunCommand([this] { ExecuteSearch(); }); });
  connect(acClearSearchValues, &QAction::triggered, this, [this] { RunCommand([this] { ClearSearchValues(); }); });
  connect(acTerminateQuery, &QAction::triggered, this, [this] { RunCommand([this] { TerminateQuery(); }); });
  connect(acVisningsmodus, &QAction::triggered, this,
          [this](bool checked) { RunCommand([this, checked] { SetVisningsmodus(checked ? 1 : 0); }); });
  connect(acSwitchViews, &QAction::triggered, this, [this] {
    RunCommand([this] {
      if (PageControl2->currentWidget() == tshTableView) ActivateViewerPage();
      else SetActivePage(PageControl2->indexOf(tshTableView));
    });
  });
  connect(PageControl2, &QTabWidget::currentChanged, this, [this] { RunCommand([this] { PageChanged(); }); });
  connect(acSaveSelectedAsHTML, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(true, false); }); });
  connect(acSaveAllAsHTML, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(true, true); }); });
  connect(acSaveSelectedAsXLS, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(false, false); }); });
  connect(acSaveAllAsXLS, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(false, true); }); });
  connect(acAdjustColumnsWidth, &QAction::triggered, this, [this] { RunCommand([this] { AdjustColumnsWidth(); }); });
  connect(acExpandAllNodes, &QAction::triggered, grid1, &widgets::DataGrid::expandAll);
  connect(acCollapseAllNodes, &QAction::triggered, grid1, &widgets::DataGrid::collapseAll);
  connect(btnGroupMode, &QToolButton::toggled, this, [this](bool on) { RunCommand([this, on] { SetGroupMode(on); }); });
  connect(OracleDataSet1, &db::DataSet::currentChanged, this, [this] { m_pastEdge = 0; });
  // Told after the fetch that found it, never from inside the grid's own reading.
  connect(
      OracleDataSet1, &db::DataSet::resultIncomplete, this, [](const QString& message) { ShowMessage(message); },
      Qt::QueuedConnection);
  connect(grid1, &widgets::DataGrid::focusedRecordChanged, this, [this] {
    ChangeNodeTimer->stop();
    ChangeNodeTimer->start();
  });
  connect(grid1->view(), &QAbstractItemView::doubleClicked, this,
          [this] { RunCommand([this] { ShowFocusedObject(); }); });
  connect(ChangeNodeTimer, &QTimer::timeout, this, [this] { RunCommand([this] { ChangeNodeTimerTimer(); }); });

  connect(cboLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    RunCommand([this] {
      const int id = cboLayout->currentData().toInt();
      LoadLayout(id);
      DebugWindow().Print(QStringLiteral("cboLayoutChange, layoutID=") + QString::number(id));
    });
  });
  connect(btnSaveLayout, &QPushButton::clicked, this, [this] { RunCommand([this] { SaveLayout(); }); });
  connect(btnSaveLayoutAs, &QPushButton::clicked, this, [this] { RunCommand([this] { SaveLayoutAsAsked(); }); });
  connect(acDeleteLayout, &QAction::triggered, this, [this] { RunCommand([this] { DeleteLayout(); }); });
  connect(acSetAsDefault, &QAction::triggered, this, [this] { RunCommand([this] { SetLayoutAsDefault(); }); });
  connect(acRefreshResultlayoutList, &QAction::triggered, this,
          [this] { RunCommand([this] { RefreshLayoutList(true); }); });
  connect(treelistColumns, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    RunCommand([this, row, column] { ColumnTreeIncludeToggled(row, column); });
  });
  connect(cboSearchLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    RunCommand([this] { ApplySearchTreeLayout(cboSearchLayout->currentData().toInt()); });
  });
  connect(acSetAsDefaultSearchTreeLayout, &QAction::triggered, this,
          [this] { RunCommand([this] { SetSearchLayoutAsDefault(); }); });
  connect(acRefreshSearchTreeLayoutList, &QAction::triggered, this,
          [this] { RunCommand([this] { RefreshSearchLayoutList(true); }); });
  connect(acEditSearchTreeLayouts, &QAction::triggered, this,
          [this] { RunCommand([this] { EditSearchTreeLayouts(); }); });
  NameParts();
}

void TfrmObjektRedigering::NameParts() {
  // Every part answers to its name, for the shell's menus and for whoever looks it up.
  const std::pair<QObject*, const char*> parts[] = {{Panel5, "Panel5"},
                                                    {Panel3, "Panel3"},
                                                    {btnVisningsModus, "btnVisningsModus"},
                                                    {btnGroupMode, "btnGroupMode"},
                                                    {HeaderPanel1, "HeaderPanel1"},
                                                    {HeaderPanel1Caption, "HeaderPanel1Caption"},
                                                    {Splitter1, "Splitter1"},
                                                    {btnExecuteSearch, "btnExecuteSearch"},
                                                    {btnClearSearch, "btnClearSearch"},
                                                    {dxInspector1, "dxInspector1"},
                                                    {cboLayout, "cboLayout"},
                                                    {btnSaveLayout, "btnSaveLayout"},
                                                    {btnSaveLayoutAs, "btnSaveLayoutAs"},
                                                    {chkUseOuterJoins, "chkUseOuterJoins"},
                                                    {cboSortering, "cboSortering"},
                                                    {treelistColumns, "treelistColumns"},
                                                    {cboSearchLayout, "cboSearchLayout"},
                                                    {pnlRightSide, "pnlRightSide"},
                                                    {Splitter3, "Splitter3"},
                                                    {grid1, "grid1"},
                                                    {pnlViewer, "pnlViewer"},
                                                    {ChangeNodeTimer, "ChangeNodeTimer"},
                                                    {MainMenu1, "MainMenu1"}};
  for (const auto& [part, name] : parts)
    if (part && part->objectName().isEmpty()) part->setObjectName(QString::fromLatin1(name));
}

void TfrmObjektRedigering::SetupTabImages(TOxaMetaData_Table* table) {
  std::shared_ptr<IOxaGraphicSymbolProvider> provider = GetGraphicSymbolProvider();
  if (!provider) return;
  m_tabImages = provider->FindImageList(QStringLiteral("16x16"), false);
  if (!m_tabImages || !m_tabImages->GetImageList()) return;
  auto indexOf = [this, &provider](const QString& name) {
    std::shared_ptr<IOXAGraphicSymbol> symbol = provider->FindSymbol(name, false);
    return symbol ? m_tabImages->FindImageIndex(symbol.get(), false) : -1;
  };
  const int searchImage = indexOf(QStringLiteral("Metabasen#Soek"));
  if (searchImage >= 0) PageControl2->setTabIcon(0, m_tabImages->GetImageList()->Icon(searchImage));
  m_viewerTabImage = indexOf(QStringLiteral("ObjectType:") + table->GetFullName());
}

bool TfrmObjektRedigering::AskViewer(bool activating) {
  auto* activation = dynamic_cast<IOxaObjectViewerActivation*>(m_viewer);
  if (!activation) return true;
  bool allow = true;
  if (activating) activation->ViewerActivating(allow);
  else activation->ViewerDeactivating(allow);
  return allow;
}

void TfrmObjektRedigering::SetActivePage(int index) {
  m_revertingPage = true;
  PageControl2->setCurrentIndex(index);
  m_revertingPage = false;
  m_previousPage = PageControl2->currentIndex();
  PageChanged();
}

void TfrmObjektRedigering::PageChanged() {
  const int current = PageControl2->currentIndex();
  const int previous = m_previousPage;
  if (!m_revertingPage && !m_changingDisplayMode && m_viewer && current != previous) {
    DebugWindow().Warning(
        QStringLiteral("TODO: Må oppdatere TfrmObjektRedigering.PageControl2Changing nå som vi kan ha 3 fliker!"));
    // Leaving the search page shows the viewer; leaving any other page leaves it.
    bool allow = false;
    const bool fromSearch = PageControl2->widget(previous) == tshTableView;
    try {
      allow = AskViewer(fromSearch);
      // A search's rows come without a click on one: the viewer's page shows the marked row's
      // object, not an empty form or the object of a result no longer there.
      if (allow && fromSearch && !m_viewerFollowsResult && m_keyField && OracleDataSet1->active() &&
          !OracleDataSet1->isEmpty() && !IsSearching())
        ShowFocusedRowInViewer();
    } catch (const std::exception& error) {
      HandleException(error);
      allow = false;
    }
    if (!allow) {
      m_revertingPage = true;
      PageControl2->setCurrentIndex(previous);
      m_revertingPage = false;
      return;
    }
  }
  if (m_revertingPage) return;
  m_previousPage = current;
  if (!m_infoPage || PageControl2->currentWidget() != m_infoPage) return;
  OXA_ASSERT(m_dbServices);
  OXA_ASSERT(m_metaController);
  // The page is read on the first visit only; later visits show the same frame.
  if (!m_infoPage->findChild<TfraApplicationInfo*>()) {
    auto* frame = new TfraApplicationInfo(m_infoPage);
    m_infoPage->layout()->addWidget(frame);
    frame->SetSource(m_dbServices, GetTable(), m_metaController->ApplicationID, kOxaApplicationInfoPlatformID);
    frame->ShowInfo();
  }
}

void TfrmObjektRedigering::RunCommand(const std::function<void()>& command) { RunHandled(command); }

void TfrmObjektRedigering::SetHeaderColour(const QColor& colour) {
  // Painted from the palette: a style sheet would give the label a style of its own, made anew
  // for every window and again when a list window turns it green.
  QLinearGradient gradient(0, 0, 1, 0);
  gradient.setCoordinateMode(QGradient::ObjectMode);
  gradient.setColorAt(0, colour);
  gradient.setColorAt(1, colour.lighter(190));
  QPalette palette = Header1->palette();
  palette.setBrush(QPalette::Window, gradient);
  palette.setColor(QPalette::WindowText, Qt::white);
  Header1->setPalette(palette);
  Header1->setAutoFillBackground(true);
}

void TfrmObjektRedigering::InternalBrowseTable(TOXA_MetaController* controller,
                                               const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  OXA_ASSERT(controller);
  OXA_ASSERT(args);
  m_list = nullptr;
  DebugWindow().xBegin(QStringLiteral("InternalBrowseTable"));
  args->SetBrowser(m_browser);
  m_metaController = controller;
  TOxaMetaData_Table* table = args->GetTable();
  OXA_ASSERT(table);
  m_tableID = table->TABELL_ID();
  setWindowTitle(table->DISPLAY_NAVN());
  Header1->setText(table->DISPLAY_NAVN());
  HeaderPanel1Caption->setText(table->DISPLAY_NAVN());
  SetHeaderColour(QColor(0, 0, 255));
  SetupQuery(table);
  SetupOperationsMenu();
  SetupReportsMenu();

  if (controller->GUIController) {
    if (IOXAObjectViewer* viewer = controller->GUIController->CreateViewer(table,
                                                                           TObjectViewerState::vsViewingNothing)) {
      m_viewer = viewer;
      m_viewer->SetBrowser(m_browser);
      QWidget* control = m_viewer->GetControl();
      OXA_ASSERT(control);
      m_viewerControl = control;
      m_viewerHeight = control->height();
      DockViewerInPage();
      SetActivePage(PageControl2->indexOf(tshTableView));
    }
  }

  // Asked of the model's session: the window's own may be busy with its first result already.
  if (m_openingRead
          ? m_openingRead->hasInfo
          : HasInfo(controller->GetDBServices(), m_tableID, controller->ApplicationID, kOxaApplicationInfoPlatformID)) {
    m_infoPage = new QWidget;
    m_infoPage->setObjectName(QStringLiteral("InfoPage"));
    auto* infoLayout = new QVBoxLayout(m_infoPage);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    const int index = PageControl2->addTab(m_infoPage, QStringLiteral("Info"));
    if (m_tabImages && m_tabImages->GetImageList())
      if (auto provider = GetGraphicSymbolProvider())
        if (auto symbol = provider->FindSymbol(QStringLiteral("Metabasen#Info"), false)) {
          const int image = m_tabImages->FindImageIndex(symbol.get(), false);
          if (image >= 0) PageControl2->setTabIcon(index, m_tabImages->GetImageList()->Icon(image));
        }
  }
  DebugWindow().xEnd(QStringLiteral("InternalBrowseTable"));
}

void TfrmObjektRedigering::SetupQuery(TOxaMetaData_Table* table) {
  OXA_ASSERT(m_metaController && m_metaController->GetMetaData());
  auto builder = CreateQueryBuilder(m_metaController->GetMetaData());
  builder->SetIncludeRowID(true);
  m_queryBuilder = builder;
  auto inspector = std::make_shared<TOxaQueryInspector>(m_dbServices);
  inspector->SetInspector(dxInspector1);
  m_queryInspector = inspector;
  m_fieldLayout = CreateFieldLayout(m_metaController->GetMetaData());
  m_queryBuilder->SetFieldLayout(m_fieldLayout);
  m_queryBuilder->SetRootTable(table);
  m_fieldLayoutEditor = std::make_shared<TOxaFieldLayoutEditor_DxTreeList>(treelistColumns, 2, 1, 0);
  m_fieldLayout->SetRootNode(m_queryBuilder->GetRootNode());
  m_fieldLayoutEditor->SetRootTableNode(m_fieldLayout->GetRootNode());
  m_fieldLayoutEditor->LoadFromLayout(m_fieldLayout.get());
  // Until a stored search layout is chosen, the form offers the table's default fields.
  FillSortingCombo(cboSortering, table);
  cboSortering->setCurrentIndex(1);
  RefreshLayoutList(true);
  RefreshSearchLayoutList(false);
  ApplySearchTreeLayout(cboSearchLayout->currentIndex() < 0 ? 0 : cboSearchLayout->currentData().toInt());
  if (TOxaImageListImages* images = m_metaController->GetSmallTableImages())
    if (table->ImageIndex() >= 0 && table->ImageIndex() < images->Count())
      setWindowIcon(images->Icon(table->ImageIndex()));
}

// Value cells are grey; those with a list to pick from pale yellow, so the user sees where a list
// opens.
void TfrmObjektRedigering::PaintSearchFormValueCells() {
  for (widgets::PropertyGridRow* row : dxInspector1->rows()) {
    QColor colour(0xDD, 0xDD, 0xDD);
    if (OXA_InspectorRowHasNodeField(row))
      if (auto nodeField = OXA_GetInspectorRowNodeField(row))
        if (nodeField->GetField() && nodeField->GetField()->GetPopupType() != 0) colour = QColor(0xF0, 0xF0, 0xDC);
    row->item()->setBackground(1, colour);
  }
}

TOxaMetaData_Table* TfrmObjektRedigering::GetTable() const {
  OXA_ASSERT(m_metaController && m_metaController->GetMetaData());
  OXA_ASSERT(m_tableID != 0);
  TOxaMetaData_Table* table = m_metaController->GetMetaData()->FindTableByID(m_tableID);
  OXA_ASSERT(table);
  return table;
}

// ---- The viewer -------------------------------------------------------------------------------------

// The viewer's page comes right after the search page, before "Info", whichever mode it left.
void TfrmObjektRedigering::DockViewerInPage() {
  OXA_ASSERT(m_viewerControl);
  static_cast<TViewerScrollArea*>(scrViewerPage)->Hold(m_viewerControl);
  m_viewerControl->show();
  PageControl2->insertTab(1, scrViewerPage, QString());
  NameViewerTab();
}

void TfrmObjektRedigering::NameViewerTab() {
  OXA_ASSERT(PageControl2->count() > 1);
  PageControl2->setTabText(1, GetTable()->OBJEKTVISER_FLAPP_TITTEL());
  if (m_viewerTabImage != -1 && m_tabImages && m_tabImages->GetImageList())
    PageControl2->setTabIcon(1, m_tabImages->GetImageList()->Icon(m_viewerTabImage));
}

void TfrmObjektRedigering::ActivateViewerPage() {
  if (m_viewer && m_displayMode == 0 && PageControl2->count() > 1) SetActivePage(1);
}

void TfrmObjektRedigering::SetVisningsmodus(int mode) {
  if (mode == m_displayMode) return;
  m_changingDisplayMode = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_changingDisplayMode};
  OXA_ASSERT(mode == 0 || mode == 1);
  if (mode == 1 && PageControl2->currentWidget() == tshTableView && !AskViewer(true)) {
    acVisningsmodus->setChecked(m_displayMode == 1);
    RaiseAbort();
  }
  m_displayMode = quint8(mode);
  if (!m_viewer) return;
  QWidget* control = m_viewer->GetControl();
  if (!control)
    RaiseInternalError(QStringLiteral("Objektvieweren for dette objektet returnerer nil på GetControl."),
                       QStringLiteral("TfrmObjektRedigering.SetVisningsmodus"));
  auto* scroll = static_cast<TViewerScrollArea*>(pnlViewer->findChild<QScrollArea*>(QStringLiteral("scrViewer")));
  OXA_ASSERT(scroll);
  if (mode == 0) {
    scroll->Release(control);
    DockViewerInPage();
    pnlViewer->setFixedHeight(0);
  } else {
    const int index = PageControl2->indexOf(scrViewerPage);
    if (index >= 0) PageControl2->removeTab(index);
    static_cast<TViewerScrollArea*>(scrViewerPage)->Release(control);
    FitViewerPanel();
    scroll->Hold(control);
    control->show();
  }
}

// The viewer under the grid gets its own height (what its fields need) while the window has room
// for it; the grid keeps a third of the side, so that the user still sees the rows around the
// focused one, and the viewer scrolls to what does not fit. Measured again whenever the window's
// size changes, or a window opened small and then enlarged keeps its viewer squeezed.
void TfrmObjektRedigering::FitViewerPanel() {
  if (m_displayMode != 1 || !m_viewerControl) return;
  int height = std::max({m_viewerHeight, m_viewerControl->minimumSizeHint().height(),
                         m_viewerControl->sizeHint().height()}) +
               32;
  const int room = pnlRightSide->height() - std::max(50, pnlRightSide->height() / 3);
  if (height >= room) height = room;
  pnlViewer->setFixedHeight(std::max(height, 50));
}

// ---- Moving and sizing --------------------------------------------------------------------------------

// The moves and resizes of the window, or of its frame in the MDI area, make the runs of sizing.
bool TfrmObjektRedigering::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange: {
      // In an MDI area the user moves the sub-window's frame, not this widget.
      if (m_watchedFrame) m_watchedFrame->removeEventFilter(this);
      m_watchedFrame = qobject_cast<QMdiSubWindow*>(parentWidget());
      if (m_watchedFrame) m_watchedFrame->installEventFilter(this);
      break;
    }
    case QEvent::Move:
    case QEvent::Resize:
      if (isWindow() && isVisible()) m_sizeMove.Seen();
      break;
    default: break;
  }
  return QWidget::event(event);
}

bool TfrmObjektRedigering::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlRightSide && event->type() == QEvent::Resize) FitViewerPanel();
  if (watched == m_watchedFrame && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      m_watchedFrame->isVisible())
    m_sizeMove.Seen();
  return QWidget::eventFilter(watched, event);
}

// ---- Closing ----------------------------------------------------------------------------------------

void TfrmObjektRedigering::closeEvent(QCloseEvent* event) {
  DebugWindow().xBegin(QStringLiteral("Objektredigering.FormCloseQuery"));
  TCloseAction action = TCloseAction::caFree;
  if (m_viewer) m_viewer->ParentWindowClosing(action);
  DebugWindow().xEnd(QStringLiteral("Objektredigering.FormCloseQuery"));
  if (action != TCloseAction::caFree) {
    event->ignore();
    return;
  }
  // A running search is stopped before the window goes. The window stays, hidden, until the
  // worker has reported.
  if (OracleDataSet1 && OracleDataSet1->isOpeningInBackground()) {
    m_closingAfterSearch = true;
    setAttribute(Qt::WA_DeleteOnClose, false);
    StopSearchUntilItEnds();
  }
  openWindows().removeAll(this);
  if (m_viewer && property(kPlacementProperty).isValid())
    RememberViewerWindow(this, property(kPlacementProperty).toString());
  if (m_viewer) m_viewer->SetBrowser(nullptr);
  m_viewer = nullptr;
  m_list = nullptr;
  event->accept();
}

// ---- Searching --------------------------------------------------------------------------------------

QString TfrmObjektRedigering::AddFirstRowsHint(const QString& sql) {
  if (sql.left(6).toLower() != QStringLiteral("select")) return sql;
  return sql.left(6) + QStringLiteral(" /*+FIRST_ROWS(25)*/ ") + sql.mid(6);
}

QString TfrmObjektRedigering::KeyListText(const QStringList& keys, TOxaMetaData_Field* keyField) {
  // Keys come from drops and the clipboard too, so with the key field they are written as values
  // of its type (a checked number, or a quoted text), never as SQL text.
  QStringList reversed;
  for (auto it = keys.crbegin(); it != keys.crend(); ++it)
    reversed << (keyField ? OxaSQLValueForField(keyField, *it) : *it);
  return QLatin1Char('(') + reversed.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TfrmObjektRedigering::CheckNoSearchRunning() {
  OXA_ASSERT(OracleDataSet1);
  OXA_ASSERT(OracleDataSet1->session());
  if (IsSessionBusy(OracleDataSet1->session()))
    throw Exception(QStringLiteral("Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk."));
}

void TfrmObjektRedigering::SetGroupMode(bool on) {
  if (btnGroupMode->isChecked() != on) {
    const QSignalBlocker block(btnGroupMode);
    btnGroupMode->setChecked(on);
  }
  grid1->setGroupPanelVisible(on);
  if (!on)
    for (int column : grid1->groupColumns()) grid1->ungroupColumn(column);
  grid1->setLoadAllRecords(on);
  UpdateGroupCommands();
}

// What every search does first: no key field, no grouping, the column tree into the layout.
void TfrmObjektRedigering::PrepareSearch() {
  m_keyField = nullptr;
  SetGroupMode(false);
  StoreLayoutFromEditor(m_currentLayout.get());
}

void TfrmObjektRedigering::ExecuteSearch() {
  CheckNoSearchRunning();
  if (m_list) {
    if (m_list->GetListKind() == 0) {
      SearchInSubquery(kStaticListSQL + QString::number(m_list->GetListID()), true);
      return;
    }
    if (m_list->GetListKind() == 1) {
      SearchSQLList(m_list, true);
      return;
    }
  }
  auto wait = TOxaWaitManager::CreateWait();
  PrepareSearch();
  OXA_ASSERT(m_queryBuilder);
  m_queryBuilder->SetUseOuterJoins(chkUseOuterJoins->isChecked());
  m_queryInspector->WriteToQuery(m_queryBuilder.get());
  m_queryBuilder->SetPreparationLevel(2);
  ApplySorting(cboSortering, m_queryBuilder.get());
  const QString sql = AddFirstRowsHint(m_queryBuilder->GetSQL());
  DebugWindow().Print(QStringLiteral("SQL:"));
  DebugWindow().Print(sql);
  DebugWindow().Print(QStringLiteral("XML:"));
  DebugWindow().Print(m_queryBuilder->SaveToXML());
  StartSearch(sql, false);
}

void TfrmObjektRedigering::StartSearch(const QString& sql, bool showFirst, bool reordering) {
  m_disabler = CreateControlDisabler(this, btnTerminateQuery);
  m_showFirst = showFirst;
  acTerminateQuery->setEnabled(true);
  m_lastSQL = sql;
  if (!reordering) {
    m_unorderedSQL = sql;
    // The same rows ordered again still hold the object the viewer shows.
    m_viewerFollowsResult = false;
  }
  m_pastEdge = 0;
  try {
    OracleDataSet1->close();
    QPointer<TfrmObjektRedigering> self(this);
    OracleDataSet1->setSql(sql);
    // The completion reaches the window only while it lives; a window closed during its search
    // goes once the worker has let go of the session.
    OracleDataSet1->openInBackground([self](db::DataSet&, const db::BackgroundOpenResult& result) {
      if (!self) return;
      if (self->m_closingAfterSearch) {
        self->deleteLater();
        return;
      }
      // A stopped search is reported like any other failed one.
      ReportBackgroundOpenFailure(result);
      RunHandled([&] { self->SearchFinished(!result.failed); });
    });
  } catch (...) {
    // The search never started: the form is usable again and the error is shown by the caller.
    EndSearching();
    throw;
  }
}

bool TfrmObjektRedigering::SortResultOnServer(const QList<QPair<int, Qt::SortOrder>>& keys) {
  if (m_unorderedSQL.isEmpty() || !OracleDataSet1->active() || IsSearching()) return false;
  CheckNoSearchRunning();
  // The result's own statement ordered by the columns' places in it, so that every column the
  // grid shows can order it, whichever table it comes from.
  QStringList orderBy;
  for (const auto& [column, order] : keys) {
    const db::Field* field = OracleDataSet1->findField(grid1->columnFieldName(column));
    const int place = field ? OracleDataSet1->resultColumnOfField(field->index()) : -1;
    if (place < 0) return false;
    orderBy << QString::number(place + 1) + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString());
  }
  if (orderBy.isEmpty()) return false;
  auto wait = TOxaWaitManager::CreateWait();
  m_keyField = nullptr;
  const QString sql = AddFirstRowsHint(QStringLiteral("select * from (") + m_unorderedSQL +
                                       QStringLiteral("\n) oxa_resultat order by ") +
                                       orderBy.join(QStringLiteral(", ")));
  DebugWindow().Print(QStringLiteral("SQL:"));
  DebugWindow().Print(sql);
  StartSearch(sql, false, true);
  return true;
}

void TfrmObjektRedigering::HoldPaint() {
  QWidget* frame = parentWidget() ? parentWidget() : this;
  frame->setUpdatesEnabled(false);
  m_paintHeldOn = frame;
}

void TfrmObjektRedigering::ReleaseHeldPaintWithFirstRows() {
  // The end of the search lets it go; rows that are slow to come are not waited for.
  if (IsSearching()) QTimer::singleShot(kFirstRowsWaitMs, this, &TfrmObjektRedigering::ReleaseHeldPaint);
  else ReleaseHeldPaint();
}

void TfrmObjektRedigering::ReleaseHeldPaint() {
  if (QWidget* frame = m_paintHeldOn.data()) frame->setUpdatesEnabled(true);
  m_paintHeldOn = nullptr;
}

void TfrmObjektRedigering::EndSearching() {
  ReleaseHeldPaint();
  if (m_disabler) {
    m_disabler->EnableControls();
    m_disabler.reset();
  }
  acTerminateQuery->setEnabled(false);
}

void TfrmObjektRedigering::SearchInSubquery(const QString& subquerySQL, bool useSearchForm) {
  CheckNoSearchRunning();
  auto wait = TOxaWaitManager::CreateWait();
  m_keyField = nullptr;
  SetGroupMode(false);
  m_queryBuilder->SetUseOuterJoins(chkUseOuterJoins->isChecked());
  if (useSearchForm) {
    m_queryBuilder->SetPreparationLevel(0);
    m_queryInspector->WriteToQuery(m_queryBuilder.get());
  }
  StoreLayoutFromEditor(m_currentLayout.get());
  ApplySorting(cboSortering, m_queryBuilder.get());
  m_queryBuilder->SetPreparationLevel(1);
  IOxaTableNodePtr root = m_queryBuilder->GetRootNode();
  TOxaMetaData_Field* key = root->GetTable()->MustGetSinglePrimaryKeyField(
      QStringLiteral("TfrmObjektRedigering.SearchInSubquery"));
  m_queryBuilder->GetConstraints()->Add(CreateInSubQueryConstraint(root, subquerySQL, key, true));
  const QString sql = m_queryBuilder->GetSQL();
  DebugWindow().Print(QStringLiteral("SQL:"));
  DebugWindow().Print(sql);
  StartSearch(sql, false);
}

// As SetupQuery, LoadLayout and SearchInSubquery make it, without the window's controls: the
// table's default result layout (or its first), "Vis alle" on, the layout's sorting (else the
// primary key's). Whatever the window would have to tell the user about is left to it.
QString TfrmObjektRedigering::StaticListOpeningSQL(TOXA_MetaController* controller, TOxaMetaData_Table* table,
                                                   IOxaDBList* list,
                                                   std::shared_ptr<IOxaMetaData_FieldLayoutInfo>* layoutRead,
                                                   const TOxaWindowOpeningRead* opening) {
  OXA_ASSERT(controller && controller->GetMetaData() && table && list);
  try {
    auto builder = CreateQueryBuilder(controller->GetMetaData());
    builder->SetIncludeRowID(true);
    auto layout = CreateFieldLayout(controller->GetMetaData());
    builder->SetFieldLayout(layout);
    builder->SetRootTable(table);
    layout->SetRootNode(builder->GetRootNode());
    std::shared_ptr<IOxaMetaData_FieldLayoutManager> layouts = controller->GetFieldLayoutManager();
    // The table's default layout is one of its layouts when it is stored for the table; only
    // without it is the list of them needed.
    std::shared_ptr<IOxaMetaData_FieldLayoutInfo> info;
    if (opening) {
      if (table->DEFAULT_FELT_OPPSETT_ID() != 0) info = opening->FindLayout(table->DEFAULT_FELT_OPPSETT_ID());
      if (!info && !opening->layouts.isEmpty()) info = opening->layouts.first();
    } else if (table->DEFAULT_FELT_OPPSETT_ID() != 0) {
      layouts->LoadLayoutInfo(table->DEFAULT_FELT_OPPSETT_ID(), info);
      if (info && info->GetTableID() != table->TABELL_ID()) info.reset();
    }
    if (!info && !opening) {
      QStringList names;
      QList<int> ids;
      layouts->ListLayouts(table->TABELL_ID(), names, ids);
      if (!ids.isEmpty()) layouts->LoadLayoutInfo(ids.first(), info);
    }
    int sortingKind = 1;
    QString sorting;
    if (layoutRead) *layoutRead = info;
    if (info) {
      if (info->GetContent().trimmed().isEmpty()) return {};
      layout->LoadFromXML(info->GetContent());
      layout->SetShowAll(info->GetShowAll());
      layout->SetSorting(info->GetSorting());
      sortingKind = layout->GetSortingKind();
      sorting = layout->GetSorting();
    }
    builder->SetUseOuterJoins(true);
    builder->SetOrderByMode(sortingKind);
    if (sortingKind == 2) {
      // The sorting names a field by its caption, as the sorting list shows it.
      TOxaMetaData_Field* field = nullptr;
      for (int i = 0; i < table->FieldCount() && !field; ++i)
        if (!table->GetField(i)->IsIgnored() && table->GetField(i)->GetDisplayName() == sorting)
          field = table->GetField(i);
      if (!field) return {};
      builder->SetOrderByField(field->NAVN());
    }
    builder->SetPreparationLevel(1);
    IOxaTableNodePtr root = builder->GetRootNode();
    TOxaMetaData_Field* key = root->GetTable()->GetSinglePrimaryKeyField();
    if (!key) return {};
    builder->GetConstraints()->Add(
        CreateInSubQueryConstraint(root, kStaticListSQL + QString::number(list->GetListID()), key, true));
    return builder->GetSQL();
  } catch (const std::exception&) {
    // The window meets the same trouble and tells it.
    return {};
  }
}

void TfrmObjektRedigering::SearchSQLList(IOxaDBList* list, bool useSearchForm) {
  OXA_ASSERT(list);
  OXA_ASSERT(list->GetListKind() == 1);
  SearchInSubquery(list->GetQueryText(), useSearchForm);
}

void TfrmObjektRedigering::SearchByKeys(const QStringList& keys, bool showFirst) {
  CheckNoSearchRunning();
  auto wait = TOxaWaitManager::CreateWait();
  PrepareSearch();
  IOxaTableNodePtr root = m_queryBuilder->GetRootNode();
  std::shared_ptr<IOxaQueryConstraint> constraint;
  if (!keys.isEmpty()) {
    TOxaMetaData_Field* key = root->GetTable()->GetSinglePrimaryKeyField();
    OXA_ASSERT(key);
    constraint = CreateInSubQueryConstraint(root, KeyListText(keys, key), key);
  }
  m_queryBuilder->SetUseOuterJoins(chkUseOuterJoins->isChecked());
  ApplySorting(cboSortering, m_queryBuilder.get());
  m_queryInspector->WriteToQuery(m_queryBuilder.get());
  m_queryBuilder->GetConstraints()->Add(constraint);
  const QString sql = m_queryBuilder->GetSQL();
  DebugWindow().Print(QStringLiteral("SQL:"));
  DebugWindow().Print(sql);
  StartSearch(sql, showFirst);
}

void TfrmObjektRedigering::InternalBrowseList(TOXA_MetaController* controller, IOxaDBList* list) {
  OXA_ASSERT(controller);
  OXA_ASSERT(m_queryBuilder);
  OXA_ASSERT(m_queryInspector);
  OXA_ASSERT(list);
  m_list = list;
  SetHeaderColour(QColor(0, 0x80, 0));
  if (!list->GetName().isEmpty()) {
    Header1->setText(list->GetName());
    setWindowTitle(list->GetName());
  }
  switch (list->GetListKind()) {
    case 0: SearchInSubquery(kStaticListSQL + QString::number(list->GetListID()), false); break;
    case 1: SearchSQLList(list, false); break;
    case 2:
      if (list->GetQueryText().trimmed().isEmpty())
        throw Exception(QStringLiteral("Lista skulle vært definert via en XML query, men var tom."));
      m_queryBuilder->LoadFromXML(list->GetQueryText());
      m_queryInspector->ReadFromQuery(m_queryBuilder.get());
      ExecuteSearch();
      break;
    default: OXA_ASSERT(false);
  }
}

void TfrmObjektRedigering::SearchFinished(bool succeeded) {
  OXA_ASSERT(m_disabler);
  if (succeeded) {
    try {
      std::shared_ptr<IOxaMetaData_FieldsInLayout> fields = m_queryBuilder->GetLayoutFields();
      FindKeyField(fields.get(), OracleDataSet1);
      if (fields && fields->Count() > 0)
        CreateColumnsForLayout(grid1, fields.get(), m_metaController->GetMetaData().get(), {});
      else {
        grid1->createDefaultColumns();
        ApplyFieldCaptionsAndWidths(grid1, GetTable());
      }
    } catch (...) {
      // Columns that cannot be made leave the form usable; the error is shown by the caller.
      EndSearching();
      throw;
    }
  }
  EndSearching();
  if (succeeded && m_showFirst && OracleDataSet1->recordCount() > 0) {
    OracleDataSet1->first();
    const QList<int> shown = grid1->recordsInViewOrder(false);
    grid1->setFocusedRecord(shown.isEmpty() ? 0 : shown.first());
    DebugWindow().Disable();
    try {
      ShowFocusedObject();
    } catch (...) {
      DebugWindow().Enable();
      throw;
    }
    DebugWindow().Enable();
  }
}

bool TfrmObjektRedigering::FindKeyField(IOxaMetaData_FieldsInLayout* fields, db::DataSet* dataSet) {
  OXA_ASSERT(dataSet);
  OXA_ASSERT(!m_keyField);
  OXA_ASSERT(m_queryBuilder && m_queryBuilder->GetRootNode() && m_queryBuilder->GetRootNode()->GetTable());
  IOxaTableNodePtr root = m_queryBuilder->GetRootNode();
  if (TOxaMetaData_Field* key = root->GetTable()->GetSinglePrimaryKeyField()) {
    if (fields && fields->Count() > 0) {
      const int position = fields->IndexOf(root.get(), key);
      if (position >= 0) {
        OXA_ASSERT(position < dataSet->fieldCount());
        m_keyField = dataSet->field(position);
      }
    } else {
      // Without a layout the statement selects the root table's own columns by name.
      m_keyField = dataSet->findField(key->NAVN());
    }
  }
  if (m_keyField) {
    // The rows are the root table's, known by its key wherever the row's columns come from: a row
    // is read again by it, whatever table the statement (or its ordering by a header) names first.
    dataSet->setUpdatingTable(root->GetTable()->GetFullName());
    dataSet->setKeyFields(m_keyField->fieldName());
  }
  SetSummaryField(m_keyField);
  return m_keyField != nullptr;
}

void TfrmObjektRedigering::RefreshCurrentRowLater(const QString& key) {
  if (!OracleDataSet1) return;  // the window is going
  if (m_rowRefreshPending) {
    // Asked for two objects before the read: the row current then is read, whichever it is.
    if (key != m_rowRefreshKey) m_rowRefreshKey.clear();
    return;
  }
  m_rowRefreshPending = true;
  m_rowRefreshKey = key;
  // Read once the viewer's command is done: a commit is told from inside its save, before the
  // viewer has shown what it saved.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_rowRefreshPending = false;
        const QString rowKey = std::exchange(m_rowRefreshKey, {});
        RunCommand([this, &rowKey] { RefreshCurrentRow(rowKey); });
      },
      Qt::QueuedConnection);
}

void TfrmObjektRedigering::RefreshCurrentRow(const QString& key) {
  db::DataSet* ds = OracleDataSet1;
  // Nothing to read while a search runs or before one has found rows with keys, nor while the
  // session reads for another window.
  if (!ds || !ds->active() || IsSearching() || ds->isOpeningInBackground() || !m_keyField) return;
  if (ds->isEmpty() || ds->state() != db::DataSetState::Browse || IsSessionBusy(ds->session())) return;
  if (!key.isEmpty() && m_keyField->asString() != key) return;
  ds->refreshRecord();
}

void TfrmObjektRedigering::SetSummaryField(db::Field* field) {
  try {
    grid1->setFooterCountField(field ? field->fieldName() : QString());
  } catch (const std::exception& error) {
    DebugWindow().Warning(QStringLiteral("Problem med å sette summary: ") + QString::fromUtf8(error.what()));
  }
}

void TfrmObjektRedigering::ClearSearchValues() { OXA_ClearInspectorSearchTexts(dxInspector1); }

void TfrmObjektRedigering::TerminateQuery() {
  if (!OracleDataSet1 || !OracleDataSet1->session()) return;
  try {
    if (OracleDataSet1->isOpeningInBackground()) {
      StopSearchUntilItEnds();
    } else {
      OracleDataSet1->session()->breakExecution();
    }
  } catch (const db::DbError& error) {
    ShowMessage(error.message());
  }
}

void TfrmObjektRedigering::StopSearchUntilItEnds() {
  auto* repeatStop = new QTimer(this);
  repeatStop->setInterval(100);
  const auto stop = [this, repeatStop] {
    if (!OracleDataSet1 || !OracleDataSet1->isOpeningInBackground()) {
      repeatStop->deleteLater();
      return;
    }
    if (OracleDataSet1->session()) OracleDataSet1->session()->breakExecution();
  };
  connect(repeatStop, &QTimer::timeout, this, stop);
  repeatStop->start();
  stop();
}

QString TfrmObjektRedigering::FocusedKey() {
  OXA_ASSERT(m_keyField);
  // The grid may show the rows in an order of its own; the data set follows its focused row.
  const int record = grid1->focusedRecord();
  if (record >= 0 && record != OracleDataSet1->recNo()) OracleDataSet1->setRecNo(record);
  return m_keyField->asString();
}

void TfrmObjektRedigering::ShowFocusedObject() {
  OXA_ASSERT(m_metaController);
  if (m_keyField) ShowObject();
  else
    ShowMessage(
        QStringLiteral("Kan ikke vise objekter av denne type som enkeltstående objekt (ingen primærnøkkel satt)"));
}

void TfrmObjektRedigering::ShowObject() {
  OXA_ASSERT(m_metaController);
  if (!m_viewer) {
    ShowMessage(QStringLiteral("Ingen enkelt-viewer er tilgjengelig for denne type objekter"));
    return;
  }
  auto wait = TOxaWaitManager::CreateWait();
  ShowFocusedRowInViewer();
  ActivateViewerPage();
}

void TfrmObjektRedigering::ChangeNodeTimerTimer() {
  if (m_keyField && m_viewer && OracleDataSet1->active()) {
    auto wait = TOxaWaitManager::CreateWait();
    ShowFocusedRowInViewer();
  } else {
    ChangeNodeTimer->stop();
  }
}

void TfrmObjektRedigering::ShowFocusedRowInViewer() {
  // Shown now (a double-click's first click started the timer): were the timer let run, it would
  // show the row again and ask about the edit the user has begun in it meanwhile.
  ChangeNodeTimer->stop();
  m_viewer->ViewObject(FocusedKey(), nullptr);
  m_viewerFollowsResult = true;
}

}  // namespace oxa
