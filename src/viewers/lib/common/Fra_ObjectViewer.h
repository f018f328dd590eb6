#pragma once
// The base of every object-viewer frame: a frame that shows and edits one object of one table,
// docked in a host window (the search window, mostly) that hands it a browser. The base keeps the
// browser, names every frame uniquely, and does nothing of its own beyond saying that a viewer
// which shows nothing is not finished; the concrete viewers override what they need.
//
// Host calling order: construction (CreateForTable through the class a package registered);
// SetBrowser (which connects the viewer to the browser's
// database services); GetControl, docked filling the host's page; ViewObject for each object to
// show; ViewerActivating / ViewerDeactivating on page changes; ParentWindowClosing when the host
// window is asked to close; SetBrowser(nullptr) when the host goes.

#include "oxa_viewers_common_export.h"
#include "OXA_Basis.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace oxa {

namespace db {
class DataSet;
}

class IOxaDBServices;
class TOXA_MetaController;
class TOxaMetaData_Table;
class TOxaObjectViewerFrame;

// Runs work that writes several rows into the session's open transaction, all or none: a failure
// undoes only what the work wrote (back to a savepoint when other work was pending before it, the
// whole transaction when nothing was, so that no empty transaction is left open) and raises again.
OXA_VIEWERS_COMMON_EXPORT void RunAllOrNone(IOxaDBServices& services, const std::function<void()>& work);
// The save question of a viewer's form: "Ønsker du å lagre endringene du nettopp har foretatt på
// skjemaet?"
OXA_VIEWERS_COMMON_EXPORT QString FormSaveQuestion();

// The class of a viewer frame as a package registers it: its class name and its virtual
// constructor, which makes a frame of that class for a table of the meta controller's model.
struct TOxaObjectViewerFrameClass {
  using Constructor =
      std::function<TOxaObjectViewerFrame*(QWidget* parent, TOXA_MetaController* metaController, int tableID)>;
  QString ClassName;
  Constructor CreateForTable;
  explicit operator bool() const { return static_cast<bool>(CreateForTable); }
};

