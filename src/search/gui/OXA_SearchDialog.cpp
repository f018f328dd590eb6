/*
 * Runs a modal search-and-pick window over a data set whose SQL and bind values come from the
 * owner's callback. One action serves both searching and picking: its caption follows the keyboard
 * focus, and the caption decides what a click on the pick button or F5 does. A search closes the
 * old result, asks the owner for the statement, binds the values and opens the data set; the grid
 * is then rebuilt and takes the focus if there are rows. Picked values are read through the grid's
 * record numbers and only count after an Execute that answered true. The window outlives each run,
 * so showing and hiding it restore and save its place relative to a reference form.
 */
#include "OXA_SearchDialog.h"

#include "L1DebugWindow.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/L1ExpressGrid.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

namespace oxa {

namespace {
constexpr int kMargin = 10;
// The two captions are also the state of the search action: ExecuteSearchAction and
// UpdateSearchAction compare the action's text with them, so nothing else may write that text.
const QString kSearchCaption = QStringLiteral("&Søk");
const QString kPickCaption = QStringLiteral("&Velge");

// The bind variables the statement compares with LIKE as the pattern ("like :tekst",
// "like upper(:tekst) || '%'"). A statement with an ESCAPE clause of its own chose its escape.
QStringList likePatternBinds(const QString& sql) {
  // Answers the names in lower case without the colon, so "navn like upper(:Tekst) || '%'" gives
  // "tekst". The word "escape" anywhere in the statement, in any case, gives an empty list, which
  // leaves all its values untouched.
  QStringList names;
  if (sql.contains(QLatin1String("escape"), Qt::CaseInsensitive)) return names;
  // At most one upper( or lower( may stand between LIKE and the bind. A bind inside another
  // function or after a literal is not matched and is passed on unchanged.
  static const QRegularExpression re(QStringLiteral(R"(\blike\s+(?:(?:upper|lower)\s*\(\s*)?:(\w+))"),
                                     QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(sql); it.hasNext();) names << it.next().captured(1).toLower();
  return names;
}

// The user's text as a LIKE pattern: the user's `%` and `_` stay wildcards, and a backslash, the
// server's escape character in LIKE, stands for itself.
QVariant asLikePattern(const QVariant& value) {
  // Numbers, dates and other types that are not strings pass through as they are. The text a\b%
  // becomes a\\b%, with the wildcard kept.
  if (value.typeId() != QMetaType::QString) return value;
  return QVariant(value.toString().replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
}

// The first QMainWindow among the top-level widgets, or null when there is none; dpMainFormCenter
// then has no reference form.
QMainWindow* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w)) return main;
  return nullptr;
}
}  // namespace

// The window: Esc and the cancel button close it with Cancel, and showing and hiding place it.
class TOxaSearchDialog::DialogWindow final : public QDialog {
 public:
  // The window has no Qt parent, so nothing but the owner's destructor deletes it.
  explicit DialogWindow(TOxaSearchDialog* owner) : QDialog(nullptr, Qt::Tool), m_owner(owner) {}
  // QDialog's own reject would end with 0, which is mrNone here; the override gives callers a
  // distinct mrCancel.
  void reject() override { done(mrCancel); }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    m_owner->Shown();
  }
  void hideEvent(QHideEvent* event) override {
    m_owner->Hidden();
    QDialog::hideEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    m_owner->LayoutWindow();
  }

 private:
  TOxaSearchDialog* m_owner;
};

// ---- Custom buttons -----------------------------------------------------------------------------

TOxaSearchDialogCustomButton::TOxaSearchDialogCustomButton(TOxaSearchDialog* dialog, int number)
    : m_dialog(dialog), m_button(new QPushButton(dialog->Window())) {
  m_button->setObjectName(QStringLiteral("Button%1").arg(number));
  // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would take
  // Enter away from the pick button.
  m_button->setAutoDefault(false);
  QObject::connect(m_button, &QPushButton::clicked, dialog, [this] { m_dialog->CustomButtonClicked(this); });
}

// The button is also a Qt child of the window, so this must run while the window still exists; the
// dialog's destructor clears its custom buttons first for that reason.
TOxaSearchDialogCustomButton::~TOxaSearchDialogCustomButton() { delete m_button; }

