/*
 * Carries one posted data-set row through the package in a fixed order: begin turns the action
 * letter into a kind and sets the applied flag, guarded sets a savepoint, the routine runs with
 * the row's values, and after an insert ToparkRowIdFor reads the new row's key back as text. A
 * failure in the routine or after it undoes the post and reaches the caller as the original
 * exception. The functions keep no state of their own between posts; what they share is the
 * wrapper's session and its transaction. The table kQuestions ties the operations to the questions
 * ToparkSporsmaal returns.
 */
#include "U_ToparkRecordUpdates.h"

#include "OXA_Basis.h"
#include "L1PackageCall.h"
#include "L1SqlNames.h"
#include "U_Topark.h"
#include "db/Query.h"
#include "db/Session.h"

#include <functional>

namespace oxa {

namespace {

using Kind = TToparkUpdateKind;

// Steps 1 and 2 of every operation: the wrapper must be there, and only inserts, updates and
// deletes are ours.
Kind begin(TTopark* topark, char action, bool& applied) {
  OXA_ASSERT(topark != nullptr);
  const Kind kind = ToparkUpdateKind(action);
  // The flag says that the action is handled here, not that it succeeded: it is set before the
  // routine runs, and a failure shows itself as an exception.
  applied = kind != Kind::None;
  return kind;
}

QVariant cur(db::DataSet& ds, const char* field) { return ds.fieldByName(QString::fromLatin1(field)).value(); }
// The value from before the edit. Where a key column may itself have been edited, this is what
// still finds the row in the table.
QVariant old(db::DataSet& ds, const char* field) { return ds.fieldByName(QString::fromLatin1(field)).oldValue(); }
QString text(db::DataSet& ds, const char* field) { return ds.fieldByName(QString::fromLatin1(field)).asString(); }

// The routine and everything after it stand or fall together: a failure after the routine has
// written (the row not found again, an id that does not match) takes the routine's rows out of
// the transaction again, so that neither a later commit keeps them nor a retry doubles them.
void guarded(TTopark* topark, const std::function<void()>& work) {
  db::Session* session = topark->Session();
  OXA_ASSERT(session != nullptr);
  // Must be read before the savepoint is set: a savepoint needs a transaction block, so afterwards
  // one would be open in either case, and the caller's could not be told from our own.
  const bool wasOpen = session->transactionBlockOpen();
  const QString savepoint = QString::fromLatin1(session->uniqueName("oxa_topark"));
  session->savepoint(savepoint);
  try {
    work();
  } catch (...) {
    try {
      // Without an earlier block the whole transaction began here, and rolling it back costs the
      // caller nothing.
      if (!wasOpen) {
        session->rollback();
      } else if (session->transactionBlockOpen()) {
        // The caller's earlier work in the block must survive, so only what came after the
        // savepoint goes. Rolling back to a savepoint leaves the savepoint itself standing, hence
        // the release after it. When the block has already ended, neither branch runs.
        session->rollbackToSavepoint(savepoint);
        session->releaseSavepoint(savepoint);
      }
    } catch (const std::exception&) {
      // The connection is gone or the transaction with it; the first failure is what the user
      // needs to hear, and nothing of the post is left on the server either way.
    }
    // With the inner handler left, this rethrows the exception from work, not one from the
    // clean-up.
    throw;
  }
  // On success the rows stay in the transaction, uncommitted; the release just drops the marker,
  // so that savepoints do not pile up over many posts.
  session->releaseSavepoint(savepoint);
}

// Compares as integers, so the number 12 and the text "12" agree; a null on either side counts as
// a mismatch. It is called inside guarded, so a mismatch also takes the inserted row out again.
void sameId(const QVariant& returned, const QVariant& row) {
  OXA_ASSERT_MSG(
      !returned.isNull() && !row.isNull() && returned.toLongLong() == row.toLongLong(),
      QStringLiteral("Pakken svarte med id %1, men raden har id %2").arg(returned.toString(), row.toString()));
}

}  // namespace

TToparkUpdateKind ToparkUpdateKind(char action) {
  // Capital letters only: 'u' falls to the default, just like a lock or a refresh.
  switch (action) {
    case 'U': return Kind::Update;
    case 'I': return Kind::Insert;
    case 'D': return Kind::Delete;
    default: return Kind::None;
  }
}

// Builds a query that yields the key as text. For STED_FOR_SAK_I_DOKUMENT with SAK_I_DOKUMENT_ID
// 12 and ID_STED 7 the statement is: select SAK_I_DOKUMENT_ID::text || ',' || ID_STED::text as
// rowid from STED_FOR_SAK_I_DOKUMENT where SAK_I_DOKUMENT_ID = :k0 and ID_STED = :k1, and the
// result is 12,7. The order of keyColumns is thus the order in the text, so callers must list the
// columns as the data set's ROWID has them.
QString ToparkRowIdFor(db::Session* session, const QString& table, const QStringList& keyColumns,
                       const QVariantList& keyValues) {
  OXA_ASSERT(session != nullptr);
  // Names and values pair up by index, and an empty list would leave the where clause without a
  // condition.
  OXA_ASSERT(keyColumns.size() == keyValues.size() && !keyColumns.isEmpty());
  // Table and columns shape the statement, so they must be names and nothing more (the function
  // is exported, and its callers are not all ours); the values are bound, never pasted.
  if (!IsQualifiedSqlName(table)) throw Exception(QStringLiteral("Ugyldig tabellnavn: «%1».").arg(table));
  QStringList texts, conditions;
  for (qsizetype i = 0; i < keyColumns.size(); ++i) {
    const QString& c = keyColumns[i];
    if (!IsPlainSqlName(c)) throw Exception(QStringLiteral("Ugyldig kolonnenavn: «%1».").arg(c));
    // The cast lets || join numbers and dates as text, and gives a text result for a single column
    // too.
    texts << QStringLiteral("%1::text").arg(c);
    // The placeholder carries the index, k0, k1 and so on; the binding loop below must build the
    // same names.
    conditions << QStringLiteral("%1 = :k%2").arg(c).arg(i);
  }
  db::Query q(session);
  // The three pieces go in with one arg call, which replaces the markers in a single pass, so a
  // percent sign in one piece is never taken for a marker.
  q.setSql(QStringLiteral("select %1 as rowid from %2 where %3")
               .arg(texts.join(QStringLiteral(" || ',' || ")), table, conditions.join(QStringLiteral(" and "))));
  for (qsizetype i = 0; i < keyValues.size(); ++i) {
    const QString name = QStringLiteral("k%1").arg(i);
    q.declareVariable(name, TPackageCall::BindTypeOf(keyValues[i]));
    q.setVariable(name, keyValues[i]);
  }
  q.execute();
  // A null key value ends here as well, since equality with null matches no row. Just the first
  // row is read, so the columns must together identify one.
  if (q.eof() || q.fieldIsNull(0)) throw Exception(QStringLiteral("Unable to get rowid for table: %1.").arg(table));
  return q.fieldAsString(0);
}

void ToparkApplyFysiskDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  const Kind kind = begin(t, action, applied);
  // One list of the eight values, in the parameter order of both NewFysiskDokument and
  // UpdateFysiskDokument; the cases below expand it into either. A field moved here without the
  // same move in both signatures would compile and send values to the wrong parameters.
  auto values = [&](auto call) {
    call(cur(ds, "DOKNR"), cur(ds, "ANTALLSIDER"), cur(ds, "ID_MAPPE"), cur(ds, "ID_SCANNINGSPERSON"),
         cur(ds, "REGISTRERT"), cur(ds, "SCANNINGSDATO"), cur(ds, "TILGANGSSATUS"), cur(ds, "ID_OPPBEVARINGSSTED"));
  };
  switch (kind) {
    case Kind::Update: guarded(t, [&] { values([&](auto... v) { t->UpdateFysiskDokument(v...); }); }); break;
    case Kind::Insert:
      guarded(t, [&] {
        values([&](auto... v) { t->NewFysiskDokument(v...); });
        // NewFysiskDokument brings no number back, so the row's own DOKNR is the key to look up.
        // newRowId gets a value on insert alone; update and delete leave it as it was.
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("FYSISK_DOKUMENT"), {QStringLiteral("DOKNR")},
                                  {ds.fieldByName(QStringLiteral("DokNr")).asInteger()});
      });
      break;
    case Kind::Delete: guarded(t, [&] { t->RemoveFysiskDokumentC(cur(ds, "DOKNR")); }); break;
    case Kind::None: break;
  }
}

void ToparkApplyLogiskDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  const Kind kind = begin(t, action, applied);
  // The ID is left out because the two routines treat it differently: the update takes it as a
  // plain value, the insert needs a variable to write into. The 17 values here follow it in both.
  auto rest = [&](auto call) {
    call(cur(ds, "DATO"), cur(ds, "ER_VEDLEGG"), cur(ds, "FAGLIG_KORREKTURDATO"), cur(ds, "FRADATO"),
         cur(ds, "FYSISK_DOKUMENT_NR"), cur(ds, "ID_DOKUMENTTYPE"), cur(ds, "ID_FAGLIG_KORREKTURPERSON"),
         cur(ds, "ID_KORREKTURPERSON"), cur(ds, "ID_REGISTRERINGSSIGNATUR"), cur(ds, "KORREKTURDATO"),
         cur(ds, "MERKNAD"), cur(ds, "REGISTRERINGSDATO"), cur(ds, "TILDATO"), cur(ds, "USIKKER"), cur(ds, "VEDLEGG"),
         cur(ds, "SIDE_HENVISNING"), cur(ds, "KARTNR"));
  };
  switch (kind) {
    case Kind::Update:
      guarded(t, [&] { rest([&](auto... v) { t->UpdateLogiskDokument(cur(ds, "ID"), v...); }); });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        // A copy, since the routine writes its id into the variable it is given and cannot write
        // into the field.
        QVariant id = cur(ds, "ID");
        rest([&](auto... v) { t->NewLogiskDokument(id, v...); });
        // Done before the lookup so that the row, newRowId and the table all name the same id, the
        // one the routine gave.
        ds.fieldByName(QStringLiteral("ID")).setValue(id);
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("LOGISK_DOKUMENT"), {QStringLiteral("ID")}, {id});
      });
      break;
    case Kind::Delete: guarded(t, [&] { t->RemoveLogiskDokumentC(cur(ds, "ID")); }); break;
    case Kind::None: break;
  }
}

