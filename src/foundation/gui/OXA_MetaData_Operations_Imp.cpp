/*
 * Turns rows of operation metadata into objects that menus can offer and handlers can run. A
 * system loads them into a list; the list picks the ones that fit a table and a kind of use and
 * builds menu entries carrying their internal ids. Running an operation packs the objects into an
 * arguments object and passes it to the operation's handler, set from outside or, for
 * single-object procedures, built while the row is read. That built-in handler collects ids, calls
 * the procedure for them on a worker thread over a cloned connection, and then commits or rolls
 * back the whole run by the user's answer.
 */
#include "OXA_MetaData_Operations_Imp.h"

#include "F_BekreftDrastiskOperasjon.h"
#include "F_BekreftOperasjon.h"
#include "L1SqlNames.h"
#include "L1DebugWindow.h"
#include "L1String.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectLists.h"
#include "db/DbError.h"
#include "db/Query.h"

#include "OXA_Job.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <atomic>

namespace oxa {

namespace {
// Internal ids: 1, 2, 3 ... in the order operations are made; they live for the run only.
int g_internalIDCounter = 0;
}  // namespace

// ---- Arguments ------------------------------------------------------------------------------------

TOxaOperationArguments::TOxaOperationArguments(quint8 kind, std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                                               std::shared_ptr<IOxaTableObjectIterator> targetObjects,
                                               std::shared_ptr<IOxaDBServices> services)
    : m_services(std::move(services)),
      m_sourceObjects(std::move(sourceObjects)),
      m_targetObjects(std::move(targetObjects)),
      m_kind(kind) {}

// ---- Operation ------------------------------------------------------------------------------------

TOxaOperation::TOxaOperation() : m_internalID(++g_internalIDCounter) {}

// The flags come from the metadata columns, or are fixed for single-object procedures. A kind
// outside the three raises an assertion instead of counting as unsupported.
bool TOxaOperation::Supports(quint8 kind) {
  switch (kind) {
    case okRowToRow: return m_rowToRow;
    case okRowToTable: return m_rowToTable;
    case okOperationOnRows: return m_onRows;
    default: RaiseAssertion(QStringLiteral("Ukjent operasjonstype (Supports)"), __FILE__, __LINE__);
  }
}

// Shared by both ReadFromDataset versions, which read ER_DRASTISK themselves. The name is read
// before the table lookup so that the exception can tell which operation lacks its table. The
// table is kept as a bare pointer into the model, and later lookups compare that pointer, so an
// operation only matches tables of the model it was read from.
void TOxaOperation::ReadCommon(IOxaMetaDataRows& rows, IOXAMetaData& model) {
  const qint64 tableID = rows.AsInteger(QStringLiteral("TABELL_ID"));
  m_name = rows.AsString(QStringLiteral("NAVN"));
  m_caption = rows.AsString(QStringLiteral("TITTEL"));
  m_table = model.FindTableByID(int(tableID));
  if (!m_table)
    throw Exception(QStringLiteral("Klarte ikke finne tabell for tableID=") + QString::number(tableID) +
                    QStringLiteral(" som burde være assosiert med tabell i forbindelse med operasjon: ") + m_name);
  m_schemaName = m_table->SKJEMA();
  m_tableName = m_table->NAVN();
}

// Sets no handler: one has to come through SetHandler, and until then Applies turns the operation
// down and Execute throws.
void TOxaOperation::ReadFromDataset(IOxaMetaDataRows& rows, IOXAMetaData& model) {
  ReadCommon(rows, model);
  m_rowToRow = L1String::StrToBool(rows.AsString(QStringLiteral("RAD_MOT_RAD")));
  m_rowToTable = L1String::StrToBool(rows.AsString(QStringLiteral("RAD_MOT_TABELL")));
  m_onRows = L1String::StrToBool(rows.AsString(QStringLiteral("OPERASJON_PAA_RAD")));
  m_allRows = L1String::StrToBool(rows.AsString(QStringLiteral("ALLE_RADER_I_RESULTATSETT")));
  m_drastic = L1String::StrToBool(rows.AsString(QStringLiteral("ER_DRASTISK")));
  // Stays null when the column is null or the model does not know the table; Applies then leaves
  // the decision to the handler's CanHandle.
  m_sourceTable = nullptr;
  if (!rows.IsNull(QStringLiteral("KILDE_TABELL_ID")))
    m_sourceTable = model.FindTableByID(int(rows.AsInteger(QStringLiteral("KILDE_TABELL_ID"))));
}

void TOxaOperation::Execute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                            std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
                            std::shared_ptr<IOxaDBServices> services) {
  if (!m_handler) throw Exception(QStringLiteral("No Operation Handler"));
  auto arguments = std::make_shared<TOxaOperationArguments>(kind, std::move(sourceObjects), std::move(targetObjects),
                                                            std::move(services));
  // Needs the operation to be owned by a shared_ptr already, as the ones LoadFromDatabase makes
  // are; on an operation made on the stack, shared_from_this would throw.
  arguments->SetOperation(shared_from_this());
  m_handler->Execute(arguments);
}

