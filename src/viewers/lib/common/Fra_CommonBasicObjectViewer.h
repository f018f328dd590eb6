#pragma once
// The viewer base for objects the user edits in the viewer's own data sets and saves with an
// explicit commit. It keeps the current object's key, asks whether to save a changed object
// before leaving it, commits and rolls back with their messages, creates new objects, and tests
// cheaply whether there are unsaved changes.
//
// All database work goes through the viewer's database services (GetDBServices), which the
// host's browser supplies: the session of the viewer's own window (the search window it lives in).
// Commit and rollback act on that session alone; nothing here commits the main session or another
// window's.
//
// What a descendant supplies: ShowCurrentObject (load and show CurrentKey; an empty key shows
// nothing or the empty form of a new object; CurrentArgument holds the ViewObject request's
// argument meanwhile), CreateNewObject (insert a new object, left in the session's transaction, and
// answer its key; the base answers an empty key), and ConnectToDatabase (call the base first, then
// open fixed data sets). Its commands: "Lagre" calls Commit, "Angre" RefreshObject, "Ny"
// ClearObject(true).

#include "oxa_viewers_common_export.h"
#include "Fra_ObjectViewer.h"

namespace oxa {

// The key of the object a common basic viewer shows; asked of a viewer with dynamic_cast.
class IOxaCommonBasicObjectViewer {
 public:
  virtual ~IOxaCommonBasicObjectViewer() = default;
  virtual QString GetCurrentKey() = 0;
};

class OXA_VIEWERS_COMMON_EXPORT TOxaCommonBasicObjectViewer : public TOxaObjectViewerFrame,
                                                              public IOxaCommonBasicObjectViewer {
  Q_OBJECT
 public:
  explicit TOxaCommonBasicObjectViewer(QWidget* parent = nullptr,
                                       const QString& designName = QStringLiteral("OxaCommonBasicObjectViewer"));
  ~TOxaCommonBasicObjectViewer() override;

  // Leaves the current object (asking to save it), then shows the object of the key. A cancelled
  // save question raises the silent abort: the old object stays current and the new one is not shown.
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // Leaves the current object (asking to save it); with newObject a new object is made and shown,
  // else the viewer shows nothing. A creation that fails undoes what it wrote, shows the object
  // left as the server holds it, with its key, and raises; one the user cancels shows that object
  // again.
  void ClearObject(bool newObject) override;
  // Leaves the current object, asking to save it. A cancelled question keeps the window open
  // (caNone); another error is shown with "Avbryt" (the window stays) and "Ignorer" (it closes
  // without saving).
  void ParentWindowClosing(TCloseAction& action) override;

  QString GetCurrentKey() override { return m_currentKey; }

  // Without asking: rollback of every change (also with no object shown), then the same object
  // shown again.
  virtual void RefreshObject();
  // Posts the viewer's edits and commits the session when anything is pending. A failure is shown
  // ("Kan ikke lagre data. ...") with "Avbryt", which raises the silent abort, and "Ignorer", which
  // answers false after saying that nothing was saved and whether the changes are still pending
  // (an edit the server refused stays pending; a commit the server refused has lost them). True
  // when saved (or nothing was pending). A session the server ended is told as the program tells
  // it everywhere, with the offer to log on again, and answers false: nothing was saved, and after
  // the new logon the data sets show what the server holds.
  virtual bool Commit();
  // Cancels the viewer's edits and rolls the session back when anything is pending; failures as
  // for Commit ("Kan ikke omgjøre endringer. ..."). True when rolled back (or nothing was pending).
  virtual bool Rollback();
  // Whether there are unsaved changes: the services are asked at most once per
  // ModifiedCheckInterval; in between the last answer stands. When the question fails the viewer
  // says it is no longer connected and from then on answers false.
  virtual bool IsModified();

  bool IsConnected() const { return m_connected; }
  TOXA_MetaController* MetaController() const { return m_metaController; }
  int TableID() const { return m_tableID; }
  // Milliseconds between two real modified tests; 2000.
  int ModifiedCheckInterval = 2000;

 protected:
  void ConnectToDatabase() override;
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  // The viewer is connected again, and asks afresh whether anything is pending.
  void SessionReconnected() override;

  // Leaves the current object: nothing without one; otherwise asks to save (askToSave) or rolls
  // back, then forgets the key. A cancelled question leaves the key as it was.
  virtual void CloseCurrentObject(bool askToSave);
  // Posts the edits; when anything is pending asks "Objektet er endret. Vil du lagre endringer?"
  // with "&Lagre" (commit), "&Forkast" (rollback) and "&Avbryt" (the silent abort). A save that
  // fails and is ignored also stops here with the silent abort, so the changed object stays current.
  virtual void AskSaveIfModified();
  // A new object in the database and its key; the base answers an empty key.
  virtual QString CreateNewObject();
  // True when CreateNewObject answered no key because the new object is shown blank and made only
  // when it is saved, not because the user cancelled it.
  virtual bool NewObjectAwaitsSave() const { return false; }
  // Loads and shows CurrentKey; the base shows nothing.
  virtual void ShowCurrentObject();

  const QString& CurrentKey() const { return m_currentKey; }
  // The argument of the ViewObject call in progress; null outside it.
  std::shared_ptr<IOXAObjectViewerArgument> CurrentArgument() const { return m_currentArgument; }

 private:
  bool finishTransaction(bool commit);
  // After a failure the user chose to ignore: says what became of the changes.
  void tellNotFinished(bool commit);

  bool m_connected = false;
  TOXA_MetaController* m_metaController = nullptr;
  int m_tableID = 0;
  QString m_currentKey;
  bool m_modified = false;
  qint64 m_lastModifiedCheck = 0;  // ms since the epoch
  std::shared_ptr<IOXAObjectViewerArgument> m_currentArgument;
};

}  // namespace oxa