void ToparkApplyLogiskDokumentA(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  const Kind kind = begin(t, action, applied);
  // The 17 values of the plain operation, then TITTEL and ER_KOPI: 19 in all, in the order of the
  // A routines.
  auto rest = [&](auto call) {
    call(cur(ds, "DATO"), cur(ds, "ER_VEDLEGG"), cur(ds, "FAGLIG_KORREKTURDATO"), cur(ds, "FRADATO"),
         cur(ds, "FYSISK_DOKUMENT_NR"), cur(ds, "ID_DOKUMENTTYPE"), cur(ds, "ID_FAGLIG_KORREKTURPERSON"),
         cur(ds, "ID_KORREKTURPERSON"), cur(ds, "ID_REGISTRERINGSSIGNATUR"), cur(ds, "KORREKTURDATO"),
         cur(ds, "MERKNAD"), cur(ds, "REGISTRERINGSDATO"), cur(ds, "TILDATO"), cur(ds, "USIKKER"), cur(ds, "VEDLEGG"),
         cur(ds, "SIDE_HENVISNING"), cur(ds, "KARTNR"), cur(ds, "TITTEL"), cur(ds, "ER_KOPI"));
  };
  switch (kind) {
    case Kind::Update:
      guarded(t, [&] { rest([&](auto... v) { t->UpdateLogiskDokumentA(cur(ds, "ID"), v...); }); });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        QVariant id = cur(ds, "ID");
        rest([&](auto... v) { t->NewLogiskDokumentA(id, v...); });
        ds.fieldByName(QStringLiteral("ID")).setValue(id);
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("LOGISK_DOKUMENT"), {QStringLiteral("ID")}, {id});
      });
      break;
    case Kind::Delete: guarded(t, [&] { t->RemoveLogiskDokumentC(cur(ds, "ID")); }); break;
    case Kind::None: break;
  }
}

