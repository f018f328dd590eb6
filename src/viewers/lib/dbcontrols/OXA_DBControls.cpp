/*
 * Binds input widgets to fields of a data set's current record, and puts the server's refusals for
 * want of rights into words. Signals from the data set lead to load, which shows each link's value
 * in its control; signals from the controls lead to write, which starts an edit when needed and
 * sets the field. The flag m_loading separates the two directions, so that a value being shown is
 * not written back as if typed. Links behind another page wait for their Show event, and hold and
 * release gather several loads into one.
 */
#include "OXA_DBControls.h"

#include "DisplayFormats.h"
#include "ErrorRoutine.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "db/DbError.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>

namespace oxa {

namespace {

// On a page of a stack (a tab widget's) that shows another page.
bool behindAnotherPage(const QWidget* control) {
  // Goes through every ancestor up to the window, so nested stacks count too: a control on the
  // current page of an inner stack is still hidden when the outer stack shows another page.
  for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
    if (const auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget());
        stack && stack->currentWidget() != w)
      return true;
  return false;
}

// A date edit cannot be empty; its smallest date stands for "no date" and shows as nothing.
const QDate kNoDate(100, 1, 1);

}  // namespace

// Call it only from within a catch block: the bare throw passes on the exception being handled,
// and without one the program terminates.
void RethrowInWords(const std::exception& error) {
  if (const auto* db = dynamic_cast<const db::DbError*>(&error); db && db->sqlState() == QLatin1String("42501")) {
    const QString message = QString::fromUtf8(db->what());
    // The server's own packages say it in words already; its table rights speak English.
    if (message.startsWith(QLatin1String("Du har ikke rett"))) throw;
    throw Exception(QStringLiteral("Du har ikke rett til å gjøre denne endringen. Databasen avviste den.\n"
                                   "Endringen krever administratorrollen OXA_ADMIN.\n\n[%1]")
                        .arg(message));
  }
  throw;
}

void RunWithRefusalInWords(const std::function<void()>& action) {
  try {
    // EAbort is caught ahead of std::exception so that it leaves here untouched.
    action();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    RethrowInWords(e);
  }
}

TOxaFieldLinks::TOxaFieldLinks(db::DataSet* dataSet, QObject* parent) : QObject(parent), m_ds(dataSet) {
  // The controls follow the record: a move, a reopen, a cancelled edit, a refreshed row.
  connect(m_ds, &db::DataSet::reset, this, &TOxaFieldLinks::load);
  connect(m_ds, &db::DataSet::currentChanged, this, &TOxaFieldLinks::load);
  // Only the current record matters, and only in Browse: a load during an edit would write over
  // what the user is typing. With record 5 current, a change to record 3 is ignored.
  connect(m_ds, &db::DataSet::recordChanged, this, [this](int record) {
    if (m_ds && record == m_ds->recNo() && m_ds->state() == db::DataSetState::Browse) load();
  });
  // Leaving Edit or Insert, by post or by cancel, shows what the record holds now.
  connect(m_ds, &db::DataSet::stateChanged, this, [this](db::DataSetState state) {
    if (state != db::DataSetState::Edit && state != db::DataSetState::Insert) load();
  });
}

void TOxaFieldLinks::add(QWidget* control, const QString& field) {
  m_links.push_back({control, field, {}});
  show(m_links.back());
}

// textEdited comes only from the user's typing, not from setText, so this link needs no check of
// m_loading.
void TOxaFieldLinks::link(QLineEdit* edit, const QString& field) {
  connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { write(field, text); });
  add(edit, field);
}

// textChanged also fires when show fills the memo, hence the check; without it, merely moving to a
// record would start an edit of it.
void TOxaFieldLinks::link(QPlainTextEdit* memo, const QString& field) {
  connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, field] {
    if (!m_loading) write(field, memo->toPlainText());
  });
  add(memo, field);
}

