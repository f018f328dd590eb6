/*
 * Shows a row of tool buttons that send commands to a data set and are enabled as its state
 * allows. A click goes to run(), which wraps the data set call in a closure and hands it to the
 * runner, or calls it directly and turns an exception into failed(). The data set's signals lead
 * back to updateButtons(), which works out every enabled state anew, unless hold() has put that
 * off until the last release().
 */
#include "widgets/DataNavigator.h"

#include "db/DataSet.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

#include <exception>

namespace oxa::widgets {

namespace {

struct ButtonText {
  const char* name;
  const char* glyph;
  const char* hint;
};

// Indexed by the Button enum: button i takes row i here and runs Button(i) when clicked, so the
// rows must keep the enum's order.
constexpr ButtonText kButtons[DataNavigator::ButtonCount] = {
    {"nbFirst", "|◀", "Første post"},    {"nbPrior", "◀", "Forrige post"},   {"nbNext", "▶", "Neste post"},
    {"nbLast", "▶|", "Siste post"},      {"nbInsert", "+", "Sett inn post"}, {"nbDelete", "−", "Slett post"},
    {"nbEdit", "▲", "Rediger post"},     {"nbPost", "✓", "Lagre post"},      {"nbCancel", "✗", "Avbryt redigering"},
    {"nbRefresh", "↻", "Oppfrisk data"},
};

}  // namespace

DataNavigator::DataNavigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < ButtonCount; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(kButtons[i].name));
    button->setText(QString::fromUtf8(kButtons[i].glyph));
    button->setToolTip(QString::fromUtf8(kButtons[i].hint));
    button->setAutoRaise(true);
    button->setMinimumWidth(24);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, i] { run(Button(i)); });
    m_buttons[i] = button;
  }
  layout->addStretch();
  updateButtons();
}

void DataNavigator::setDataSet(db::DataSet* dataSet) {
  // The connections are kept one by one so that a change of data set drops the old ones; otherwise
  // the former data set would go on driving the buttons.
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  m_ds = dataSet;
  if (dataSet) {
    auto update = [this] { updateButtons(); };
    m_connections << connect(dataSet, &db::DataSet::stateChanged, this, update)
                  << connect(dataSet, &db::DataSet::currentChanged, this, update)
                  << connect(dataSet, &db::DataSet::reset, this, update)
                  << connect(dataSet, &db::DataSet::recordsInserted, this, update)
                  << connect(dataSet, &db::DataSet::recordsRemoved, this, update)
                  << connect(dataSet, &db::DataSet::recordChanged, this, update);
  }
  updateButtons();
}

void DataNavigator::setVisibleButtons(const QList<Button>& buttons) {
  for (int i = 0; i < ButtonCount; ++i) m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void DataNavigator::hold() { ++m_held; }

void DataNavigator::release() {
  // Holds nest: after two hold() calls the first release goes from 2 to 1 and returns, the second
  // reaches 0 and updates, but only if an update was asked for meanwhile. A release without a hold
  // stops at the first test, before the count could go negative.
  if (m_held == 0 || --m_held > 0 || !m_stale) return;
  updateButtons();
}

void DataNavigator::updateButtons() {
  if (m_held > 0) {
    m_stale = true;
    return;
  }
  m_stale = false;
  db::DataSet* ds = m_ds.data();
  const bool active = ds && ds->active();
  const bool browsing = active && ds->state() == db::DataSetState::Browse;
  // Every active state other than Browse counts as editing, so then only Post and Cancel are
  // enabled.
  const bool editing = active && !browsing;
  const bool canMove = browsing && !ds->isEmpty();
  const bool writable = active && !ds->readOnly();
  // canMove is false without a data set, and the short circuit then keeps bof() and eof() from
  // being called on null.
  m_buttons[First]->setEnabled(canMove && !ds->bof());
  m_buttons[Prior]->setEnabled(canMove && !ds->bof());
  m_buttons[Next]->setEnabled(canMove && !ds->eof());
  m_buttons[Last]->setEnabled(canMove && !ds->eof());
  m_buttons[Insert]->setEnabled(writable && browsing);
  m_buttons[Delete]->setEnabled(writable && browsing && !ds->isEmpty());
  m_buttons[Edit]->setEnabled(writable && browsing && !ds->isEmpty());
  m_buttons[Post]->setEnabled(editing);
  m_buttons[Cancel]->setEnabled(editing);
  m_buttons[Refresh]->setEnabled(browsing);
}

void DataNavigator::run(Button which) {
  db::DataSet* ds = m_ds.data();
  if (!ds) return;
  // The question is asked before the runner is involved, so a refusal runs nothing.
  if (which == Delete && m_confirmDelete && !m_confirmDelete()) return;
  // The command captures the plain pointer, not the guarded one, so a runner must call it while
  // the data set still lives.
  auto command = [ds, which] {
    switch (which) {
      case First: ds->first(); break;
      case Prior: ds->prior(); break;
      case Next: ds->next(); break;
      case Last: ds->last(); break;
      case Insert: ds->insert(); break;
      case Delete: ds->deleteRecord(); break;
      case Edit: ds->edit(); break;
      case Post: ds->post(); break;
      case Cancel: ds->cancel(); break;
      case Refresh: ds->refresh(); break;
      case ButtonCount: break;
    }
  };
  if (m_runner) {
    m_runner(command);
  } else {
    try {
      command();
    } catch (const std::exception& e) {
      Q_EMIT failed(QString::fromUtf8(e.what()));
    }
  }
  // Brings the buttons in line after a failed command too, when the data set may have sent no
  // signal.
  updateButtons();
}

}  // namespace oxa::widgets