namespace {

// Senders and receivers are the same apart from their table and routines.
struct PersonRole {
  const char* table;
  // Pointers to members of TTopark, called on the wrapper the operation was given. The parameter
  // types must match exactly, which is why insert has non-const references: both its values are
  // in-out.
  void (TTopark::*update)(const QVariant&, const QVariant&, const QVariant&);
  void (TTopark::*insert)(QVariant&, QVariant&);
  void (TTopark::*remove)(const QVariant&, const QVariant&);
};

void applyPersonRole(const PersonRole& role, TTopark* t, db::DataSet& ds, char action, QString& newRowId,
                     bool& applied) {
  const Kind kind = begin(t, action, applied);
  switch (kind) {
    case Kind::Update:
      // The old person finds the row; the document is the row's own.
      guarded(t, [&] {
        (t->*role.update)(old(ds, "JURIDISK_PERSON_ID"), cur(ds, "LOGISK_DOKUMENT"), cur(ds, "JURIDISK_PERSON_ID"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        QVariant person = cur(ds, "JURIDISK_PERSON_ID"), document = cur(ds, "LOGISK_DOKUMENT");
        (t->*role.insert)(person, document);
        // The key is document first, person second, the reverse of the routine's arguments: person
        // 5 on document 40 gives 40,5.
        newRowId = ToparkRowIdFor(t->Session(), QString::fromLatin1(role.table),
                                  {QStringLiteral("LOGISK_DOKUMENT"), QStringLiteral("JURIDISK_PERSON_ID")},
                                  {cur(ds, "LOGISK_DOKUMENT"), cur(ds, "JURIDISK_PERSON_ID")});
      });
      break;
    case Kind::Delete:
      guarded(t, [&] { (t->*role.remove)(cur(ds, "JURIDISK_PERSON_ID"), cur(ds, "LOGISK_DOKUMENT")); });
      break;
    case Kind::None: break;
  }
}

}  // namespace

void ToparkApplyAvsender(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  // Initialised once, on the first call, and only read after that. The table and the three
  // routines must belong together: a MOTTAKER routine in this entry would compile, since the
  // signatures are alike.
  static const PersonRole role{"AVSENDER", &TTopark::UpdateAvsender, &TTopark::NewAvsender, &TTopark::RemoveAvsender};
  applyPersonRole(role, t, ds, action, newRowId, applied);
}

void ToparkApplyMottaker(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  static const PersonRole role{"MOTTAKER", &TTopark::UpdateMottaker, &TTopark::NewMottaker, &TTopark::RemoveMottaker};
  applyPersonRole(role, t, ds, action, newRowId, applied);
}

void ToparkApplySakIDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update:
      guarded(t, [&] {
        t->UpdateSakIDokument(old(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "HENDELSE_ID"), cur(ds, "LOGISK_DOKUMENT_ID"),
                              cur(ds, "SAK_ID"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        QVariant id = cur(ds, "SAK_I_DOKUMENT_ID");
        t->NewSakIDokument(id, cur(ds, "HENDELSE_ID"), cur(ds, "LOGISK_DOKUMENT_ID"), cur(ds, "SAK_ID"));
        // The row takes the id the package gave, so that the data set finds it again.
        ds.fieldByName(QStringLiteral("SAK_I_DOKUMENT_ID")).setValue(id);
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("SAK_I_DOKUMENT"), {QStringLiteral("SAK_I_DOKUMENT_ID")},
                                  {id});
      });
      break;
    case Kind::Delete: guarded(t, [&] { t->RemoveSakIDokument(cur(ds, "SAK_I_DOKUMENT_ID")); }); break;
    case Kind::None: break;
  }
}

void ToparkApplyTemaForSakIDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update:
      guarded(t, [&] {
        // The description is part of the key, so its old value must find the row before the new
        // one can replace it: changing A to B under SAK_I_DOKUMENT_ID 12 is sent as (A, 12, B).
        t->UpdateTemaForSakIDokument(old(ds, "BESKRIVELSE"), old(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "BESKRIVELSE"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        QVariant sak = cur(ds, "SAK_I_DOKUMENT_ID");
        t->NewTemaForSakIDokument(cur(ds, "BESKRIVELSE"), sak);
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("TEMA_FOR_SAK_I_DOKUMENT"),
                                  {QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("BESKRIVELSE")},
                                  {cur(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "BESKRIVELSE")});
      });
      break;
    case Kind::Delete:
      // The remove routine takes the id first and the description second, the other way round from
      // the insert and the update.
      guarded(t, [&] { t->RemoveTemaForSakIDokument(old(ds, "SAK_I_DOKUMENT_ID"), old(ds, "BESKRIVELSE")); });
      break;
    case Kind::None: break;
  }
}

void ToparkApplyJournalnrForDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update: {
      // A journal number moves to another document only by being removed and added there.
      const QVariant was = old(ds, "LOGISK_DOKUMENT_ID"), is = cur(ds, "LOGISK_DOKUMENT_ID");
      // Compared as text, so 12 as a number and 12 as a text are equal, and so are two nulls. The
      // check stands before guarded because nothing has been written yet and there is nothing to
      // undo.
      OXA_ASSERT_MSG(was.toString() == is.toString(),
                     QStringLiteral("Journalnummeret kan ikke flyttes til et annet dokument"));
      guarded(t, [&] { t->UpdateJournalnrForDokument(was, old(ds, "JOURNALNR"), cur(ds, "JOURNALNR")); });
      break;
    }
    case Kind::Insert:
      guarded(t, [&] {
        t->NewJournalnrForDokument(cur(ds, "LOGISK_DOKUMENT_ID"), cur(ds, "JOURNALNR"));
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("JOURNALNR_FOR_DOKUMENT"),
                                  {QStringLiteral("LOGISK_DOKUMENT_ID"), QStringLiteral("JOURNALNR")},
                                  {cur(ds, "LOGISK_DOKUMENT_ID"), cur(ds, "JOURNALNR")});
      });
      break;
    case Kind::Delete:
      guarded(t, [&] { t->RemoveJournalnrForDok(old(ds, "LOGISK_DOKUMENT_ID"), old(ds, "JOURNALNR")); });
      break;
    case Kind::None: break;
  }
}

void ToparkApplyStedForSakIDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update:
      guarded(t, [&] {
        t->UpdateStedForSakIDokument(old(ds, "ID_STED"), old(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "ID_STED"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        // Both are in-out for the routine, but the lookup below reads the fields of the row again,
        // not these copies.
        QVariant sted = cur(ds, "ID_STED"), sak = cur(ds, "SAK_I_DOKUMENT_ID");
        t->NewStedForSakIDokument(sted, sak);
        // The ROWID names the key in the table's order, as the data set's ROWID column does.
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("STED_FOR_SAK_I_DOKUMENT"),
                                  {QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("ID_STED")},
                                  {cur(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "ID_STED")});
      });
      break;
    case Kind::Delete:
      guarded(t, [&] { t->RemoveStedForSakIDokument(old(ds, "ID_STED"), old(ds, "SAK_I_DOKUMENT_ID")); });
      break;
    case Kind::None: break;
  }
}

void ToparkApplyArkivtypeISakIDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update:
      guarded(t, [&] {
        t->UpdateArkivtypeSakDokument(old(ds, "ARKIVTYPE_ID"), old(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "ANTALL"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        t->NewArkivtypeISakIDokument(cur(ds, "ARKIVTYPE_ID"), cur(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "ANTALL"));
        // The key text begins with SAK_I_DOKUMENT_ID although the routine takes ARKIVTYPE_ID
        // first: SAK_I_DOKUMENT_ID 12 with ARKIVTYPE_ID 3 gives 12,3.
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("ARKIVTYPE_I_SAK_I_DOKUMENT"),
                                  {QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("ARKIVTYPE_ID")},
                                  {cur(ds, "SAK_I_DOKUMENT_ID"), cur(ds, "ARKIVTYPE_ID")});
      });
      break;
    case Kind::Delete:
      guarded(t, [&] { t->RemoveArkivtypeSakDokument(old(ds, "ARKIVTYPE_ID"), old(ds, "SAK_I_DOKUMENT_ID")); });
      break;
    case Kind::None: break;
  }
}

void ToparkApplyGjenstandISakIDokument(TTopark* t, db::DataSet& ds, char action, QString& newRowId, bool& applied) {
  switch (begin(t, action, applied)) {
    case Kind::Update:
      guarded(t, [&] {
        t->UpdateGjenstandSakDokument(cur(ds, "ID"), cur(ds, "MUSEUMSNR_FRA"), cur(ds, "MUSEUMSNR_TIL"),
                                      cur(ds, "SAK_I_DOKUMENT_ID"));
      });
      break;
    case Kind::Insert:
      guarded(t, [&] {
        QVariant id = cur(ds, "ID");
        t->NewGjenstandISakIDokument(id, cur(ds, "MUSEUMSNR_FRA"), cur(ds, "MUSEUMSNR_TIL"),
                                     cur(ds, "SAK_I_DOKUMENT_ID"));
        // Unlike the logical document, the row does not take over the routine's id; it must have
        // had that id already. A row without an ID fails here, and the insert is undone.
        sameId(id, cur(ds, "ID"));
        newRowId = ToparkRowIdFor(t->Session(), QStringLiteral("GJENSTAND_I_SAK_I_DOKUMENT"), {QStringLiteral("ID")},
                                  {id});
      });
      break;
    case Kind::Delete: guarded(t, [&] { t->RemoveGjenstandSakDokument(old(ds, "ID")); }); break;
    case Kind::None: break;
  }
}