// Answers whether the user confirmed, not whether anything was stored: a run the user undoes at
// the handler's own question still gives true. Without a handler it answers false and asks
// nothing, where Execute throws. Failures in Execute pass through to the caller.
bool TOxaOperation::ConfirmAndExecute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                                      std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
                                      std::shared_ptr<IOxaDBServices> services) {
  if (!m_handler) return false;
  const bool yes = m_drastic ? ConfirmDrastic() : ConfirmOperation(this);
  if (yes) Execute(std::move(sourceObjects), std::move(targetObjects), kind, std::move(services));
  return yes;
}

bool TOxaOperation::ConfirmDrastic() {
  OXA_ASSERT(m_drastic);
  // The qualification picks the free function; the bare name would find this member, which takes
  // no argument.
  return oxa::ConfirmDrastic(this);
}

void TOxaOperation_OracleSingleObject::ReadFromDataset(IOxaMetaDataRows& rows, IOXAMetaData& model) {
  ReadCommon(rows, model);
  m_procedureName = rows.AsString(QStringLiteral("PROSEDYRENAVN"));
  // The view's query brings no columns for these flags, so they are fixed: the operation works on
  // rows, and BuildMenu may offer it for all rows as well.
  m_rowToRow = false;
  m_rowToTable = false;
  m_onRows = true;
  m_allRows = true;
  m_drastic = L1String::StrToBool(rows.AsString(QStringLiteral("ER_DRASTISK")));
  m_sourceTable = nullptr;
  // The handler's constructor throws on a name it refuses, which makes LoadFromDatabase leave this
  // row out. The handler keeps its own copy of the caption, so a later SetCaption changes the menu
  // but not the handler's messages.
  m_handler = std::make_shared<TOxaOperationHandler_OracleSingleObject>(model.GetDBServices(), m_caption,
                                                                        m_procedureName);
}

// ---- The single-object handler ---------------------------------------------------------------------

TOxaOperationHandler_OracleSingleObject::TOxaOperationHandler_OracleSingleObject(
    std::shared_ptr<IOxaDBServices> services, const QString& caption, const QString& procedureName)
    : m_services(std::move(services)), m_procedureName(procedureName), m_caption(caption) {
  OXA_ASSERT(m_services);
  OXA_ASSERT(!m_procedureName.isEmpty());
  // SQL cannot take a procedure name as a bound value, so RunCalls has to paste it into the
  // statement text. The check therefore belongs here, before a handler with that name can exist.
  if (!IsProcedureName(m_procedureName))
    throw Exception(QStringLiteral("Ugyldig prosedyrenavn for operasjonen ") + caption + QStringLiteral(": ") +
                    m_procedureName);
}

bool TOxaOperationHandler_OracleSingleObject::IsProcedureName(const QString& name) {
  // The 2 is the largest number of dotted parts: a name alone, or a schema and a name.
  return IsQualifiedSqlName(name, 2);
}

// Objects and rows are counted apart because several rows can carry the same id. With caption
// Slett, 1 id and 3 rows the text says "1 objekt (3 rader)"; with 2 ids and 2 rows it says "2
// objekter (2 rader)".
QString TOxaOperationHandler_OracleSingleObject::CommitQuestion(const QString& caption, int ids, int rows) {
  return QStringLiteral("Operasjonen \"") + caption + QStringLiteral("\" ble utført på ") + QString::number(ids) +
         QStringLiteral(" objekt") + (ids == 1 ? QString() : QStringLiteral("er")) + QStringLiteral(" (") +
         QString::number(rows) + QStringLiteral(" rad") + (rows == 1 ? QString() : QStringLiteral("er")) +
         QStringLiteral(").\r\n\r\nEr du sikker på at du ønsker å lagre dette?");
}

