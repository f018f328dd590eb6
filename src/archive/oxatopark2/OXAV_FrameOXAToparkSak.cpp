/*
 * Shows and edits one case through two data sets: dsetHendelse fills the combo box with events,
 * and dsetSak holds the single row picked by its ID variable. Each change of dsetSak's row or
 * state runs showHendelse, which copies the row to the controls, while a pick in the combo box
 * goes the other way into ID_HENDELSE. A new case passes from CreateNewObject through
 * ShowCurrentObject, which appends the empty row, to Commit, where the apply handler fetches its
 * number. ConnectToDatabase must come first, as it gives the data sets and m_topark their session.
 */
#include "OXAV_FrameOXAToparkSak.h"

#include "ui_OXAV_FrameOXAToparkSak.h"

#include "ErrorRoutine.h"
#include "OXA_Basis.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "U_Topark.h"
#include "db/DataSet.h"
#include "db/Session.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <utility>

namespace oxa {

TOXAV_ToparkSak::TOXAV_ToparkSak(QWidget* parent)
    : TOxaBasicEditViewer(parent, QStringLiteral("OXAV_FrameOXAToparkSak")),
      ui(std::make_unique<Ui::TOXAV_ToparkSak>()),
      m_topark(std::make_unique<TTopark>()) {
  ui->setupUi(this);
  dsetHendelse = new db::DataSet(this);
  dsetHendelse->setObjectName(QStringLiteral("dsetHendelse"));
  dsetHendelse->setSql(QStringLiteral("SELECT * from hendelse order by beskrivelse"));
  dsetHendelse->setCommitOnPost(false);
  dsetHendelse->setReadOnly(true);

  dsetSak = new db::DataSet(this);
  dsetSak->setObjectName(QStringLiteral("dsetSak"));
  dsetSak->setSql(QStringLiteral("SELECT sak.*, sak.id::text AS ROWID FROM  sak WHERE  ID = :ID"));
  dsetSak->declareVariable(QStringLiteral("ID"), db::DataType::Integer);
  dsetSak->setUpdatingTable(QStringLiteral("sak"));
  dsetSak->setKeyFields(QStringLiteral("ID"));
  dsetSak->setCommitOnPost(false);
  dsetSak->addLookupField(QStringLiteral("HendelseLookup"), QStringLiteral("ID_HENDELSE"), dsetHendelse,
                          QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));
  // A new case is numbered by the package as it is saved; changes and deletions of a stored case
  // the data set writes itself.
  dsetSak->setApplyRecordHandler([this](db::DataSet& ds, db::ApplyAction action) {
    // False leaves the write to the data set; true, further down, tells it that the row is already
    // stored.
    if (action != db::ApplyAction::Insert) return false;
    QVariant id;
    m_topark->NewSak(id, ds.fieldByName(QStringLiteral("ID_HENDELSE")).value());
    ds.fieldByName(QStringLiteral("ID")).setValue(id);
    // Kept for Commit, which opens the case under this number once the save has succeeded.
    m_savedNewId = id.toString();
    return true;
  });
  connect(dsetSak, &db::DataSet::reset, this, [this] { showHendelse(); });
  connect(dsetSak, &db::DataSet::currentChanged, this, [this] { showHendelse(); });
  connect(dsetSak, &db::DataSet::stateChanged, this, [this] { showHendelse(); });

  ui->edtSaksNr->setReadOnly(true);
  ui->cboHendelse->setEditable(false);
  connect(ui->cboHendelse, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    RunCommand([&] {
      try {
        // An appended row not yet posted can leave the set empty, so the Insert state counts as
        // having a case.
        if (!dsetSak->active() || (dsetSak->isEmpty() && dsetSak->state() != db::DataSetState::Insert)) return;
        // Must be read before edit(): the state change runs showHendelse, which puts the combo box
        // back to the event the row had.
        const QVariant picked = index < 0 ? QVariant() : ui->cboHendelse->itemData(index);
        if (dsetSak->state() == db::DataSetState::Browse) dsetSak->edit();
        dsetSak->fieldByName(QStringLiteral("ID_HENDELSE")).setValue(picked);
        // Starting the edit showed the row as it was; the user sees what was picked, and what the
        // row now holds.
        showHendelse();
      } catch (...) {
        // The pick did not reach the row, so the combo box goes back to what the row holds before
        // the error travels on to RunCommand.
        showHendelse();
        throw;
      }
    });
  });
  SetUpActions(ui->ActionNew, ui->ActionCommit, ui->ActionRollback, ui->ActionDelete, ui->ActionPrevious,
               ui->ActionNext);
}

