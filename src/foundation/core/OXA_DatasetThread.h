#pragma once
// Opening a result on a worker thread, so that the window stays responsive and the user can stop
// a long search. At most one such opening runs per session.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>

#include <functional>

namespace oxa::db {
struct BackgroundOpenResult;
class DataSet;
class Session;
}  // namespace oxa::db

namespace oxa {

class TOXADataSetThread {
 public:
  oxa::db::DataSet* DataSet() const { return m_dataSet; }
  // True when opening failed with a database error (a stopped search among them).
  bool Failed() const { return m_failed; }
  const QString& ErrorMessage() const { return m_errorMessage; }
  // 0, or 1 after a database error.
  int ReturnValue() const { return m_failed ? 1 : 0; }

 private:
  friend void OpenDataSetInBackground(oxa::db::DataSet*, const QString&, std::function<void(TOXADataSetThread&)>);
  oxa::db::DataSet* m_dataSet = nullptr;
  bool m_failed = false;
  QString m_errorMessage;
};

// Called on the main thread when the opening has ended; the thread object is gone right after.
using TDataSetThreadFinished = std::function<void(TOXADataSetThread& sender)>;

// Closes the data set, gives it the SQL (unless empty) and opens it on a worker. A database error
// is shown to the user; the callback runs in any case. Raises "Kan ikkje starte søk før det
// forrige er avslutta eller avbrutt" while the data set's session is still busy with one.
OXA_FOUNDATION_CORE_EXPORT void OpenDataSetInBackground(oxa::db::DataSet* dataSet, const QString& sql,
                                                        TDataSetThreadFinished onFinished);

// Tells the user why an opening on a worker failed, whatever failed: a database error in a
// message, a lost connection with the offer to log on again, any other error through the
// program's error routine. Nothing when it did not fail.
OXA_FOUNDATION_CORE_EXPORT void ReportBackgroundOpenFailure(const oxa::db::BackgroundOpenResult& result);

OXA_FOUNDATION_CORE_EXPORT bool IsSessionBusy(const oxa::db::Session* session);

}  // namespace oxa