QString TOxaSearchDialogCustomButton::Caption() const { return m_button->text(); }
void TOxaSearchDialogCustomButton::SetCaption(const QString& caption) {
  m_button->setText(caption);
  m_dialog->LayoutWindow();
}
void TOxaSearchDialogCustomButton::SetVisible(bool visible) {
  // The wanted state is kept apart from the widget, because a child of a hidden window reports
  // itself as not visible. LayoutWindow applies it.
  m_visible = visible;
  m_dialog->LayoutWindow();
}
bool TOxaSearchDialogCustomButton::Enabled() const { return m_button->isEnabled(); }
void TOxaSearchDialogCustomButton::SetEnabled(bool enabled) {
  m_button->setEnabled(enabled);
  m_dialog->LayoutWindow();
}
QString TOxaSearchDialogCustomButton::ButtonName() const { return m_button->objectName(); }
void TOxaSearchDialogCustomButton::SetButtonName(const QString& name) { m_button->setObjectName(name); }
QString TOxaSearchDialogCustomButton::Hint() const { return m_button->toolTip(); }
void TOxaSearchDialogCustomButton::SetHint(const QString& hint) { m_button->setToolTip(hint); }

void TOxaSearchDialogCustomButton::Assign(const TOxaSearchDialogCustomButton& other) {
  // Writes to the widget directly instead of through the setters, so the window is laid out once
  // at the end and not after each property.
  m_button->setText(other.Caption());
  m_visible = other.m_visible;
  m_button->setEnabled(other.Enabled());
  m_button->setObjectName(other.ButtonName());
  ModalResult = other.ModalResult;
  Tag = other.Tag;
  m_button->setToolTip(other.Hint());
  m_dialog->LayoutWindow();
}

// ---- The dialog ----------------------------------------------------------------------------------

TOxaSearchDialog::TOxaSearchDialog(QObject* owner) : QObject(owner) {
  m_window = new DialogWindow(this);
  m_window->setObjectName(QStringLiteral("OxaSearchDialog"));
  m_window->setSizeGripEnabled(true);

  m_result = new db::DataSet(m_window);
  m_result->setReadOnly(true);

  m_searchAction = new QAction(kSearchCaption, m_window);
  // F5 works wherever the focus is inside this window, and triggers the same action as the pick
  // button.
  m_searchAction->setShortcut(Qt::Key_F5);
  m_searchAction->setShortcutContext(Qt::WindowShortcut);
  m_window->addAction(m_searchAction);
  connect(m_searchAction, &QAction::triggered, this, [this] { RunHandled([this] { ExecuteSearchAction(); }); });

  m_label = new QLabel(QStringLiteral("Søke&tekst"), m_window);
  m_searchField = new QLineEdit(m_window);
  m_searchField->setObjectName(QStringLiteral("SearchText"));
  m_searchField->setToolTip(QStringLiteral("Skriv inn det du vil søke etter her"));
  m_label->setBuddy(m_searchField);

  m_groupingBox = new QCheckBox(QStringLiteral("&Gruppér"), m_window);
  m_groupingBox->setToolTip(QStringLiteral("Gi mulighet for å sortere/gruppere søkeresultatet"));
  m_groupingBox->setVisible(false);
  m_autoReturnBox = new QCheckBox(QStringLiteral("Auto&retur"), m_window);
  m_autoReturnBox->setToolTip(QStringLiteral("Velg automatisk og lukk søkeboksen ved bare ett tilslag"));

  m_cancelButton = new QPushButton(QStringLiteral("&Avbryt"), m_window);
  m_cancelButton->setAutoDefault(false);
  m_cancelButton->setToolTip(QStringLiteral("Avbryt/lukk søkeboksen"));
  connect(m_cancelButton, &QPushButton::clicked, m_window, [this] { m_window->done(mrCancel); });

  m_pickButton = new QPushButton(kPickCaption, m_window);
  // As the default button it also receives Enter from the search field, so Enter there starts a
  // search.
  m_pickButton->setDefault(true);
  // A disabled action ignores the trigger, so the button cannot pick from an empty result.
  connect(m_pickButton, &QPushButton::clicked, m_searchAction, &QAction::trigger);

  m_grid = new widgets::DataGrid(m_window);
  m_grid->setDataSet(m_result);
  m_grid->groupPanel()->setHintText(QStringLiteral("Dra en eller flere kolonneoverskrifter hit for å gruppere"));
  widgets::SetGroupMode(m_grid, false);
  connect(m_grid->view(), &QTreeView::doubleClicked, this, [this] {
    // A double-click picks without going through the search action, so it makes the same check for
    // rows itself and also needs a focused record.
    if (ResultHasRows() && m_grid->focusedRecord() >= 0) m_window->done(mrOk);
  });
  // The clicked signal comes from the user only. When SetKeyField clears the box in code, the grid
  // keeps its mode until SetupColumns next applies the box.
  connect(m_groupingBox, &QCheckBox::clicked, this,
          [this](bool on) { RunHandled([&] { widgets::SetGroupMode(m_grid, on); }); });

  // The caption of the search action follows the focus: search from the field, pick from the grid.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateSearchAction(); });
  // Whether picking is enabled depends on the rows, so a reset of the data set must refresh the
  // action even when the focus stays put.
  connect(m_result, &db::DataSet::reset, this, [this] { UpdateSearchAction(); });

  // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
  // called by hand.
  m_window->resize(380, 280);
  LayoutWindow();
  UpdateSearchAction();
}