namespace {

// The ids a run acts on, each once, in the order the rows bring them, and for each the number of
// rows before its first row: a run stopped after some of them tells the rows it got through.
struct RunTargets {
  QStringList ids;
  QList<int> rowsBefore;
  int rows = 0;
  // For rows with the ids A, A, B, empty, C the list is A, B, C, rowsBefore is 0, 2, 4 and rows is
  // 5. Stopped after 1 id, the run got through rowsBefore[1] = 2 rows; after 2 ids, 4 rows; after
  // all 3 there is no next entry, and the total of 5 is used.
  int RowsThrough(int done) const { return done < ids.size() ? rowsBefore[done] : rows; }
};

// Walks the rows once, start to end, with no event let in between: what a window's data set holds
// cannot change under the walk, and the run after it no longer looks at the data set.
RunTargets TakeTargets(IOxaTableObjectIterator* targets) {
  RunTargets taken;
  // No iterator means no ids, and Execute then ends without a call or a question.
  if (!targets) return taken;
  QSet<QString> seen;
  for (targets->First(); !targets->Eof(); targets->Next()) {
    const QString id = targets->CurrentObjectID();
    if (!id.isEmpty() && !seen.contains(id)) {
      seen.insert(id);
      taken.ids << id;
      taken.rowsBefore << taken.rows;
    }
    // Counts repeated rows and rows without an id too, so the total matches what was walked, not
    // what was called.
    ++taken.rows;
  }
  return taken;
}

// How far a run has come, with Stopp. Stopp lets the object being done finish; the window stays
// up (and the program blocked) until the run has ended, so that nothing is started beside it.
class RunProgressDialog final : public QProgressDialog {
 public:
  RunProgressDialog(const QString& caption, int total) {
    setObjectName(QStringLiteral("OperationProgress"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, total);
    m_bar->setValue(0);
    // Written to the bar itself: the dialog's own setValue runs events when the dialog is modal.
    setBar(m_bar);
    setCancelButtonText(QStringLiteral("Stopp"));
    setAutoClose(false);
    setAutoReset(false);
    setWindowModality(Qt::ApplicationModal);
    // Stopp asks the run to stop; the dialog would otherwise hide itself at once.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    m_caption = caption;
    ShowDone(0);
    // Qt shows the dialog by itself when this time has passed, so a run shorter than half a second
    // shows none. The bar must already stand at its minimum here, since Qt restarts its timer only
    // then.
    setMinimumDuration(500);
  }
  void ShowDone(qint64 done) {
    m_bar->setValue(int(done));
    // Once Stopp is pressed the bar may still move for the object being finished, but the text
    // about stopping must not be overwritten.
    if (!m_stopping)
      setLabelText(QStringLiteral("Utfører \"%1\": %2 av %3 objekter").arg(m_caption).arg(done).arg(m_bar->maximum()));
  }
  void ShowStopping() {
    m_stopping = true;
    setLabelText(QStringLiteral("Stopper etter objektet som utføres nå ..."));
    if (auto* stop = findChild<QPushButton*>()) stop->setEnabled(false);
  }
  std::function<void()> OnShown;

 protected:
  void showEvent(QShowEvent* event) override {
    QProgressDialog::showEvent(event);
    // Tells RunCalls that the dialog is up, so that it can begin to let user input through.
    if (OnShown) OnShown();
  }
  // Esc and the window's close button stop as Stopp does, and leave the dialog up.
  void reject() override { Q_EMIT canceled(); }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    Q_EMIT canceled();
  }

