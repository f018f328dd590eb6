#pragma once
// The viewer of the photo sheets (FOTOARK) of a photo archive schema: the sheet's title, film
// number, file name, registration and proof-reading, subject and dating; the objects shown on the
// photo, its places (picked with the place picker) and typed values; and, on a tab of its own, its
// photographs in the media-group frame.
//
// Everything the user changes, on the sheet and in its lists (an object or a place linked, a
// value typed, a row removed), waits in the search window's session until "Lagre Fotokort"
// (Ctrl+S), which saves it all together; "Nei" to the save question discards it all, the window's
// transaction too. New sheets and deletions are committed at once. F5 is "Slett Fotokort", always
// behind its question.
//
// The schema's photo package (named by the schema's GET_PHOTO_PACKAGE_NAME) removes a sheet and
// writes its HTML report, which is printed, previewed or saved to a file.
//
// Settings (pk_register): "FotoarkDateringsintervallSkjema" names the schema whose sheets show the
// dating interval ("Dato, fra" and "Dato, til"); the demo's is OXA_FOTOARK.

#include "oxa_viewers_fotoark_export.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "U_FotoPakkeWrapper.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class TOXAVFotoark1;
}

namespace oxa {

namespace db {
class DataSet;
}

class IOxaMultiImageViewerConnection;
class TfraMediaGruppeEnhet_Enkel;
class TOxaFieldLinks;

class OXA_VIEWERS_FOTOARK_EXPORT TOXAVFotoark1 : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  explicit TOXAVFotoark1(QWidget* parent = nullptr);
  ~TOXAVFotoark1() override;

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // IOxaPhotoUploading_ExternalObjectViewer
  void GetCurrentObjectID(QString& id) override;
  void SaveChanges() override;
  // The sheet shown again, and in the multi-image window when that is open.
  void RefreshObject() override;

  // 0 when no sheet is shown.
  qint64 GetFotoarkID() const;

  // What the form holds, for the host and the tests.
  db::DataSet* FotoArk() const { return dsetFotoArk; }
  db::DataSet* Gjenstander() const { return dsetGjenstandPaaFoto; }
  db::DataSet* Steder() const { return dsetSteder; }
  db::DataSet* Verdier() const { return dsetFotokortVerdi; }
  TfraMediaGruppeEnhet_Enkel* MediaGrupper() const { return m_mediagrupper; }
  IFotoPakkeWrapper* FotoPakke() const { return m_pakke.get(); }
  bool ViserDateringsintervall() const { return m_dateringsintervall; }
  QAction* ActionLagre() const;
  QAction* ActionOppfrisk() const;
  QAction* ActionSlett() const;
  QAction* ActionNytt() const;
  QAction* ActionNye() const;
  QAction* ActionForhaandsvisning() const;
  QAction* ActionSkrivUt() const;
  QAction* ActionRapportTilFil() const;

  // The sheet's HTML report, as the schema's package writes it.
  QString RapportHtml();
  // Links objects and places to the sheet shown (pending until "Lagre").
  void LeggTilGjenstander(const QStringList& ider);
  void LeggTilSted(int stedID);
  void UpdateActions();

 protected:
  void ConnectToDatabase() override;
  // Logged on again: the controls and actions show what the data sets hold now.
  void SessionReconnected() override;
  // "Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?"
  QString SaveQuestion() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The file the report is written to (empty: none chosen) and how it is opened; tests replace
  // them.
  virtual QString VelgRapportfil();
  virtual void AapneRapportfil(const QString& fil);

 private:
  void lagDatasett();
  void visKort(const QString& key, bool spoersmaal);
  void lastKontroller();
  void run(const std::function<void()>& command);
  void nyttKort();
  void lagNyttKort();
  void nyeKort();
  void slettKort();
  void lagre();
  void forkast();
  void skrivUt(bool forhaandsvisning);
  void rapportTilFil();
  void nyGjenstand();
  void visStedVelger();
  void visBilder();
  void leggTilGjenstand(qint64 id);
  bool godtarDrag() const;
  void bindChoice(QComboBox* combo, const QString& field);
  void skrivFelt(const QString& field, const QVariant& value);

  std::unique_ptr<Ui::TOXAVFotoark1> ui;
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  std::shared_ptr<TFotoPakkeWrapper> m_pakke;
  std::shared_ptr<IOxaMultiImageViewerConnection> m_bilder;
  QString m_key;
  bool m_laster = false;
  bool m_dateringsintervall = false;

  db::DataSet* dsetFotoArk = nullptr;
  db::DataSet* dsetGjenstandPaaFoto = nullptr;
  db::DataSet* dsetSteder = nullptr;
  db::DataSet* dsetFotokortVerdi = nullptr;
  db::DataSet* dsetVerditype = nullptr;
  db::DataSet* dsetBruker = nullptr;
  TOxaFieldLinks* m_links = nullptr;
  std::vector<std::function<void()>> m_lastere;
};

// How a report written to a file is opened (the desktop's own program by default); tests replace it.
OXA_VIEWERS_FOTOARK_EXPORT void SetFotoarkRapportfilAapner(std::function<void(const QString&)> aapner);

}  // namespace oxa