namespace {

// One operation's questions, by the kind of post: update, insert, delete (empty: none asked).
struct OperationQuestions {
  TToparkApplyRecord operation;
  // Plain function pointers, which a lambda can become only as long as it captures nothing; the
  // data set comes in as the argument instead.
  QString (*update)(db::DataSet& ds);
  QString (*insert)(db::DataSet& ds);
  QString (*remove)(db::DataSet& ds);
};

// A function rather than a null pointer, so that ToparkSporsmaal can call the entry without
// testing it; the empty text means no question.
QString none(db::DataSet&) { return {}; }

QString logiskOppdater(db::DataSet& ds) {
  return QStringLiteral("Er du sikker på at du ønsker å oppdatere logisk_dokument med id=") + text(ds, "ID");
}
QString logiskNytt(db::DataSet&) {
  return QStringLiteral("Er du sikker på at du ønsker å opprette et nytt logisk dokument?");
}
QString logiskSlett(db::DataSet& ds) {
  return QStringLiteral("Er du sikker på at du ønsker å slette logisk_dokument med id=") + text(ds, "ID") +
         QStringLiteral("\n\n(Dette vil også slette eventuelle innskannede kopier av dette dokumentet)");
}

// One row for each operation, in no required order. A new operation needs its own row, since one
// that is not found gets an empty text, which the caller reads as no question to ask.
const OperationQuestions kQuestions[] = {
    {ToparkApplyFysiskDokument,
     [](db::DataSet& ds) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å oppdatere (fysisk) dokument med doknr=") +
              text(ds, "DOKNR");
     },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?");
     },
     [](db::DataSet& ds) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=") + text(ds, "DOKNR") +
              QStringLiteral(
                  "?\n\n(Dette vil slette alle dets eventulle logiske dokumenter samt innskannede kopier av disse)");
     }},
    {ToparkApplyLogiskDokument, logiskOppdater, logiskNytt, logiskSlett},
    {ToparkApplyLogiskDokumentA, logiskOppdater, logiskNytt, logiskSlett},
    {ToparkApplyAvsender, [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere avsender?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Ny avsender?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Er du sikker på at du ønsker å slette denne avsenderen?"); }},
    {ToparkApplyMottaker, [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere mottaker?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Ny mottaker?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Er du sikker på at du ønsker å slette denne mottakeren?"); }},
    {ToparkApplySakIDokument, [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere sak i dokument?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Ny sak i dokument?"); },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne denne saken fra dette dokumentet?");
     }},
    {ToparkApplyTemaForSakIDokument,
     [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere tema for sak i dokument?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Nytt tema for sak i dokument?"); },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne dette temaet fra denne saken?");
     }},
    // A journal number is added and changed without a question.
    {ToparkApplyJournalnrForDokument, none, none,
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne dette journalnummeret fra dette dokumentet?");
     }},
    {ToparkApplyStedForSakIDokument,
     [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere sted for sak i dokument?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Nytt sted for sak i dokument?"); },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne dette stedet fra denne saken?");
     }},
    {ToparkApplyArkivtypeISakIDokument,
     [](db::DataSet&) -> QString { return QStringLiteral("Oppdatere arkivtype vedrørende sak i dokument?"); },
     [](db::DataSet&) -> QString { return QStringLiteral("Ny arkivtype i sak dokument?"); },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne denne arkivtypen fra denne saken?");
     }},
    {ToparkApplyGjenstandISakIDokument,
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å oppdatere denne gjenstanden (i sak)?");
     },
     [](db::DataSet&) -> QString { return QStringLiteral("Ny gjenstand i sak dokument?"); },
     [](db::DataSet&) -> QString {
       return QStringLiteral("Er du sikker på at du ønsker å fjerne denne gjenstanden fra denne saken?");
     }},
};

}  // namespace

QString ToparkSporsmaal(TToparkApplyRecord operation, db::DataSet& ds, char action) {
  for (const OperationQuestions& q : kQuestions) {
    // Compares function addresses, so the caller must pass the very function it will then call
    // with the row.
    if (q.operation != operation) continue;
    switch (ToparkUpdateKind(action)) {
      case Kind::Update: return q.update(ds);
      case Kind::Insert: return q.insert(ds);
      case Kind::Delete: return q.remove(ds);
      case Kind::None: return {};
    }
  }
  return {};
}

}  // namespace oxa