class OXA_VIEWERS_COMMON_EXPORT TOxaObjectViewerFrame : public QWidget,
                                                        public IOXAObjectViewer,
                                                        public IOxaObjectViewerActivation {
  Q_OBJECT
 public:
  // The frame gets its design name followed by the running number of viewer frames made in this
  // run (of any class; the first is 1), so two frames never share a name under one owner.
  explicit TOxaObjectViewerFrame(QWidget* parent = nullptr,
                                 const QString& designName = QStringLiteral("OxaObjectViewerFrame"));
  ~TOxaObjectViewerFrame() override;

  // What packages call: a frame of the class for a table of the meta controller's model; the
  // controller is required and its model must hold the table (preconditions; no frame is left).
  template <class Frame>
  static Frame* CreateForTable(QWidget* parent, TOXA_MetaController* metaController, int tableID) {
    auto* frame = new Frame(parent);
    try {
      static_cast<TOxaObjectViewerFrame*>(frame)->InitForTable(metaController, tableID);
    } catch (...) {
      delete frame;
      throw;
    }
    return frame;
  }
  // The class of Frame, to register with the viewer registry.
  template <class Frame>
  static TOxaObjectViewerFrameClass FrameClass(const QString& className) {
    return {className, [](QWidget* parent, TOXA_MetaController* metaController, int tableID) -> TOxaObjectViewerFrame* {
              return CreateForTable<Frame>(parent, metaController, tableID);
            }};
  }

  // IOXAObjectViewer
  // The base shows that the viewer is not finished.
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // The base raises "ClearObject er ikke implemntert for denne fremviser".
  void ClearObject(bool newObject) override;
  // The base leaves the action as it is.
  void ParentWindowClosing(TCloseAction& action) override;
  // The frame itself.
  QWidget* GetControl() override;
  std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() override;
  // Keeps the browser; a browser that is there leads to ConnectToDatabase.
  void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) override;
  // Both require a browser and ask it to move, rows with the same key not skipped.
  bool NextObject() override;
  bool PreviousObject() override;

  // IOxaObjectViewerActivation: the base leaves allow as it is.
  void ViewerActivating(bool& allow) override;
  void ViewerDeactivating(bool& allow) override;

  // The browser's database services; null without a browser.
  virtual std::shared_ptr<IOxaDBServices> GetBrowserDBServices();
  // The services the viewer uses for all its SQL; the base answers the browser's.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices();

  // The table shown; null for a frame made without one.
  TOxaMetaData_Table* MetaTable() const { return m_metaTable; }

  // Picks rows into the viewer (RunAllOrNone): the rows of a failed pick are undone, the data sets
  // given are read again from what the session holds, and the failure raises. A pick that writes
  // links by a routine or a statement of its own (rows of no data set of the viewer) names them
  // with linked, asked once the pick is done: they are the viewer's pending links until the
  // session's transaction ends, and a connection the server ends names them as lost. Public: a
  // frame inside the viewer (its thumbnail, which takes photographs dropped on it) picks into it
  // as well, and its links are the viewer's pending work as the viewer's own are.
  void PickIntoRows(const std::function<void()>& pick, const QList<db::DataSet*>& shown = {},
                    const std::function<QStringList()>& linked = {});
  // The links a pick made to the rows of the ids, as the user is told of them: what (e.g.
  // "stedet") and each row's name, which the statement reads on the viewer's session as the row's
  // id and name, its %1 the list of the ids. The names are a courtesy: a row whose name cannot be
  // read is named by its id.
  QStringList LinksTo(const QString& what, const QString& sql, const QStringList& ids);
  // The running number of frames made so far in this run.
  static int InstanceCount();

 protected:
  // The moment the browser's database services become available: on every SetBrowser with a
  // browser. Empty in the base.
  virtual void ConnectToDatabase();
  // The set-up of CreateForTable after construction; a descendant that needs more overrides it
  // and calls the inherited one first.
  virtual void InitForTable(TOXA_MetaController* metaController, int tableID);

  void showEvent(QShowEvent* event) override;
  // A key that one of the viewer's own actions has belongs to the viewer while the focus is inside
  // it, also where the window hosting it has the same key (the search window searches with F5): two
  // shortcuts on one key would leave both silent.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // The user logged on again after the server had ended the session of the viewer's services.
  // Each data set of the viewer that held changes in the lost transaction (posted or typed) has
  // given them up and shows what the server holds; the base tells the user once which changes
  // were lost. A descendant that keeps state of its own beside its data sets (the state of its
  // actions, say) brings it up to date here; the base does nothing.
  virtual void SessionReconnected();
  // The viewer has read the object of the key again from the server ("Oppfrisk", "Angre"): a host
  // that shows the object's row too reads it again, so that both show what the server holds.
  void TellBrowserObjectReadAgain(const QString& key);

  // ---- Saving and discarding ----------------------------------------------------------------------
  // Whether the window holds anything unsaved for the viewer: an edit in one of its data sets (or
  // its inner frames') or the session's open transaction.
  bool HasPendingWork();
  // With work pending, asks the question (Yes/No/Cancel): "Ja" runs save (SavePendingWork when
  // none is given), "Nei" discards everything pending (DiscardPendingWork), "Avbryt" raises the
  // silent abort. Answers whether anything was pending.
  bool AskToSavePendingWork(const QString& question, const std::function<void()>& save = {});
  // Posts every edit of the viewer into the transaction and commits the session.
  void SavePendingWork();
  // Cancels every edit of the viewer (CancelEdits), rolls the session back, and tells the viewer
  // and every viewer frame inside it (PendingWorkDiscarded): nothing of it is committed later.
  void DiscardPendingWork();
  // Deletes the shown object in a transaction of its own. Work pending beside it is asked about
  // first (saveQuestion, with save as in AskToSavePendingWork); then the deletion is confirmed
  // (confirmation, Yes/No/Cancel: "Nei" ends here, "Avbryt" aborts; none asks nothing), remove
  // runs and the session commits. A removal that fails rolls back and raises: nothing else is
  // committed with it or lost by it. False when the user said "Nei".
  bool DeleteInOwnTransaction(const QString& saveQuestion, const QString& confirmation,
                              const std::function<void()>& remove, const std::function<void()>& save = {});
  // Asks about pending work as the host window closes: a cancelled question or an error (shown)
  // keeps the window open.
  void AskOnClosing(TCloseAction& action, const std::function<void()>& ask);
  // The edits of the viewer's data sets are cancelled; a viewer whose data sets depend on each
  // other cancels them in its own order and then calls the base.
  virtual void CancelEdits();
  // The window's pending work was discarded: a frame that shows rows of its own reads them again.
  // The base does nothing.
  virtual void PendingWorkDiscarded();

 private:
  void rememberClassName();
  void followSession();
  void listenToDataSets();
  void changesLost(const QString& message);
  void rowReadAgain();
  void tellBrowserReadAgain(const QString& key);

  std::shared_ptr<IOXAObjectViewerBrowser> m_browser;
  // The session whose lost changes the viewer tells of, and what it has to tell.
  QPointer<QObject> m_followedSession;
  QMetaObject::Connection m_reconnectedConnection;
  QMetaObject::Connection m_transactionEndedConnection;
  QStringList m_lostMessages;
  // What the picks linked in the session's open transaction, named for the user.
  QStringList m_pendingLinks;
  TOxaMetaData_Table* m_metaTable = nullptr;
  // For the destructor's trace, where the most derived class is no longer known.
  QString m_className;
};

}  // namespace oxa