void TOxaFieldLinks::link(QDateEdit* edit, const QString& field) {
  edit->setMinimumDate(kNoDate);
  // A blank and not an empty text, because Qt takes an empty special value text as none and would
  // show the minimum date itself.
  edit->setSpecialValueText(QStringLiteral(" "));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(DisplayDateForm());
  connect(edit, &QDateEdit::dateChanged, this, [this, field](QDate date) {
    if (m_loading) return;
    // The smallest date goes into the field as null, other dates as midnight of that day.
    write(field, date == kNoDate ? QVariant() : QVariant(QDateTime(date, QTime(0, 0))));
  });
  add(edit, field);
}

void TOxaFieldLinks::link(QComboBox* combo, const QString& field) {
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  connect(combo, &QComboBox::currentTextChanged, this, [this, field](const QString& text) {
    if (!m_loading) write(field, text);
  });
  add(combo, field);
}

void TOxaFieldLinks::link(QCheckBox* box, const QString& field, const QString& checked, const QString& unchecked) {
  // Clicked, not toggled: only what the user does is written, not what a load shows.
  connect(box, &QCheckBox::clicked, this, [this, field, checked, unchecked](bool on) {
    if (!m_loading) write(field, on ? checked : unchecked);
  });
  // Added here instead of through add, since show needs the checked text to compare the field
  // with.
  m_links.push_back({box, field, checked});
  show(m_links.back());
}

// Fills one control from the record. A null field leaves it empty but enabled; a missing field, or
// a closed or empty data set, leaves it empty and disabled.
void TOxaFieldLinks::show(Link& link) {
  QWidget* control = link.control;
  if (!control) return;
  link.waiting = behindAnotherPage(control);

  if (link.waiting) {
    // Installing the same filter again does not double it, so a link may start waiting any number
    // of times.
    control->installEventFilter(this);
    return;
  }
  const bool has = m_ds && m_ds->active() && !m_ds->isEmpty();
  db::Field* field = has ? m_ds->findField(link.field) : nullptr;
  const bool null = !field || field->isNull();
  // Has to be reset on both ways out, the early return for dates included, or later input would be
  // ignored.
  m_loading = true;
  if (auto* date = qobject_cast<QDateEdit*>(control)) {
    // Setting a date parses the text it shows again, even when the date is the same.
    const QDate shown = null ? kNoDate : field->asDate().date();
    if (date->date() != shown) date->setDate(shown);
    m_loading = false;
    control->setEnabled(field != nullptr);
    return;
  }
  // Text is set only when it differs, because setting it anew would move the cursor and drop the
  // undo history.
  const QString text = null ? QString() : field->asString();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    if (memo->toPlainText() != text) memo->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->currentText() != text) combo->setCurrentText(text);
  } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
    box->setChecked(!text.isEmpty() && text == link.checked);
  }
  m_loading = false;
  control->setEnabled(field != nullptr);
}

// Show tests the link's pages again, so a control that is still behind another page goes on
// waiting.
bool TOxaFieldLinks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show)
    for (Link& link : m_links)
      if (link.waiting && link.control == watched) show(link);
  return QObject::eventFilter(watched, event);
}

void TOxaFieldLinks::load() {
  if (m_held > 0) {
    m_stale = true;
    return;
  }
  m_stale = false;
  for (Link& link : m_links) show(link);
}

void TOxaFieldLinks::hold() { ++m_held; }

// Holds are counted: after two holds the first release only goes from 2 to 1, and the second loads
// if something changed meanwhile. A release without a hold does nothing.
void TOxaFieldLinks::release() {
  if (m_held == 0 || --m_held > 0 || !m_stale) return;
  load();
}

// Only Browse needs edit(); in Edit or Insert the value goes straight into the field. On a closed
// or empty data set nothing is written.
bool TOxaFieldLinks::write(const QString& field, const QVariant& value) {
  if (!m_ds || !m_ds->active() || m_ds->isEmpty()) return false;
  try {
    RunWithRefusalInWords([&] {
      if (m_ds->state() == db::DataSetState::Browse) m_ds->edit();
      m_ds->fieldByName(field).setValue(value);
    });
    return true;
  } catch (const std::exception& e) {
    // Told, not thrown through the event loop; the controls show what the record holds.
    ReportError(e);
    load();
    return false;
  }
}

}  // namespace oxa