 private:
  QProgressBar* m_bar = nullptr;
  QString m_caption;
  bool m_stopping = false;
};

// Calls the procedure for each id on the session, on a thread of its own, while this thread shows
// the progress; answers how many ids were done before the end or Stopp. Raises what failed.
int RunCalls(db::Session* session, const QString& procedureName, const QString& caption, const QStringList& ids) {
  // Written on the job's thread and read on this one. It grows only after a call has succeeded, so
  // a call that fails is not counted.
  std::atomic<int> done{0};
  // Captures by reference, which holds because this function does not go on until the job has
  // stopped running.
  TOxaFunctionJob job([&](TOxaFunctionJob::Reporter& report) {
    db::Query query(session);
    // The name was checked to be a plain (schema.)name; the id travels as a bound value.
    query.setSql(QStringLiteral("call ") + procedureName + QStringLiteral("(:object_id)"));
    query.declareVariable(QStringLiteral("object_id"), db::DataType::Text);
    for (const QString& id : ids) {
      // Stopp is looked at between calls only; a call already under way is not interrupted.
      if (report.isCancelled()) break;
      query.setVariable(QStringLiteral("object_id"), id);
      query.execute();
      report.setProgress(++done, ids.size());
    }
  });
  std::unique_ptr<RunProgressDialog> dialog;
  QEventLoop loop;
  // Without a widget application, or off the GUI thread, there is no dialog and no Stopp, and the
  // loop below just waits for the job to end.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && IsGuiThread()) {
    dialog = std::make_unique<RunProgressDialog>(caption, int(ids.size()));
    QObject::connect(&job, &TOxaJob::progressChanged, dialog.get(),
                     [d = dialog.get()](qint64 count, qint64) { d->ShowDone(count); });
    QObject::connect(dialog.get(), &QProgressDialog::canceled, &job, [&job, d = dialog.get()] {
      job.cancel();
      d->ShowStopping();
    });
    // The event flags are fixed for as long as one exec lasts. Quitting here makes the while loop
    // below start exec again, now with user input allowed, so that Stopp can be pressed.
    dialog->OnShown = [&loop] { loop.quit(); };
  }
  // Connected before the start, so that a job that ends at once is not missed.
  QObject::connect(&job, &TOxaJob::finished, &loop, &QEventLoop::quit);
  job.start();
  // Until the dialog shows, and with it the block on the program's other windows, the user's
  // input waits: a short run is over before that, and nothing was started beside it.
  while (job.isRunning())
    loop.exec(dialog && dialog->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  // The modal dialog goes away before an error is raised or the caller puts up its question.
  dialog.reset();
  if (job.result() == TOxaJob::Result::Failed) throw Exception(job.errorText());
  return done.load();
}

}  // namespace

void TOxaOperationHandler_OracleSingleObject::Execute(std::shared_ptr<IOxaOperationArguments> arguments) {
  OXA_ASSERT(arguments);
  // The event loop in RunCalls and the question box can both let a new start in on this same
  // thread while the clone is in use, so this test comes before anything touches the clone.
  if (m_running)
    throw Exception(QStringLiteral("Operasjonen \"") + m_caption +
                    QStringLiteral("\" kjører allerede. Vent til den er ferdig før den startes på nytt."));
  // Made at the first run and kept for later ones. Having its own connection keeps the commit or
  // rollback below to this handler's calls, apart from work on the program's own connection.
  if (!m_clone) m_clone = m_services->CloneConnection();
  db::Session* session = MustGetDBSession(m_clone.get());
  m_running = true;
  // Clears the flag on each way out, also the early return and the exceptions. Setting it only
  // after the clone and its session are in place means that a failed connection does not block the
  // next try.
  const auto ended = qScopeGuard([this] { m_running = false; });
  try {
    RunTargets targets;
    {
      auto wait = TOxaWaitManager::CreateWait();
      targets = TakeTargets(arguments->GetTargetObjects().get());
      wait->RestoreCursor();
    }
    const int done = targets.ids.isEmpty() ? 0 : RunCalls(session, m_procedureName, m_caption, targets.ids);
    if (done == 0) {
      // Stopped before the first object: there is nothing to keep.
      if (!targets.ids.isEmpty()) m_clone->Rollback();
      return;
    }
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    CommitQuestion(m_caption, done, targets.RowsThrough(done)), QMessageBox::Ok | QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("OperationCommitQuestion"));
    // The caption comes from metadata; with Qt's automatic format, text that looks like markup
    // would be rendered instead of shown.
    box.setTextFormat(Qt::PlainText);
    // Any answer but Ok, closing the box included, undoes the run.
    const bool store = ExecModalDialog(box) == QMessageBox::Ok;
    auto wait = TOxaWaitManager::CreateWait();
    if (store) m_clone->Commit();
    else m_clone->Rollback();
  } catch (const EAbort&) {
    // Passed on as it is, unlike other failures, which are wrapped in a message about the
    // procedure.
    m_clone->Rollback();
    throw;
  } catch (const std::exception& error) {
    try {
      m_clone->Rollback();
    } catch (const db::DbError&) {
      // The failure that brought us here says more than the failed rollback after it.
    }
    const auto* ours = dynamic_cast<const Exception*>(&error);
    throw Exception(QStringLiteral("Klarte ikke utføre operasjonen som kaller Oarcle prosedyren: ") + m_procedureName +
                    QStringLiteral(" fordi: \r\n\r\n") + (ours ? ours->message() : QString::fromUtf8(error.what())));
  }
}

