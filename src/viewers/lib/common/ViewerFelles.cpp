/*
 * Supplies viewers with a register setting lookup, a test for duplicate-row errors, and a person
 * search that can also add a person. FellesPersonSoek only builds a setup of callbacks.
 * KjorPersonSoek puts such a setup into a dialog, runs it and turns the outcome into an answer.
 * The callbacks share one universe value, which configure fills as the search starts and which the
 * query and the insert then read, so configure has to run before the other two.
 */
#include "ViewerFelles.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_DOABasis.h"
#include "OXA_SearchDialog.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtWidgets/QInputDialog>

namespace oxa {

// Only a null result gives standard; an empty text held by the register comes back as it is.
QString ViewerInnstilling(IOxaDBServices& services, const QString& navn, const QString& standard) {
  TPackageCall call(MustGetDBSession(&services), QStringLiteral("PK_REGISTER"), QStringLiteral("READASSTRING"));
  call.in(QStringLiteral("P_NAVN"), navn, db::DataType::Text).returns(db::DataType::Text).readOnly();
  const QVariant verdi = call.execute().result();
  return verdi.isNull() ? standard : verdi.toString();
}

// The cast gives null for an exception that is no DbError, and the answer is then false. SQLSTATE
// 23505 is PostgreSQL's unique_violation; error code 1 is accepted as well.
bool ErDuplikat(const std::exception& e) {
  const auto* db = dynamic_cast<const db::DbError*>(&e);
  return db && (db->code() == 1 || db->sqlState() == QLatin1String("23505"));
}

TPersonSoekOppsett FellesPersonSoek(std::shared_ptr<IOxaDBServices> services, std::function<QVariant()> univers) {
  TPersonSoekOppsett s;
  s.headers = {{QStringLiteral("NAVN"), QStringLiteral("Navn")},
               {QStringLiteral("ADRESSE"), QStringLiteral("Adresse")}};
  // Held by shared pointer because the callbacks outlive this function and must all see the value
  // that configure writes. A second search with the same setup overwrites it.
  auto lest = std::make_shared<QVariant>();
  s.configure = [univers = std::move(univers), lest](TOxaSearchDialog&) { *lest = univers(); };
  // Both statements bind :univers, but :tekst is bound only where the statement has it. With a
  // null universe the comparison is never true, so only persons without a MUSEUMS_ID are listed.
  s.query = [lest](QString& text, QString& sql, QVariantMap& binds) {
    binds.insert(QStringLiteral("univers"), *lest);
    if (text.isEmpty()) {
      sql = QStringLiteral("SELECT person_id, Navn, Adresse FROM "
                           "FELLES__PERSON PERSON WHERE MUSEUMS_ID=:univers "
                           "OR MUSEUMS_ID IS NULL ORDER BY NAVN");
      return;
    }
    sql = QStringLiteral("SELECT person_id, Navn, Adresse FROM FELLES__PERSON PERSON WHERE "
                         "Upper(NAVN) LIKE :tekst "
                         "AND (MUSEUMS_ID=:univers OR MUSEUMS_ID IS NULL) ORDER BY NAVN");
    // Both sides are in upper case, so "ola" becomes "%OLA%" and finds "Nils Olavsen".
    binds.insert(QStringLiteral("tekst"), QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%')));
  };
  s.newPerson = [services = std::move(services), lest](QWidget* parent, QString& name) -> QVariant {
    QInputDialog input(parent);
    input.setWindowTitle(QStringLiteral("Legge til ny person i referansetabellen"));
    input.setLabelText(QStringLiteral("Navn"));
    input.setTextValue(name);
    // Cancel, or a name of blanks only, answers an invalid id before a sequence number is drawn or
    // a row inserted.
    if (ExecModalDialog(input) != QDialog::Accepted || input.textValue().trimmed().isEmpty()) return {};
    // Stored on the window's session, and committed with what the window saves next.
    const int id = services->SelectInteger(QStringLiteral("select nextval('oxa_felles.person_seq')"), 0);
    db::Query insert(MustGetDBSession(services.get()));
    insert.setSql(QStringLiteral("INSERT INTO FELLES__PERSON (PERSON_ID, NAVN, MUSEUMS_ID) "
                                 "VALUES (:id, :navn, :univers)"));
    insert.declareVariable(QStringLiteral("id"), db::DataType::Integer);
    insert.declareVariable(QStringLiteral("navn"), db::DataType::Text);
    insert.declareVariable(QStringLiteral("univers"), db::DataType::Integer);
    insert.setVariable(QStringLiteral("id"), id);
    insert.setVariable(QStringLiteral("navn"), input.textValue().trimmed());
    insert.setVariable(QStringLiteral("univers"), *lest);
    insert.execute();
    // The caller gets the name as stored: "  Kari " comes back as "Kari".
    name = input.textValue().trimmed();
    return id;
  };
  return s;
}

TPersonSoekSvar KjorPersonSoek(IOxaDBServices& services, QWidget* parent, const TPersonSoekOppsett& oppsett,
                               const QString& text) {
  TOxaSearchDialog search(parent);
  search.SetSession(MustGetDBSession(&services));
  search.SetCaption(oppsett.caption);
  search.SetKeyField(oppsett.keyField);
  for (const auto& [field, header] : oppsett.headers) search.Headers.push_back({field, header});
  for (const QString& field : oppsett.hidden) search.HiddenFields.push_back({field});
  search.AutoSearch = true;
  // Runs ahead of the query handler and Execute, since a setup may read here what its query binds,
  // as FellesPersonSoek does.
  if (oppsett.configure) oppsett.configure(search);
  search.SetSearchText(text);
  search.OnQueryRequest = oppsett.query;
  TPersonSoekSvar svar;
  TOxaSearchDialogCustomButton* ny = nullptr;
  if (oppsett.newPerson) {
    ny = search.AddCustomButton();
    ny->SetCaption(QStringLiteral("Ny Person"));
    if (!oppsett.newPersonButtonName.isEmpty()) ny->SetButtonName(oppsett.newPersonButtonName);
    // Captures the locals by reference, so the handler must not be called after this function has
    // returned.
    search.OnCustomButtonClick = [&](TOxaSearchDialog* sender, TOxaSearchDialogCustomButton* button,
                                     TOxaSearchDialogAction& action) {
      // Set first, so that an early return or an exception leaves the search open; only a person
      // actually made changes it to daCancel.
      action = daNone;
      if (button != ny) return;
      // Cancel in the new person's dialog goes back to the search; a failure is told there.
      try {
        QString name = sender->SearchText();
        const QVariant id = oppsett.newPerson(sender->Window(), name);
        if (!id.isValid() || id.isNull()) return;
        svar.ny = true;
        svar.id = id;
        svar.navn = name;
        action = daCancel;
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        ReportError(e);
      }
    };
  }
  // A picked row overwrites whatever the button left in the answer, so valgt and ny are never both
  // true.
  if (search.Execute()) {
    svar.valgt = true;
    svar.ny = false;
    svar.id = search.GetKeyValue(oppsett.keyField);
    svar.navn = search.GetKeyValue(oppsett.nameResult).toString();
  }
  return svar;
}

}  // namespace oxa
