#pragma once
// The viewer of the photo archive's photo cards (FOTO_KORT): the card with its current
// classification (subject, dating, persons in roles, places, themes from the theme tree, genres)
// and, on a tab of its own, the card's photographs in the media-group frame.
//
// Everything the user changes, on the card and on its classification, waits in the search
// window's session until "Lagre" (Ctrl+S), which saves both together; "Nei" to the save question
// discards both. A card without classification gets one when it is first shown: made and
// committed on its own, once; a package that does not name it on the card is reported, and the
// card is shown without classification.
//
// When the schema has a copy set-up type (a setting per schema), the rows of the card the user
// leaves are read, and "Lim inn" writes them into the classification of the card shown.

#include "oxa_viewers_fotokort_export.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "Exception.h"

#include <QtCore/QString>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QTreeWidget;

namespace Ui {
class TframeWEKInfoFotoKort;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataGrid;
}

class IOxaKopieringsoppsett_Combobox;
class TfraMediaGruppeEnhet_Enkel;
class TOxaFieldLinks;
class TOxaPersonGridDatasetAndSearchDialogController;

// The card data set is closed, or its card has no id.
class EOxaNoCurrentRecordError : public Exception {
 public:
  using Exception::Exception;
};

// The settings (pk_register) that say how a schema's cards are shown; the values named are the
// demo's defaults.
// "FotoKortKopioppsett_<SCHEMA>": the copy set-up type of the schema (OXA_WEK: FOTO_KORT_WEK).
// "FotoKortKunstskjema": the schema of the art collection's photographs, shown reduced (none).
// "FotoKortWebtilgangSkjema": the schema whose cards have a web access state (OXA_WEK).
struct TFotoKortInnstillinger {
  QString kopioppsettType;
  bool redusert = false;
  bool webtilgang = false;
};

class OXA_VIEWERS_FOTOKORT_EXPORT TframeWEKInfoFotoKort : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  explicit TframeWEKInfoFotoKort(QWidget* parent = nullptr);
  ~TframeWEKInfoFotoKort() override;

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // IOxaPhotoUploading_ExternalObjectViewer
  void GetCurrentObjectID(QString& id) override;
  void SaveChanges() override;

  // 0 when the card data set is closed; a card without id raises EOxaNoCurrentRecordError.
  qint64 GetFotoKortID() const;

  // What the form holds, for the host and the tests.
  db::DataSet* Kort() const { return dsetKort; }
  db::DataSet* Klassifikasjon() const { return dsetKlassifikasjon; }
  db::DataSet* Personer() const { return dsetKlassifikasjonsPersonForFoto; }
  db::DataSet* Steder() const { return dsetStedForKlassifikasjon; }
  db::DataSet* Temaer() const { return dsetTemaForKlassifikasjon; }
  db::DataSet* Sjangre() const { return dsetSjangerForKlassifikasjon; }
  TfraMediaGruppeEnhet_Enkel* MediaGrupper() const { return m_mediagrupper; }
  IOxaKopieringsoppsett_Combobox* Kopieringsoppsett() const { return m_kopieringsoppsett.get(); }
  const TFotoKortInnstillinger& Innstillinger() const { return m_innstillinger; }
  qint64 SistLesteKortID() const { return m_sistLesteKortID; }
  QAction* ActionLagre() const;
  QAction* ActionRefresh() const;
  QAction* ActionSlett() const;
  QAction* ActionNytt() const;
  QAction* ActionNye() const;
  QAction* ActionKopier() const;

  // Cancels everything pending in the window (the frame's too) and shows the card as stored.
  void ForkastEndringer();
  void UpdateActions();

 protected:
  void ConnectToDatabase() override;
  // Logged on again: the controls and actions show what the data sets hold now.
  void SessionReconnected() override;

  // The object selector of places; tests replace it.
  virtual bool VelgSteder(QStringList& stedIDer);

 private:
  void lagDatasett();
  void lesInnstillinger();
  void visKort(const QString& key, bool spoersmaal);
  void lesKort(const QString& key, bool spoersmaal);
  void aapneKlassifikasjon();
  void lastKontroller();
  void run(const std::function<void()>& command);
  void nyttKort();
  void nyeKort();
  void slettKort();
  void lagre();
  void limInn();
  // The person grid: its navigator, the name typed as a search, the role from its list.
  void settOppPersoner();
  void fjernRad(db::DataSet* ds);
  void leggTilSteder();
  void leggTilTema();
  void leggTilSjanger();
  void registrertEndret(bool checked);
  // A check box and an id choice bound to a field of a data set.
  void bindCheck(QCheckBox* box, db::DataSet* ds, const QString& field);
  void bindChoice(QComboBox* combo, db::DataSet* ds, const QString& field);
  void skrivFelt(db::DataSet* ds, const QString& field, const QVariant& value);
  // A row of a detail data set posted at once; a duplicate is told as "Er registrert fra før.".
  void postDetalj(db::DataSet* ds, const std::function<void()>& fill);
  qint64 klassifikasjonsID() const;

  std::unique_ptr<Ui::TframeWEKInfoFotoKort> ui;
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_personer = nullptr;
  std::shared_ptr<IOxaKopieringsoppsett_Combobox> m_kopieringsoppsett;
  TFotoKortInnstillinger m_innstillinger;
  QString m_key;
  qint64 m_sistLesteKortID = 0;
  bool m_nyttKort = false;
  bool m_laster = false;
  // A card is being read: its data sets change state a dozen times, the actions follow once.
  bool m_viser = false;

  db::DataSet* dsetKort = nullptr;
  db::DataSet* dsetKlassifikasjon = nullptr;
  db::DataSet* dsetKlassifikasjonsPersonForFoto = nullptr;
  db::DataSet* dsetStedForKlassifikasjon = nullptr;
  db::DataSet* dsetTemaForKlassifikasjon = nullptr;
  db::DataSet* dsetSjangerForKlassifikasjon = nullptr;
  db::DataSet* dsetTema = nullptr;
  db::DataSet* dsetSjanger = nullptr;
  db::DataSet* dsetPersonRolle = nullptr;
  db::DataSet* dsetBruker = nullptr;
  db::DataSet* dsetOriginalKilde = nullptr;
  db::DataSet* dsetWebtilgangsstatus = nullptr;
  TOxaFieldLinks* m_kortLinks = nullptr;
  TOxaFieldLinks* m_klassLinks = nullptr;
  std::vector<std::function<void()>> m_lastere;
};

}  // namespace oxa
