/*
 * Opens a data set on a worker and passes the outcome to the callback in a TOXADataSetThread that
 * lives only for that call.
 */
#include "OXA_DatasetThread.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"
#include "db/DbError.h"


namespace oxa {

bool IsSessionBusy(const db::Session* session) { return db::DataSet::isSessionBusy(session); }

void OpenDataSetInBackground(db::DataSet* dataSet, const QString& sql, TDataSetThreadFinished onFinished) {
  OXA_ASSERT(dataSet != nullptr);
  // Tested before the close, so a refused search leaves the data set's present result alone.
  if (IsSessionBusy(dataSet->session()))
    throw Exception(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
  dataSet->close();
  if (!sql.isEmpty()) dataSet->setSql(sql);
  dataSet->openInBackground([onFinished](db::DataSet& ds, const db::BackgroundOpenResult& result) {
    TOXADataSetThread thread;
    thread.m_dataSet = &ds;
    if (result.failed) {
      thread.m_failed = true;
      thread.m_errorMessage = result.message;
      // Reported before the callback runs, so the callback need not show the error again.
      ReportBackgroundOpenFailure(result);
    }
    if (onFinished) onFinished(thread);
  });
}

void ReportBackgroundOpenFailure(const db::BackgroundOpenResult& result) {
  if (!result.failed) return;
  // Tested before databaseError, so a lost connection never ends as a plain message.
  if (result.code == db::ErrorCode::ConnectionLost) {
    HandleException(db::DbError(result.message, QStringLiteral("08006"), result.code));
  } else if (result.databaseError) {
    ShowMessage(result.message);
  } else {
    HandleException(Exception(result.message));
  }
}

}  // namespace oxa