// ---- The list -------------------------------------------------------------------------------------

int TOxaOperations::Add(std::shared_ptr<IOxaOperation> operation) {
  OXA_ASSERT(operation);
  m_items.append(std::move(operation));
  return int(m_items.size()) - 1;
}

std::shared_ptr<IOxaOperation> TOxaOperations::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < m_items.size());
  return m_items.at(index);
}

// Ignores case in all three names. When several operations match, the first one added is returned.
std::shared_ptr<IOxaOperation> TOxaOperations::FindByName(const QString& schemaName, const QString& tableName,
                                                          const QString& name) {
  for (const auto& op : m_items)
    if (L1String::SameTextCI(op->GetSchemaName(), schemaName) && L1String::SameTextCI(op->GetTableName(), tableName) &&
        L1String::SameTextCI(op->GetName(), name))
      return op;
  return nullptr;
}

std::shared_ptr<IOxaOperation> TOxaOperations::FindByTableAndName(TOxaMetaData_Table* table, const QString& name) {
  OXA_ASSERT(table);
  for (const auto& op : m_items)
    if (op->GetTable() == table && L1String::SameTextCI(op->GetName(), name)) return op;
  return nullptr;
}

// The way back from a menu entry, whose data holds this id. Ids start at 1, so 0, which an action
// without data gives as a number, finds nothing.
std::shared_ptr<IOxaOperation> TOxaOperations::FindByInternalID(int internalID) {
  for (const auto& op : m_items)
    if (op->GetInternalID() == internalID) return op;
  return nullptr;
}

bool TOxaOperations::Applies(IOxaOperation& op, TOxaOperationArguments* arguments, TOxaMetaData_Table* table,
                             quint8 kind) {
  // Operations without a handler are never offered, whatever their flags say.
  if (op.GetTable() != table || !op.GetHandler() || !op.Supports(kind)) return false;
  // Must stay ahead of the lines below, which use the source objects: for this kind the callers
  // allow them to be null.
  if (kind == okOperationOnRows) return true;
  // A declared source table decides alone: the common table of the source objects has to be that
  // one, and the handler is not asked.
  if (TOxaMetaData_Table* source = op.GetSourceTable()) return arguments->GetSourceObjects()->CommonTable() == source;
  // The deleter does nothing because the arguments live on the caller's stack. A handler must not
  // keep this pointer after CanHandle returns.
  return op.GetHandler()->CanHandle(std::shared_ptr<IOxaOperationArguments>(arguments, [](IOxaOperationArguments*) {}));
}

bool TOxaOperations::HasApplicableOperations(std::shared_ptr<IOxaTableObjectIterator> sourceObjects, quint8 kind,
                                             TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  if (kind != okOperationOnRows) OXA_ASSERT(sourceObjects);
  TOxaOperationArguments arguments(kind, sourceObjects, nullptr);
  for (const auto& op : m_items) {
    // Set anew for each operation, so that a handler asked by Applies sees the one being tested.
    arguments.SetOperation(op);
    if (Applies(*op, &arguments, table, kind)) return true;
  }
  return false;
}

std::shared_ptr<IOxaOperations> TOxaOperations::GetApplicableOperations(
    std::shared_ptr<IOxaTableObjectIterator> sourceObjects, std::shared_ptr<IOxaTableObjectIterator> targetObjects,
    TOxaMetaData_Table* table, quint8 kind) {
  OXA_ASSERT(table);
  if (kind != okOperationOnRows) OXA_ASSERT(sourceObjects);
  // A new list over the same operation objects, in the same order; a handler set later shows
  // through both lists.
  auto result = std::make_shared<TOxaOperations>();
  TOxaOperationArguments arguments(kind, sourceObjects, targetObjects);
  for (const auto& op : m_items) {
    arguments.SetOperation(op);
    if (Applies(*op, &arguments, table, kind)) result->Add(op);
  }
  return result;
}

