#pragma once
// The batch picture insertion window ("Bildeinnlegging"): the list of picture files to upload,
// the photo set-up they share, and the run that files them (U_BildeInnleggingKjoring.h), with
// the files uploaded and the errors of the last run on tabs of their own. The same window, in its
// set-up-only mode, edits the process string the automatic upload keeps.
//
// "Legg inn bilder!" asks its question here and then uploads as a job on a session of its own
// (TBildeInnleggingJob): the window stays responsive, shows the progress and the counts as files
// are done, and "Stopp" (or closing the window) stops the run after the file under way. While it
// runs, the list and the set-up cannot be changed. When it has ended, the files not uploaded stay
// in the list, the uploaded ones and the errors are on their tabs, and the window closes with OK
// when every file went in.

#include "oxa_viewers_uploadgui_export.h"
#include "U_BildeInnleggingKjoring.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmBildeInnlegging;
}

namespace oxa {

class IOxaDBServices;
class TBildeInnleggingJob;
class TfraBildeInnlegging_FotoOppsett;
class TfraBildeInnlegging_InitOppsett;
class TOxaMetaData_Table;

class OXA_VIEWERS_UPLOADGUI_EXPORT TfrmBildeInnlegging : public QDialog {
  Q_OBJECT
 public:
  // The services' session uploads and commits; they must be given.
  explicit TfrmBildeInnlegging(std::shared_ptr<IOxaDBServices> services, QWidget* parent = nullptr);
  ~TfrmBildeInnlegging() override;

  // Sets the window up for where the pictures go: the media-card table is required, and a
  // relation above 0 with a collection-object table.
  void SettOpp(const TBildeInnleggingMaal& maal);
  // The set-up-only mode: no files, no run, only OK and "Avbryt"; a non-blank process string is
  // loaded into the set-up.
  void SettOppBareOppsett(int mediakortTabellId, const QString& prosessString);

  // The files of the list, one full path a line.
  QStringList Filer() const;
  void LeggTilFiler(const QStringList& files);
  TfraBildeInnlegging_FotoOppsett* Oppsett() const { return m_oppsett; }
  // The initial values of new media cards and of new collection objects (tabs "Innhold,
  // mediakort" and "Innhold, samlingsobjekt"); null where the table does not use initial layouts.
  TfraBildeInnlegging_InitOppsett* InitMediakort() const { return m_initMediakort; }
  TfraBildeInnlegging_InitOppsett* InitSamlingsobjekt() const { return m_initSamlingsobjekt; }
  // A run is under way (from "Legg inn bilder!" until its result is shown).
  bool Kjorer() const { return m_jobb != nullptr; }
  // The run under way, or null (for a test that follows it).
  TBildeInnleggingJob* Jobb() const { return m_jobb; }
  // The keys of the new cards the window's runs made (kept in the database), in their order.
  const QStringList& NyeKort() const { return m_nyeKort; }

  void reject() override;
  // Handed to each run's job: called on the job's thread after each file (traces, tests).
  std::function<void(int ferdige, IOxaDBServices& services)> EtterFil;

 Q_SIGNALS:
  // A run has ended and its result is shown.
  void KjoringFerdig();

 public:
  // The process string of the set-up.
  QString LagXMLSkript();

  // Opens the window for the target, modally; answers whether it closed with OK. nyeKort, when
  // given, gets the keys of the new cards made while the window was open, however it closed.
  static bool ShowBildeInnlegging(const std::shared_ptr<IOxaDBServices>& services, const TBildeInnleggingMaal& maal,
                                  QWidget* parent = nullptr, QStringList* nyeKort = nullptr);
  // The entry points of the viewers, with tables of the model. ShowBildeInnlegging files the
  // pictures on the current object (a media card, or a collection object when that table is given;
  // empty: new ones); the relation must be above 0 with a collection-object table.
  static bool ShowBildeInnlegging(const std::shared_ptr<IOxaDBServices>& services,
                                  TOxaMetaData_Table* samlingsobjektTabell, int relasjon,
                                  const QString& gjeldendeObjektId, TOxaMetaData_Table* mediakortTabell,
                                  QWidget* parent = nullptr);
  // Pictures for a media-card table: on the current card, or on new cards when it is empty.
  static bool LeggInnBilderForMediakort(const std::shared_ptr<IOxaDBServices>& services,
                                        TOxaMetaData_Table* mediakortTabell, const QString& gjeldendeObjektId,
                                        QWidget* parent = nullptr);
  // Pictures of a collection object: the "Velg" dialog asks which media cards hold them and in
  // which relation, starting from the media-card table preferred when given; false when it was
  // cancelled. Raises when no media card is set up for the table, or the user may not make the
  // cards chosen.
  static bool LeggInnBilderForSamlingsobjekt(const std::shared_ptr<IOxaDBServices>& services,
                                             TOxaMetaData_Table* samlingsobjektTabell, const QString& gjeldendeObjektId,
                                             QWidget* parent = nullptr, TOxaMetaData_Table* foretrukket = nullptr);
  // The set-up-only mode: true and the window's process string when the user leaves with OK,
  // else false and the current string unchanged.
  static bool RedigerBildeInnleggingOppsett(const std::shared_ptr<IOxaDBServices>& services, int mediakortTabellId,
                                            QString& prosessString, const QString& gjeldende,
                                            QWidget* parent = nullptr);

 private:
  class Brukarsvar;
  void OppdaterAntall();
  void VelgBilder();
  void LeggInnBilder();
  void KjoringSlutt(TBildeInnleggingJob* job);
  void VisResultat(const TBildeInnleggingResultat& result);
  void SettKjorer(bool on);
  void OpprettKortUtenBildefiler();
  void VelgPerson(bool digital);
  void SettOppInitVerdier();
  // The target with the initial values of the two frames as they stand now.
  TBildeInnleggingMaal MaalMedInitVerdier();

  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<Ui::TfrmBildeInnlegging> m_ui;
  TfraBildeInnlegging_FotoOppsett* m_oppsett = nullptr;
  TfraBildeInnlegging_InitOppsett* m_initMediakort = nullptr;
  TfraBildeInnlegging_InitOppsett* m_initSamlingsobjekt = nullptr;
  TBildeInnleggingMaal m_maal;
  QVariant m_personUnivers;
  TBildeInnleggingJob* m_jobb = nullptr;  // a child of the window while it runs
  bool m_lukkEtterJobb = false;
  QStringList m_nyeKort;
};

}  // namespace oxa