TOxaSearchDialog::~TOxaSearchDialog() {
  // The custom buttons delete their own widgets; deleting the window first would leave them with
  // dangling pointers.
  m_customButtons.clear();
  delete m_window;
}

QDialog* TOxaSearchDialog::Window() const { return m_window; }

void TOxaSearchDialog::SetSession(db::Session* session) {
  m_session = session;
  // The old result belongs to the previous session, so it is closed before the data set moves to
  // the new one; until the next search there are no rows to pick.
  m_result->close();
  m_result->setSession(session);
}

QString TOxaSearchDialog::Caption() const { return m_window->windowTitle(); }
void TOxaSearchDialog::SetCaption(const QString& caption) { m_window->setWindowTitle(caption); }
bool TOxaSearchDialog::AutoReturn() const { return m_autoReturnBox->isChecked(); }
void TOxaSearchDialog::SetAutoReturn(bool on) { m_autoReturnBox->setChecked(on); }
QString TOxaSearchDialog::SearchText() const { return m_searchField->text(); }
void TOxaSearchDialog::SetSearchText(const QString& text) {
  m_searchField->setText(text);
  // Marks the text as not yet searched. Execute runs its automatic search only while this is set,
  // and RunQuery clears it; text typed by the user does not set it.
  m_searchTextGiven = true;
}

void TOxaSearchDialog::SetKeyField(const QString& field) {
  m_keyField = field;
  const bool hasKey = !field.isEmpty();
  // Grouping is offered only with a key field. Without one the box is also unchecked, so a hidden
  // box cannot keep grouping on.
  m_groupingBox->setVisible(hasKey);
  if (!hasKey) m_groupingBox->setChecked(false);
}

void TOxaSearchDialog::SetMultiSelect(bool on) {
  m_multiSelect = on;
  m_grid->setMultiSelect(on);
}
int TOxaSearchDialog::Width() const { return m_window->width(); }
void TOxaSearchDialog::SetWidth(int width) { m_window->resize(width, m_window->height()); }
int TOxaSearchDialog::Heigth() const { return m_window->height(); }
void TOxaSearchDialog::SetHeigth(int height) { m_window->resize(m_window->width(), height); }
void TOxaSearchDialog::SetConstraints(const QSize& minimum, const QSize& maximum) {
  // An invalid size, such as a default QSize, leaves that limit as it was.
  if (minimum.isValid()) m_window->setMinimumSize(minimum);
  if (maximum.isValid()) m_window->setMaximumSize(maximum);
}
void TOxaSearchDialog::SetShowHint(bool on) {
  m_showHint = on;
  m_window->setAttribute(Qt::WA_AlwaysShowToolTips, on);
}
QString TOxaSearchDialog::SearchTextLabel() const { return m_label->text(); }
void TOxaSearchDialog::SetSearchTextLabel(const QString& text) {
  m_label->setText(text);
  LayoutWindow();
}
void TOxaSearchDialog::SetButtonWidth(int width) {
  m_buttonWidth = width;
  LayoutWindow();
}
void TOxaSearchDialog::SetButtonPosition(TOxaSearchDialogButtonPosition position) {
  m_buttonPosition = position;
  LayoutWindow();
}
int TOxaSearchDialog::ModalResult() const { return m_window->result(); }