// An operation Slett that allows all rows gives two entries, "Slett  (Markerte rader)" and "Slett
// (Alle rader)". Both carry the same internal id, so the click receiver has to tell them apart by
// the ending of the text.
void TOxaOperations::BuildMenu(QMenu* menu, bool clearFirst, const TOxaOperationMenuClick& onClick,
                               bool addAllRowsEntries) {
  OXA_ASSERT(menu);
  if (clearFirst) menu->clear();
  auto addItem = [&](const std::shared_ptr<IOxaOperation>& op, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setData(op->GetInternalID());
    // The callback is captured by value, since the caller's object may be gone by the time of the
    // click. With the menu as context, the connection ends when the menu does.
    QObject::connect(item, &QAction::triggered, menu, [onClick, item] {
      if (onClick) RunHandled([&] { onClick(item); });
    });
  };
  for (const auto& op : m_items) {
    if (addAllRowsEntries && op->GetAllRowsInResult()) {
      addItem(op, op->GetCaption() + kMarkedRowsSuffix);
      addItem(op, op->GetCaption() + kAllRowsSuffix);
    } else {
      addItem(op, op->GetCaption());
    }
  }
}

// ---- The system -----------------------------------------------------------------------------------

TOxaOperationSystem::TOxaOperationSystem() : m_operations(std::make_shared<TOxaOperations>()) {}

// Operations must be loaded first, because a handler is attached only to one already in the list.
// A miss gives a warning and false, and the handler is not kept for later.
bool TOxaOperationSystem::RegisterOperationHandler(const QString& schemaName, const QString& tableName,
                                                   const QString& operationName,
                                                   std::shared_ptr<IOxaOperationHandler> handler) {
  OXA_ASSERT(handler);
  if (auto op = m_operations->FindByName(schemaName, tableName, operationName)) {
    op->SetHandler(std::move(handler));
    return true;
  }
  DebugWindow().Warning(QStringLiteral("Fant ikke Operasjon med navn: ") + operationName +
                        QStringLiteral(" (og riktig skjema og tabellnavn)"));
  return false;
}

void TOxaOperationSystem::LoadFromDatabase(std::shared_ptr<IOxaMetaDataConnection> connection, IOXAMetaData& model,
                                           int applicationID) {
  OXA_ASSERT(connection);
  {
    // The enclosing block lets go of this row set before the next query opens its own.
    auto rows = connection->OpenRows(
        QStringLiteral("SELECT * FROM SKJEMA__OPERASJON WHERE TABELL_ID IN (SELECT TABELL_ID FROM "
                       "MA_SKJEMA__TABELL_FOR_APPL WHERE APPLIKASJON_ID = %1)")
            .arg(applicationID));
    for (; !rows->Eof(); rows->Next()) {
      // A table of the application that the model left out for its names (told as it was read)
      // takes its operations along.
      if (!model.FindTableByID(int(rows->AsInteger(QStringLiteral("TABELL_ID"))))) continue;
      auto op = std::make_shared<TOxaOperation>();
      // An exception here ends the whole load, unlike in the loop over the view below.
      op->ReadFromDataset(*rows, model);
      m_operations->Add(op);
    }
  }
  // This query does not filter by application, so it can bring rows for tables the model lacks.
  // ReadCommon throws for those, and they are skipped with a warning like rows with a refused
  // procedure name.
  auto rows = connection->OpenRows(
      QStringLiteral("SELECT navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn FROM "
                     "OXA_METADATA.v_operasjon_imp_enkeltobjekt"));
  for (; !rows->Eof(); rows->Next()) {
    auto op = std::make_shared<TOxaOperation_OracleSingleObject>();
    try {
      op->ReadFromDataset(*rows, model);
    } catch (const std::exception& error) {
      const auto* ours = dynamic_cast<const Exception*>(&error);
      DebugWindow().Warning(QStringLiteral("Exception under lesing av operationsmetadata: ") +
                            (ours ? ours->message() : QString::fromUtf8(error.what())));
      // The dropped operation has already taken an internal id, so the ids in the list can have
      // gaps.
      continue;
    }
    m_operations->Add(op);
  }
}

void InitOXA_MetaData_Operations() {
  InitF_BekreftOperasjon();
  // Each call of the maker gives a new system with an empty list of its own.
  MetaDataPartMakers().CreateOperationSystem = [] { return std::make_shared<TOxaOperationSystem>(); };
}

void FinalizeOXA_MetaData_Operations() {
  // Undoes the start in reverse order: the maker goes before the confirmation list is closed down.
  MetaDataPartMakers().CreateOperationSystem = nullptr;
  FinalizeF_BekreftOperasjon();
}

}  // namespace oxa
