#pragma once
// The SQL window: SQL typed by the user and run on a session of the window's own. A query shows
// its rows in the grid; any other statement reports the rows it changed and waits for "Lagre
// endringer" or "Forkast endringer". Users without write access (the DEVELOPER role, or a row
// with kan_oppdatere = 1 in oxa_metadata.v_sql_vindu_tilgang) may only run queries ("SELECT ..."
// or "WITH ..."), one statement per run, in a read-only transaction that is rolled back after it.
// Closing the window rolls back what was not saved.
//
// A query's rows are read as the grid shows them, through a data set opened on a worker, so that a
// result of millions of rows shows its first rows at once and holds only what was read; "Stopp"
// cancels a query that is still running.

#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace oxa {

namespace db {
class DataSet;
class Session;
}  // namespace db
namespace widgets {
class DataGrid;
}
class IOxaDBServices;

class TOXAFormSQL : public QWidget {
  Q_OBJECT
 public:
  // Runs the logon dialog on a session of the window's own, offering the user and database of the
  // given services (the main logon); the password is asked for. A cancelled logon leaves the
  // window open without a connection.
  explicit TOXAFormSQL(IOxaDBServices& services, QWidget* parent = nullptr);
  ~TOXAFormSQL() override;

  // Whether the text is a query by its first word.
  static bool IsQuery(const QString& text);
  // Whether the window's user may run statements other than queries.
  bool HasWriteAccess();
  db::Session* Session() const;
  // Whether the window's session is logged on.
  bool IsConnected() const;

  QPlainTextEdit* Memo = nullptr;
  widgets::DataGrid* Grid = nullptr;
  // The query's rows, read on demand.
  db::DataSet* Data = nullptr;
  QLabel* OutcomePanel = nullptr;
  QLabel* ErrorPanel = nullptr;
  QAction* ActionRun = nullptr;
  QAction* ActionCommit = nullptr;
  QAction* ActionRollback = nullptr;
  QAction* ActionClear = nullptr;
  // Cancels the running query; enabled while one runs.
  QAction* ActionStop = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LogOn(db::Session& mainSession);
  void Run();
  void RunQuery(const QString& text, bool writer);
  void QueryEnded(bool failed, const QString& message);
  void UpdateActions();
  QTimer* m_stopping = nullptr;
  std::shared_ptr<IOxaDBServices> m_services;
};

}  // namespace oxa
