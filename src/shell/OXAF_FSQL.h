#pragma once
// The SQL window: SQL typed by the user and run on a session of the window's own. A query shows
// its rows in the grid; any other statement reports the rows it changed and waits for "Lagre
// endringer" or "Forkast endringer". Users without write access (the DEVELOPER role, or a row
// with kan_oppdatere = 1 in oxa_metadata.v_sql_vindu_tilgang) may only run queries ("SELECT ..."
// or "WITH ..."), one statement per run, in a read-only transaction that is rolled back after it.
// Closing the window rolls back what was not saved.

#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace oxa {

namespace db {
class Session;
}
class IOxaDBServices;

class TOXAFormSQL : public QWidget {
  Q_OBJECT
 public:
  // Logs on like the given services (same user, schema and roles) on a session of its own.
  explicit TOXAFormSQL(IOxaDBServices& services, QWidget* parent = nullptr);
  ~TOXAFormSQL() override;

  // Whether the text is a query by its first word.
  static bool IsQuery(const QString& text);
  // Whether the window's user may run statements other than queries.
  bool HasWriteAccess();
  db::Session* Session() const;

  QPlainTextEdit* Memo = nullptr;
  QTableWidget* Grid = nullptr;
  QLabel* OutcomePanel = nullptr;
  QLabel* ErrorPanel = nullptr;
  QAction* ActionRun = nullptr;
  QAction* ActionCommit = nullptr;
  QAction* ActionRollback = nullptr;
  QAction* ActionClear = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Run();
  void UpdateActions();
  std::shared_ptr<IOxaDBServices> m_services;
};

}  // namespace oxa