TOxaSearchDialogCustomButton* TOxaSearchDialog::AddCustomButton() {
  // The number is the count before the insertion, so the names run Button0, Button1 and so on. The
  // dialog owns the item, and the returned pointer stays good when the vector grows.
  m_customButtons.push_back(std::make_unique<TOxaSearchDialogCustomButton>(this, int(m_customButtons.size())));
  LayoutWindow();
  return m_customButtons.back().get();
}

void TOxaSearchDialog::LayoutWindow() {
  if (m_buttonPosition != bpRight && m_buttonPosition != bpBottom)
    throw Exception(QStringLiteral("Ukjent knappeposisjon"));
  // The layout is worked out in dependency order: label and field from the top, check boxes from
  // the bottom, the grid in the space between, then the buttons from the edges already placed.
  // Moving a step up would read stale geometry.
  const int clientWidth = m_window->width();
  const int clientHeight = m_window->height();
  const bool right = m_buttonPosition == bpRight;

  m_label->adjustSize();
  m_label->move(kMargin, 10);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and below before a
  // gap is added.
  const int fieldTop = m_label->geometry().bottom() + 1 + 2;
  // With the window 380 wide and buttons of 75, the field is 360 wide with the buttons at the
  // bottom and 275 with them at the right.
  const int fieldWidth = clientWidth - 2 * kMargin - (right ? m_buttonWidth + 10 : 0);
  m_searchField->setGeometry(kMargin, fieldTop, fieldWidth, m_searchField->sizeHint().height());

  const int boxHeight = m_groupingBox->sizeHint().height();
  m_groupingBox->adjustSize();
  m_autoReturnBox->adjustSize();
  // Buttons at the right leave room for both boxes on one line; at the bottom the boxes are
  // stacked, as the buttons share their lines. The grouping box is placed even while hidden,
  // because the other positions build on it.
  if (right) {
    m_groupingBox->move(kMargin, clientHeight - boxHeight - 10);
    m_autoReturnBox->move(m_groupingBox->geometry().right() + 1 + 5, m_groupingBox->y());
  } else {
    m_groupingBox->move(kMargin, clientHeight - 2 * boxHeight - 10);
    m_autoReturnBox->move(kMargin, m_groupingBox->geometry().bottom() + 1);
  }

  const int gridTop = m_searchField->geometry().bottom() + 1 + 5;
  // The grid takes what is left above the boxes but at least 20, so a very low window gives no
  // negative height.
  m_grid->setGeometry(kMargin, gridTop, fieldWidth, std::max(20, m_groupingBox->y() - 5 - gridTop));

  const int buttonHeight = m_cancelButton->sizeHint().height();
  const int buttonLeft = clientWidth - kMargin - m_buttonWidth;
  // In a right-hand column cancel ends level with the grid and pick stands 2 above it; in a bottom
  // row cancel ends level with the auto-return box and pick stands 2 to its left.
  if (right) {
    const int cancelTop = m_grid->geometry().bottom() + 1 - buttonHeight;
    m_cancelButton->setGeometry(buttonLeft, cancelTop, m_buttonWidth, buttonHeight);
    m_pickButton->setGeometry(buttonLeft, cancelTop - 2 - buttonHeight, m_buttonWidth, buttonHeight);
  } else {
    const int cancelTop = m_autoReturnBox->geometry().bottom() + 1 - buttonHeight;
    m_cancelButton->setGeometry(buttonLeft, cancelTop, m_buttonWidth, buttonHeight);
    m_pickButton->setGeometry(buttonLeft - 2 - m_buttonWidth, cancelTop, m_buttonWidth, buttonHeight);
  }

  // Custom buttons continue the row from the pick button: 7 before the first, 2 between the others.
  QRect last = m_pickButton->geometry();
  bool first = true;
  // Goes backwards from the pick button, so the buttons read in the order they were added. In a
  // bottom row 380 wide, pick is at 218, the last added at 136 and the one before it at 59.
  for (auto it = m_customButtons.rbegin(); it != m_customButtons.rend(); ++it) {
    QPushButton* button = (*it)->Button();
    button->setParent(m_window);
    button->setVisible((*it)->Visible());
    // A hidden button leaves no hole: neither the last position nor the first gap moves on.
    if (!(*it)->Visible()) continue;
    const int gap = first ? 7 : 2;
    if (right) button->setGeometry(m_cancelButton->x(), last.y() - gap - buttonHeight, m_buttonWidth, buttonHeight);
    else button->setGeometry(last.x() - gap - m_buttonWidth, m_cancelButton->y(), m_buttonWidth, buttonHeight);
    last = button->geometry();
    first = false;
  }

  // Tab order: field, grid, boxes, custom buttons in item order, pick, cancel.
  QList<QWidget*> order{m_searchField, m_grid->view(), m_groupingBox, m_autoReturnBox};
  for (const auto& item : m_customButtons) order << item->Button();
  order << m_pickButton << m_cancelButton;
  // Each call links one pair, so the pairs must run from the front for the whole chain to hold.
  for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

bool TOxaSearchDialog::ResultHasRows() const { return m_result->active() && !m_result->isEmpty(); }

void TOxaSearchDialog::UpdateSearchAction() {
  QWidget* focus = QApplication::focusWidget();
  // When the focus is in neither the field nor the grid, the caption stays. That is what lets a
  // click on the pick button, which may take the focus itself, still do what the button said.
  if (focus == m_searchField) {
    m_searchAction->setText(kSearchCaption);
    m_searchAction->setToolTip(QStringLiteral("Utfør nytt søk basert på søketekst"));
  } else if (focus && (focus == m_grid || m_grid->isAncestorOf(focus))) {
    m_searchAction->setText(kPickCaption);
    m_searchAction->setToolTip(QStringLiteral("Velg rad/rader fra søkeresultat"));
  }
  // Searching is possible at any time; picking needs at least one row.
  m_searchAction->setEnabled(!(m_searchAction->text() == kPickCaption && !ResultHasRows()));
  m_pickButton->setText(m_searchAction->text());
  m_pickButton->setToolTip(m_searchAction->toolTip());
  m_pickButton->setEnabled(m_searchAction->isEnabled());
}

void TOxaSearchDialog::ExecuteSearchAction() {
  // Brings the caption and enabled state up to date first, since the caption then chooses between
  // picking and searching.
  UpdateSearchAction();
  if (!m_searchAction->isEnabled()) return;
  if (m_searchAction->text() != kSearchCaption) {
    m_window->done(mrOk);
    return;
  }
  RunQuery();
  if (m_autoReturnBox->isChecked() && HasSingleHit()) {
    // Needed even though the window closes at once: it focuses the row that GetSelectedValue will
    // read.
    SetupColumns();
    m_window->done(mrOk);
    return;
  }
  SetupColumns();
  FocusToResult();
}

void TOxaSearchDialog::RunQuery() {
  // The old rows and selection go first, so a missing or failing callback cannot leave an earlier
  // result open to be picked.
  m_result->close();
  m_grid->clearSelection();
  if (!OnQueryRequest) return;
  auto wait = TL1WaitCursor::CreateProcess();
  QString searchText = m_searchField->text();
  QString sql;
  QVariantMap binds;
  OnQueryRequest(searchText, sql, binds);
  m_result->setSql(sql);
  // Drops the binds of the previous statement, which the new one may not use.
  m_result->deleteVariables();
  const QStringList patterns = likePatternBinds(sql);
  for (auto it = binds.cbegin(); it != binds.cend(); ++it) {
    // The key is compared without colon and in lower case, so ":Tekst" and "tekst" both match; the
    // data set still gets the key as the owner wrote it.
    const bool pattern = patterns.contains(it.key().toLower().remove(QLatin1Char(':')));
    m_result->setVariable(it.key(), pattern ? asLikePattern(it.value()) : it.value());
  }
  // Cleared before the open, so a search that fails there is not repeated automatically by the
  // next Execute. The field is then set directly, because SetSearchText would raise the flag
  // again.
  m_searchTextGiven = false;
  m_searchField->setText(searchText);
  if (Debug) {
    DebugWindow().Print(QStringLiteral("TOxaSearchDialog.RunQuery: ") + sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
      DebugWindow().Print(QStringLiteral("  :%1 = %2").arg(it.key(), it.value().toString()));
  }
  m_result->open();
  UpdateSearchAction();
  // Runs with the result open but before the callers set up the columns; an error from the open
  // skips it.
  if (AfterQuery) AfterQuery(this);
}

bool TOxaSearchDialog::HasSingleHit() {
  if (!m_result->active() || m_result->isEmpty()) return false;
  // Two rows are enough to know; a large result is not read to its end for this.
  while (!m_result->allFetched() && m_result->recordCount() < 2)
    if (m_result->fetchMore(2) == 0) break;
  // Asking also moves the data set to its first row, which SelectFocusedRow can fall back on. With
  // one row the loop ends when nothing more comes and the answer is true; with two it stops early
  // and answers false.
  m_result->first();
  return m_result->recordCount() == 1;
}

void TOxaSearchDialog::SetupColumns() {
  // The columns are made from the new result, so captions and hidden fields have to be applied
  // again after this step.
  widgets::CreateColumnsForDataset(m_grid, m_result, false);
  if (!FieldAutoWidth) widgets::BestFitAllColumns(m_grid);
  widgets::SetGroupMode(m_grid, m_groupingBox->isChecked());
  for (const auto& header : Headers) {
    // A negative column means the result has no such field; the entry is skipped, so one header
    // list can serve statements with different columns.
    const int column = m_grid->findColumnByField(header.FieldName);
    if (column >= 0) m_grid->setColumnCaption(column, header.Header);
  }
  for (const auto& hidden : HiddenFields) {
    const int column = m_grid->findColumnByField(hidden.FieldName);
    if (column >= 0) m_grid->setColumnVisible(column, false);
  }
  SelectFocusedRow();
}

void TOxaSearchDialog::SelectFocusedRow() {
  int record = m_grid->focusedRecord();
  // Without a focused record the data set's current row is used, or row 0 if it has none. An empty
  // result leaves the focus alone.
  if (record < 0 && ResultHasRows()) record = m_result->recNo() >= 0 ? m_result->recNo() : 0;
  if (record >= 0) m_grid->setFocusedRecord(record);
}

void TOxaSearchDialog::FocusToResult() {
  // Focus in the grid turns the action into picking, so the next trigger takes the row. Without
  // rows the user is sent back to change the text.
  if (ResultHasRows()) m_grid->view()->setFocus();
  else m_searchField->setFocus();
  UpdateSearchAction();
}

bool TOxaSearchDialog::Execute() {
  // Reset before anything can throw, so a failed run does not expose the rows of an earlier pick.
  m_picked = false;
  if (AutoSearch && m_searchTextGiven) {
    RunQuery();
    // A single hit with auto-return answers true without showing the window at all.
    if (HasSingleHit() && m_autoReturnBox->isChecked()) {
      SetupColumns();
      m_picked = true;
      return true;
    }
    SetupColumns();
    FocusToResult();
  }
  m_picked = ExecModalDialog(*m_window) == mrOk;
  return m_picked;
}

void TOxaSearchDialog::CustomButtonClicked(TOxaSearchDialogCustomButton* item) {
  RunHandled([&] {
    // The button's modal result only proposes an action; a value other than OK or Cancel becomes
    // daNone.
    TOxaSearchDialogAction action = item->ModalResult == mrOk       ? daOk
                                    : item->ModalResult == mrCancel ? daCancel
                                                                    : daNone;
    if (!OnCustomButtonClick) {
      // Without a handler a non-zero result closes the window with that very value. Only mrOk
      // counts as a pick, so 5 would close it and make Execute answer false.
      if (item->ModalResult != mrNone) m_window->done(item->ModalResult);
      return;
    }
    // The handler gets the action by reference and may replace it: daNone keeps the window open
    // behind an OK button, and daSearch runs a new search.
    OnCustomButtonClick(this, item, action);
    switch (action) {
      case daSearch:
        RunQuery();
        if (HasSingleHit() && m_autoReturnBox->isChecked() && m_grid->focusedRecord() >= 0) {
          SelectFocusedRow();
          m_window->done(mrOk);
        }
        break;
      case daOk: m_window->done(mrOk); break;
      case daCancel: m_window->done(mrCancel); break;
      case daNone: break;
    }
  });
}

int TOxaSearchDialog::GetSelectedCount() {
  // Nothing was picked: the rows of an earlier pick or search are no answer.
  if (!m_picked || !ResultHasRows()) return 0;
  // With single selection the focused record is the pick; the grid's selection list is not
  // consulted.
  if (!m_multiSelect) return m_grid->focusedRecord() >= 0 ? 1 : 0;
  // With nothing marked, the focused record is focused again to bring it into the selection, which
  // is then counted.
  if (m_grid->selectedRecords().isEmpty() && m_grid->focusedRecord() >= 0)
    m_grid->setFocusedRecord(m_grid->focusedRecord());
  return int(m_grid->selectedRecords().size());
}

QVariant TOxaSearchDialog::GetSelectedValue(int index, const QString& fieldName) {
  const int count = GetSelectedCount();
  // With nothing picked the count is 0 and every index throws, including the 0 that GetKeyValue
  // uses.
  if (index < 0 || index >= count) throw Exception(QStringLiteral("Ugyldig indeks"));
  const int record = m_multiSelect ? m_grid->selectedRecords().at(index) : m_grid->focusedRecord();
  // Reading a value moves the data set's current row to the picked record. A NULL comes back as an
  // invalid QVariant, while an unknown field name throws.
  m_result->setRecNo(record);
  db::Field* field = m_result->findField(fieldName);
  if (!field) throw Exception(Format(QStringLiteral("Ukjent nøkkelfelt, [%s]"), {fieldName}));
  return field->isNull() ? QVariant() : field->value();
}

QVariant TOxaSearchDialog::GetKeyValue(const QString& fieldName) { return GetSelectedValue(0, fieldName); }

// ---- Placement -------------------------------------------------------------------------------------

void TOxaSearchDialog::Shown() {
  RunHandled([this] { SetDialogPosition(); });
  // Without rows the field gets the focus whatever FocusedField says; with rows only ffSearchText
  // chooses the field, so ffDefault and ffSearchResult both go to the grid.
  if (ResultHasRows())
    (FocusedField == ffSearchText ? static_cast<QWidget*>(m_searchField) : m_grid->view())->setFocus();
  else m_searchField->setFocus();
  UpdateSearchAction();
}

void TOxaSearchDialog::Hidden() {
  RunHandled([this] { SaveDialogPosition(); });
}

QWidget* TOxaSearchDialog::ReferenceForm() const {
  switch (Position) {
    case dpMainFormCenter: return mainWindow();
    // The dialog must not be centred on itself, so if it is already the active window there is no
    // reference form.
    case dpActiveFormCenter: return QApplication::activeWindow() != m_window ? QApplication::activeWindow() : nullptr;
    case dpOwnerFormCenter:
      for (QObject* o = parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) {
          if (auto* sub = qobject_cast<QMdiSubWindow*>(w->window())) return sub;
          // Qt does not count an MDI child as a window, so window() passes it by and answers the
          // main window; walking up the parents finds the child.
          for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
          return w->window();
        }
      return nullptr;
    default: return nullptr;
  }
}

QPoint TOxaSearchDialog::ReferenceOrigin(QWidget* form) const {
  // An MDI child's position is relative to the area's viewport, so it is converted to screen
  // coordinates: a viewport at (100, 150) and a child at (20, 30) give (120, 180). The form must
  // not be null.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form)) {
    QWidget* area = sub->mdiArea() ? sub->mdiArea()->viewport() : sub->parentWidget();
    const QPoint areaOrigin = area ? area->mapToGlobal(QPoint(0, 0)) : QPoint();
    return sub->isMaximized() ? areaOrigin : areaOrigin + sub->pos();
  }
  return form->frameGeometry().topLeft();
}

void TOxaSearchDialog::SetDialogPosition() {
  const bool relative = Position == dpMainFormCenter || Position == dpOwnerFormCenter || Position == dpActiveFormCenter;
  // The place is computed on the first show, or on each show with roDefaultPosition. Later shows
  // either restore the offset from the reference form or, with roLastPosition, leave the window
  // where it was.
  if (!m_shownOnce || ReopenPosition == roDefaultPosition) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    switch (Position) {
      case dpScreenCenter: {
        QPoint p((screenSize.width() - m_window->width()) / 2, (screenSize.height() - m_window->height()) / 2);
        if (QScreen* at = QGuiApplication::screenAt(p))
          p = QPoint((at->geometry().width() - m_window->width()) / 2,
                     (at->geometry().height() - m_window->height()) / 2);
        m_window->move(p);
        break;
      }
      case dpDesktopCenter: {
        const QRect desktop = screen ? screen->virtualGeometry() : QRect();
        m_window->move((desktop.width() - m_window->width()) / 2, (desktop.height() - m_window->height()) / 2);
        break;
      }
      case dpMainFormCenter:
      case dpOwnerFormCenter:
      case dpActiveFormCenter: {
        // Remembered for later shows and for SaveDialogPosition. The guarded pointer turns null if
        // the form is destroyed, and the saved offset is then not used.
        m_referenceForm = ReferenceForm();
        QPoint p;
        if (m_referenceForm) {
          const QPoint origin = ReferenceOrigin(m_referenceForm);
          // A form at (200, 100) of 1000 by 700 puts a 380 by 280 window at (510, 310). Negative
          // results become 0; with no form the window goes to (0, 0).
          p = QPoint(std::max(0, origin.x() + (m_referenceForm->width() - m_window->width()) / 2),
                     std::max(0, origin.y() + (m_referenceForm->height() - m_window->height()) / 2));
        }
        m_window->move(p);
        break;
      }
      default: OXA_ASSERT_MSG(false, QStringLiteral("Unsupported SearchDialogPosition in SetDialogPosition"));
    }
  } else if (ReopenPosition == roRelativeLastPosition && relative && m_referenceForm) {
    const QPoint origin = ReferenceOrigin(m_referenceForm);
    int left = std::max(0, origin.x() + m_savedLeft);
    int top = std::max(0, origin.y() + m_savedTop);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // The limit itself is kept at 0 or more, so a window larger than the screen starts at the
      // edge. On a screen 1920 wide, a window of 380 gets a left of at most 1540.
      top = std::min(top, std::max(0, screen->geometry().height() - m_window->height()));
      left = std::min(left, std::max(0, screen->geometry().width() - m_window->width()));
    }
    m_window->move(left, top);
  }
  m_shownOnce = true;
}

void TOxaSearchDialog::SaveDialogPosition() {
  // The range check relies on the order of the enum: a new position has to lie between these two.
  OXA_ASSERT_MSG(Position >= dpScreenCenter && Position <= dpActiveFormCenter,
                 QStringLiteral("Unsupported SearchDialogPosition in SaveDialogPosition"));
  const bool relative = Position == dpMainFormCenter || Position == dpOwnerFormCenter || Position == dpActiveFormCenter;
  if (ReopenPosition != roRelativeLastPosition || !relative || !m_referenceForm) return;
  const QPoint origin = ReferenceOrigin(m_referenceForm);
  // Stores the offset, not the place, so the window follows its form: at (510, 310) over a form at
  // (200, 100) it saves 310 and 210, and reopens at (710, 310) once the form is at (400, 100).
  m_savedTop = m_window->y() - origin.y();
  m_savedLeft = m_window->x() - origin.x();
}

}  // namespace oxa
