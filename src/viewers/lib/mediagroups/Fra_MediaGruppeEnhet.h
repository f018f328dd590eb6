#pragma once
// The photographs of one row, or one single photograph, with their recordings, files, titles and
// persons: the older twin of the simple media-group frame. Its creator adds photographs and takes
// links away (it hands the frame an action and a callback for that); the frame edits the
// photographs' data, deletes a photograph and shows a media file.
//
// How a creator uses it
// ---------------------
// The creator places the frame in an empty container and sets it up once:
//
//   frame->Init(services, linkTableID, [this](qint64 enhet) { removeLink(enhet); }, acNyttFoto,
//               true /* the photographs of a row */, personUniverse, metaData);
//   frame->ViewObject(rowKey, nullptr);
//
// With false as the mode the key is the photograph's own id. As a viewer registered for the
// photographs' table (OXA_FELLES.MEDIAGRUPPE_ENHET), the frame sets itself up so when its window
// gives it the database services.
//
// Its edits (title, film number, recording data, persons) and a deleted photograph wait in the
// window's transaction: "Lagre" posts and commits, and the question "Ønsker du å lagre endringene
// du nettopp har foretatt på skjemaet?" comes before another row is shown and before the window
// closes; "Nei" cancels the edits and rolls the window's transaction back.

#include "oxa_viewers_mediagroups_export.h"
#include "Fra_ObjectViewer.h"
#include "MediaGruppeFelles.h"

#include <functional>
#include <memory>

class QAction;

namespace Ui {
class TfraMediaGruppeEnhet;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataGrid;
}

class IOXAMetaData;
class TOxaMetaData_Table;

class OXA_VIEWERS_MEDIAGROUPS_EXPORT TfraMediaGruppeEnhet : public TOxaObjectViewerFrame,
                                                            public IPersonuniversProvider {
  Q_OBJECT
 public:
  // Takes the photograph's id away from the creator's row.
  using TFjernKoblingCallback = std::function<void(qint64 mediagruppeEnhetsID)>;

  explicit TfraMediaGruppeEnhet(QWidget* parent = nullptr);
  ~TfraMediaGruppeEnhet() override;

  // Set-up, once. koblet: the photographs linked to a row of the table linkTableID; else one
  // photograph by its id. The callback and the action may be absent.
  void Init(std::shared_ptr<IOxaDBServices> services, int linkTableID, TFjernKoblingCallback fjernKobling,
            QAction* nyttFoto, bool koblet, int personunivers, std::shared_ptr<IOXAMetaData> metaData);

  // IOXAObjectViewer
  // Shows the photographs of the row (or the photograph), after asking about what is pending
  // ("Avbryt" raises the silent abort). A listing that fails does not raise: the frame says why
  // and stays usable. Before set-up: an assertion failure.
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  void ParentWindowClosing(TCloseAction& action) override;
  std::shared_ptr<IOxaDBServices> GetDBServices() override;

  // IPersonuniversProvider: the number given at set-up.
  QVariant GetPersonuniversFormgruppe() override;

  bool HasPendingChanges();
  // "Lagre": posts the frame's edits and commits the session.
  void Lagre();

  // What the frame shows and holds, for its creator and its tests.
  bool IsInitialised() const { return m_initialised; }
  bool Koblet() const { return m_koblet; }
  QString ShownKey() const { return m_key; }
  QString ListingError() const { return m_listingError; }
  db::DataSet* Photographs() const { return dsetMediagrupper; }
  db::DataSet* Recordings() const { return dsetOpptak; }
  db::DataSet* Files() const { return dsetMediafiler; }
  widgets::DataGrid* PhotographGrid() const;
  QAction* ActionNyttFoto() const;
  QAction* ActionLagre() const;
  QAction* ActionFjernKobling() const;
  QAction* ActionSlettFoto() const;
  QAction* ActionVisMediafil() const;

 protected:
  // As a registered viewer: one photograph of its own table.
  void ConnectToDatabase() override;

 private:
  void makeDataSets();
  void setUpGrids();
  void askSaveIfPending();
  void updateActions();
  void run(const std::function<void()>& command);
  qint64 currentPhotograph(const QString& noneText) const;

  void fjernKobling();
  void slettFoto();
  void visMediafil();

  std::unique_ptr<Ui::TfraMediaGruppeEnhet> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOXAMetaData> m_metaData;
  TOxaMetaData_Table* m_mediagruppeTabell = nullptr;
  TFjernKoblingCallback m_fjernKobling;
  QAction* m_nyttFoto = nullptr;
  int m_linkTableID = 0;
  int m_personunivers = -1;
  bool m_koblet = true;
  bool m_initialised = false;
  bool m_detailsOpened = false;
  QString m_key;
  QString m_listingError;

  db::DataSet* dsetMediagrupper = nullptr;
  db::DataSet* dsetMediagruppeEnhet = nullptr;
  db::DataSet* dsetOpptak = nullptr;
  db::DataSet* dsetMediafiler = nullptr;
  db::DataSet* dsetOpptakPerson = nullptr;
  db::DataSet* dsetMediaObjekt = nullptr;
  db::DataSet* dsetMediaObjektPerson = nullptr;
  db::DataSet* dsetMediagruppePerson = nullptr;
  db::DataSet* dsetRoller = nullptr;
  class Links;
  std::unique_ptr<Links> m_links;
  TOxaPersonGridDatasetAndSearchDialogController* m_opptakPersoner = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_objektPersoner = nullptr;
};

}  // namespace oxa
