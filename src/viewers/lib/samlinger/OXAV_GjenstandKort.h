#pragma once
// The card the church, rural, textile and ethnographic collections share: one object row of the
// collection's table on tabs, its registration and proof-reading groups, the thumbnail of its
// photograph, the place of its media groups and its HTML page. Each collection's viewer gives its
// form (a .ui of its own), its table and its key sequence; the card binds every control of the
// form that names a field (the property dataField) to that field of the object's row.
//
// Everything the user changes waits in the window's session until "Lagre", which posts the row
// and commits; "Angre" and a "Nei" to the save question discard it, the window's open
// transaction included (a photograph unlinked meanwhile), so that nothing declined is committed
// later by another action. Pending means the same for the question, "Lagre" and "Angre".
//
// The "Foto" tab lists the object's photographs (the media-group frame in the form's
// pnlMediaGruppe): what is changed there waits with the card's edits and goes with its "Lagre",
// "Angre" and save question. The tab, the thumbnail and the HTML page belong to the row the card
// holds, a row made with "Ny" too: "Nytt Foto" on it saves it and files the pictures on it.

#include "oxa_viewers_samlinger_export.h"
#include "Fra_ObjektMedMediaObjekter.h"

#include <QtCore/QPointer>

class QAction;
class QLineEdit;
class QTabWidget;

namespace oxa::db {
class DataSet;
}

namespace oxa {

class TOxaFieldLinks;
class TOxaObjectViewHTML;
class TfraMediaGruppeEnhet_Enkel;

class OXA_VIEWERS_SAMLINGER_EXPORT TOXAV_GjenstandKort : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  ~TOXAV_GjenstandKort() override;

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;

  // IOxaPhotoUploading_ExternalObjectViewer
  // GJENSTAND_ID of the row as text; empty without a row. A key 0 is no object of the
  // collection's: it is refused with a message instead of being handed on.
  void GetCurrentObjectID(QString& id) override;
  // Posts the row and commits the window's session.
  void SaveChanges() override;
  bool HasCurrentObject() override;

  db::DataSet* dsetGjenstand = nullptr;
  // The table and key sequence the data set reads and numbers from now (after a renaming).
  const QString& TableName() const { return m_table; }
  const QString& KeySequence() const { return m_sequence; }

  QAction* actNy = nullptr;
  QAction* actLagre = nullptr;
  QAction* actAngre = nullptr;
  QAction* actOppfrisk = nullptr;
  QAction* actUtskrift = nullptr;
  // Enables "Lagre" and "Angre" as the session stands now.
  void UpdateActions();
  // The object's photographs (null until the viewer is connected, or with no place in the form).
  TfraMediaGruppeEnhet_Enkel* MediaGrupper() const { return m_mediagrupper; }

 protected:
  // The form is made by the descendant and handed over once (SetUpCard); the table and sequence
  // are those of its collection.
  TOXAV_GjenstandKort(QWidget* parent, const QString& designName, const QString& table, const QString& sequence);
  // Puts the form's head beside the thumbnail and its tabs below it, and binds its controls.
  void SetUpCard(QWidget* form);
  // Names another table and sequence before the connection opens the data set (the rural
  // collection's other table name).
  void RenameTable(const QString& table, const QString& sequence);

  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;

 private:
  void newObject();
  void undo();
  void printPage();
  void runCommand(const std::function<void()>& command);
  QString sql() const;
  // GJENSTAND_ID of the row shown, empty without one.
  QString shownObjectKey() const;
  // The photographs, the thumbnail and the page follow the row the card holds when it is another
  // than they show (after "Ny", "Angre"); stored: the row is on the server, and a page shown
  // before it was is asked for again.
  void followRow(bool stored);

  QString m_table;
  QString m_sequence;
  TOxaFieldLinks* m_links = nullptr;
  QPointer<QWidget> m_form;
  TOxaObjectViewHTML* m_html = nullptr;
  QLineEdit* m_museumsnr = nullptr;
  TOXA_MetaController* m_metaController = nullptr;
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  QMetaObject::Connection m_workWatch;
  // The key shown last: showing it again (after a photograph was unlinked) asks nothing.
  QString m_shownKey;
  bool m_shown = false;
  // The page and photographs shown are those of a row not yet stored.
  bool m_unsavedRowShown = false;
};

}  // namespace oxa