// Defined here because Ui::TOXAV_ToparkSak and TTopark are only declared in the header, and
// unique_ptr needs the complete types to delete them.
TOXAV_ToparkSak::~TOXAV_ToparkSak() = default;

void TOXAV_ToparkSak::showHendelse() {
  const bool has = dsetSak->active() && (!dsetSak->isEmpty() || dsetSak->state() == db::DataSetState::Insert);
  const QVariant id = has ? dsetSak->fieldByName(QStringLiteral("ID")).value() : QVariant();
  const QVariant hendelse = has ? dsetSak->fieldByName(QStringLiteral("ID_HENDELSE")).value() : QVariant();
  ui->edtSaksNr->setText(id.isNull() ? QString() : id.toString());
  const QSignalBlocker block(ui->cboHendelse);
  // The key is compared as the same 64-bit type that fillHendelser stored. With event 7 as the
  // third item, findData gives 2; a null event, or one not in the list, gives -1 and shows no
  // choice.
  ui->cboHendelse->setCurrentIndex(hendelse.isNull() ? -1 : ui->cboHendelse->findData(hendelse.toLongLong()));
  ui->cboHendelse->setEnabled(has);
}

void TOXAV_ToparkSak::fillHendelser() {
  const QSignalBlocker block(ui->cboHendelse);
  ui->cboHendelse->clear();
  // The loop below runs to recordCount(), so the rows are fetched in full first.
  dsetHendelse->fetchAll();
  const int id = dsetHendelse->fieldByName(QStringLiteral("ID")).index();
  const int text = dsetHendelse->fieldByName(QStringLiteral("BESKRIVELSE")).index();
  for (int r = 0; r < dsetHendelse->recordCount(); ++r)
    ui->cboHendelse->addItem(dsetHendelse->textAt(r, text), dsetHendelse->valueAt(r, id).toLongLong());
}

void TOXAV_ToparkSak::ConnectToDatabase() {
  TOxaBasicEditViewer::ConnectToDatabase();
  const auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(GetDBServices());
  if (!services) return;
  // The archive's tables and package are named without schema: the window works in the table's.
  const QString qualified = MetaTable() ? MetaTable()->GetSchemaQualifiedName() : QString();
  if (qualified.contains(QLatin1Char('.'))) {
    // From "arkiv.sak" this takes "arkiv"; a name without a dot leaves the session's schema as it
    // is.
    const QString schema = qualified.section(QLatin1Char('.'), 0, 0);
    if (services->GetSession()->currentSchema().compare(schema, Qt::CaseInsensitive) != 0)
      services->SetCurrentSchema(schema);
  }
  m_topark->SetSession(services->GetSession());
  SetActionTexts();
  services->AssignConnectionToAll(this);
  // Opened before dsetSak, whose lookup field reads its texts from this set.
  dsetHendelse->open();
  fillHendelser();
  // A null ID equals no row in SQL, so the window starts without a case.
  dsetSak->setVariable(QStringLiteral("ID"), QVariant());
  dsetSak->open();
  showHendelse();
  UpdateActions();
}

QString TOXAV_ToparkSak::CreateNewObject() {
  // Nothing is made yet: the empty case is shown, and the package numbers it when it is saved.
  m_newRequested = true;
  return QString();
}

void TOXAV_ToparkSak::ShowCurrentObject() {
  dsetSak->close();
  dsetSak->setVariable(QStringLiteral("ID"), CurrentKey().isEmpty() ? QVariant() : QVariant(CurrentKey().toLongLong()));
  dsetSak->open();
  // An empty key alone means that no case is shown; only together with the request does it mean a
  // new one.
  if (CurrentKey().isEmpty() && m_newRequested) {
    m_newRequested = false;
    dsetSak->append();
    ui->cboHendelse->setFocus();
  }
  showHendelse();
  UpdateActions();
}

bool TOXAV_ToparkSak::Commit() {
  // A save that failed after the package gave a number may have left it here, and it must not be
  // taken for this save's.
  m_savedNewId.clear();
  if (!TOxaBasicEditViewer::Commit()) return false;
  // A new case is shown under the number the package gave it once it is saved.
  const QString made = std::exchange(m_savedNewId, QString());
  if (!made.isEmpty()) ViewObject(made, nullptr);
  return true;
}

void TOXAV_ToparkSak::DeleteConfirmed() {
  if (!dsetSak->active() || dsetSak->isEmpty()) return;
  // The apply handler returns false for a deletion, so the data set removes the row itself, and
  // without committing.
  dsetSak->deleteRecord();
}

}  // namespace oxa
