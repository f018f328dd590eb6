/*
 * Inserts a new person into a schema's person table, searches that table, and copies a person's
 * land code to a classification. The search's newPerson callback runs ShowNyPerson, which shows
 * the dialog; its accept() calls InsertNyPerson and closes only when the insert went through. The
 * id then travels back through PersonId() to the search. Schema names are checked before they are
 * pasted into SQL, since a name cannot be bound; the values are bound.
 */
#include "F_KunsthistoriePerson.h"

#include "ui_F_KunsthistoriePerson.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1SqlNames.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_SearchDialog.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtWidgets/QPushButton>

namespace oxa {

namespace {

const QString kSavepoint = QStringLiteral("ny_kunstperson");

}  // namespace

TfrmKunsthistoriePerson::TfrmKunsthistoriePerson(QWidget* parent, std::shared_ptr<IOxaDBServices> services,
                                                 const QString& schema, const QString& name, bool withComment)
    : QDialog(parent),
      ui(std::make_unique<Ui::TfrmKunsthistoriePerson>()),
      m_services(std::move(services)),
      m_schema(schema.toLower()),
      m_withComment(withComment) {
  OXA_ASSERT(m_services != nullptr);
  if (!IsPlainSqlName(m_schema)) throw Exception(QStringLiteral("Ugyldig skjemanavn: ") + schema);
  ui->setupUi(this);
  ui->pnlKommentar->setVisible(withComment);
  if (!withComment) adjustSize();
  ui->edtNavn->setText(name);
  ui->chkOrganisasjon->setCheckState(Qt::Unchecked);
  QStringList names;
  QList<int> ids;
  m_services->FillStrings(
      QStringLiteral("select nasjonalitet, nasjonalitet_id from %1.nasjonalitet order by nasjonalitet").arg(m_schema),
      names, true, -1, &ids);
  // names and ids run in parallel, so each item carries the id that InsertNyPerson later reads as
  // currentData.
  for (int i = 0; i < names.size(); ++i) ui->cboNasjonalitet->addItem(names.at(i), ids.at(i));
  // Adding items to an empty combo box selects the first one. Index -1 undoes that, so that a land
  // counts as given only when the user picked it.
  ui->cboNasjonalitet->setCurrentIndex(-1);
  connect(ui->btnKnapper, &QDialogButtonBox::accepted, this, &TfrmKunsthistoriePerson::accept);
  connect(ui->btnKnapper, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmKunsthistoriePerson::~TfrmKunsthistoriePerson() = default;

QString TfrmKunsthistoriePerson::Name() const { return ui->edtNavn->text(); }

// Closes the dialog only after the insert succeeded. An abort is caught ahead of the general
// handler and so ends the attempt without a report; both failures return before QDialog::accept().
void TfrmKunsthistoriePerson::accept() {
  try {
    if (ui->edtNavn->text().trimmed().isEmpty()) throw Exception(QStringLiteral("Navn må fylles ut."));
    InsertNyPerson();
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    // The dialog stays open with what was typed.
    ReportError(e);
    return;
  }
  QDialog::accept();
}

// Writes the row from the controls and sets m_personId. It throws on failure, after undoing its
// own work, and leaves the report to accept().
void TfrmKunsthistoriePerson::InsertNyPerson() {
  // With no land chosen the row gets id 1 and the text "ikke oppgitt". A chosen land whose text is
  // blank keeps its own id and gets only the text replaced.
  int nationalityId = 1;
  QString nationality = QStringLiteral("ikke oppgitt");
  if (ui->cboNasjonalitet->currentIndex() >= 0) {
    nationalityId = ui->cboNasjonalitet->currentData().toInt();
    nationality = ui->cboNasjonalitet->currentText();
    if (nationality.trimmed().isEmpty()) nationality = QStringLiteral("ikke oppgitt");
  }
  // A partially checked box matches neither branch and leaves the flag an invalid QVariant,
  // distinct from "1" and "0".
  QVariant flag;
  if (ui->chkOrganisasjon->checkState() == Qt::Checked) flag = QStringLiteral("1");
  else if (ui->chkOrganisasjon->checkState() == Qt::Unchecked) flag = QStringLiteral("0");
  QString period = ui->edtPeriode->text().trimmed();
  if (period.isEmpty()) period = QStringLiteral("ikke oppgitt");

  auto* oracle = dynamic_cast<IOxaOracleDBServices*>(m_services.get());
  OXA_ASSERT(oracle != nullptr);
  // A failed insert must not take the caller's pending work with it: it is undone to here alone.
  m_services->Savepoint(kSavepoint);
  try {
    // The id is drawn before the insert, so it can be returned without reading the row back.
    const int id = oracle->GetNextSequenceValue(m_schema + QStringLiteral(".person_id_seq"));
    db::Query q(MustGetDBSession(m_services.get()));
    // The comment's column and its placeholder are filled in or left out together, which keeps the
    // two lists equally long. The :kommentar variable further down is declared under the same
    // condition.
    q.setSql(QStringLiteral("insert into %1.person (person_id, navn, periode, er_organisasjon, nasjonalitet_id, "
                            "nasjonalitet%2) values (:id, :navn, :periode, :organisasjon, :nasjonalitet_id, "
                            ":nasjonalitet%3)")
                 .arg(m_schema, m_withComment ? QStringLiteral(", kommentar") : QString(),
                      m_withComment ? QStringLiteral(", :kommentar") : QString()));
    q.declareVariable(QStringLiteral("id"), db::DataType::Integer);
    q.declareVariable(QStringLiteral("navn"), db::DataType::Text);
    q.declareVariable(QStringLiteral("periode"), db::DataType::Text);
    q.declareVariable(QStringLiteral("organisasjon"), db::DataType::Text);
    q.declareVariable(QStringLiteral("nasjonalitet_id"), db::DataType::Integer);
    q.declareVariable(QStringLiteral("nasjonalitet"), db::DataType::Text);
    q.setVariable(QStringLiteral("id"), id);
    // The name as typed, untrimmed.
    q.setVariable(QStringLiteral("navn"), ui->edtNavn->text());
    q.setVariable(QStringLiteral("periode"), period);
    q.setVariable(QStringLiteral("organisasjon"), flag);
    q.setVariable(QStringLiteral("nasjonalitet_id"), nationalityId);
    q.setVariable(QStringLiteral("nasjonalitet"), nationality);
    if (m_withComment) {
      q.declareVariable(QStringLiteral("kommentar"), db::DataType::Text);
      q.setVariable(QStringLiteral("kommentar"), ui->memKommentar->toPlainText());
    }
    q.setMayWrite(true);
    q.execute();
    // Set only once the insert has run, for ShowNyPerson takes an id above 0 as the sign of
    // success.
    m_personId = id;
  } catch (...) {
    m_services->RollbackToSavepoint(kSavepoint);
    // Passed on after the rollback so that accept() can report it and keep the dialog open.
    throw;
  }
}

// Runs the dialog modally and turns its result into an id. Cancel raises the abort and leaves name
// untouched; any other ending without an inserted person gives -1.
int ShowNyPerson(QWidget* parent, const std::shared_ptr<IOxaDBServices>& services, const QString& schema, QString& name,
                 bool withComment) {
  OXA_ASSERT(services != nullptr);
  TfrmKunsthistoriePerson dialog(parent, services, schema, name, withComment);
  const int result = ExecModalDialog(dialog);
  if (result == QDialog::Rejected) RaiseAbort();
  if (result != QDialog::Accepted || dialog.PersonId() <= 0) return -1;
  name = dialog.Name();
  return dialog.PersonId();
}

// Only builds the setup; the callbacks run later. They therefore hold their own copies of the
// schema, the comment choice and the services function, and nothing of this call's locals by
// reference.
TPersonSoekOppsett KunsthistoriePersonSoek(std::function<std::shared_ptr<IOxaDBServices>()> services,
                                           const QString& schema, bool withComment) {
  const QString s = schema.toLower();
  if (!IsPlainSqlName(s)) throw Exception(QStringLiteral("Ugyldig skjemanavn: ") + schema);
  TPersonSoekOppsett search;
  search.caption = QStringLiteral("Legg til person tilknyttet verket");
  search.hidden = {QStringLiteral("PERSON_ID")};
  search.configure = [](TOxaSearchDialog& dialog) {
    dialog.setObjectName(QStringLiteral("VerkPersonSearchDialog"));
    dialog.SetAutoReturn(false);
    dialog.SetMultiSelect(false);
    dialog.SetSearchTextLabel(QStringLiteral("Søke&tekst"));
    dialog.SetHeigth(280);
    dialog.Position = dpOwnerFormCenter;
    dialog.ReopenPosition = roRelativeLastPosition;
  };
  // The typed text is bound, never pasted; the user's own % and _ stay wildcards.
  search.query = [s](QString& text, QString& sql, QVariantMap& binds) {
    // The inner join leaves out persons whose nasjonalitet_id matches no land.
    sql = QStringLiteral("SELECT person.person_id, person.Navn, nasjonalitet.nasjonalitet, person.periode "
                         "FROM %1.person person JOIN %1.nasjonalitet nasjonalitet "
                         "ON person.nasjonalitet_id = nasjonalitet.nasjonalitet_id")
              .arg(s);
    // An empty text adds no condition and lists all joined persons. Otherwise both sides are
    // upper-cased: "munch" is bound as "%MUNCH%" and finds the name "Edvard Munch".
    if (!text.isEmpty()) {
      sql += QStringLiteral(" WHERE Upper(person.NAVN) LIKE :tekst");
      binds.insert(QStringLiteral("tekst"), QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%')));
    }
    // By position in the select list: name first, then land.
    sql += QStringLiteral(" ORDER BY 2, 3");
  };
  // The new person is inserted in the viewer's transaction and saved with the work.
  search.newPerson = [services = std::move(services), s, withComment](QWidget* parent, QString& name) -> QVariant {
    const int id = ShowNyPerson(parent, services(), s, name, withComment);
    // -1 becomes an invalid QVariant, the callback's way of saying that there is no new person. A
    // cancelled dialog does not get here, since its abort passes straight through.
    return id == -1 ? QVariant() : QVariant(id);
  };
  search.newPersonButtonName = QStringLiteral("NyPerson");
  return search;
}

// Looks the code up through the person's land and writes it to the current classification row.
// Each missing piece, such as a closed or empty set, a null person id or a land without a code,
// ends in false with nothing changed.
bool FyllLandskodeFraPerson(IOxaDBServices& services, const QString& schema, db::DataSet* persons,
                            db::DataSet* klassifikasjon) {
  if (!klassifikasjon->active() || klassifikasjon->isEmpty() || !persons->active() || persons->isEmpty()) return false;
  // A code already there is kept, whatever land the person has.
  if (!klassifikasjon->fieldByName(QStringLiteral("LANDSKODE")).isNull()) return false;
  const QVariant personId = persons->fieldByName(QStringLiteral("PERSON_ID")).value();
  if (personId.isNull() || !personId.isValid()) return false;
  const QString s = schema.toLower();
  if (!IsPlainSqlName(s)) throw Exception(QStringLiteral("Ugyldig skjemanavn: ") + schema);
  db::Query q(MustGetDBSession(&services));
  q.setSql(QStringLiteral(
               "select n.landskode from %1.person p join %1.nasjonalitet n on n.nasjonalitet_id = p.nasjonalitet_id "
               "where p.person_id = :person_id")
               .arg(s));
  q.declareVariable(QStringLiteral("person_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("person_id"), personId);
  q.execute();
  if (q.eof() || q.fieldIsNull(0) || q.fieldAsString(0).isEmpty()) return false;
  const QString code = q.fieldAsString(0);
  RunWithRefusalInWords([&] {
    // Only a row being browsed needs edit(); one already being edited or inserted goes on in its
    // state. The value is set but not posted here.
    if (klassifikasjon->state() == db::DataSetState::Browse) klassifikasjon->edit();
    klassifikasjon->fieldByName(QStringLiteral("LANDSKODE")).setValue(code);
  });
  return true;
}

}  // namespace oxa
