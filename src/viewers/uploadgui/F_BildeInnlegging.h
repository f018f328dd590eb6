#pragma once
// The batch picture insertion window ("Bildeinnlegging"): the list of picture files to upload,
// the photo set-up they share, and the run that files them (U_BildeInnleggingKjoring.h), with
// the files uploaded and the errors of the last run on tabs of their own. The same window, in its
// set-up-only mode, edits the process string the automatic upload keeps.

#include "U_BildeInnleggingKjoring.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmBildeInnlegging;
}

namespace oxa {

class IOxaDBServices;
class TBildeInnleggingKjoring;
class TfraBildeInnlegging_FotoOppsett;

class TfrmBildeInnlegging : public QDialog {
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
  // The process string of the set-up.
  QString LagXMLSkript();

  // Opens the window for the target, modally; answers whether it closed with OK.
  static bool ShowBildeInnlegging(const std::shared_ptr<IOxaDBServices>& services, const TBildeInnleggingMaal& maal,
                                  QWidget* parent = nullptr);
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
  void OpprettKortUtenBildefiler();
  void VelgPerson(bool digital);

  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<Ui::TfrmBildeInnlegging> m_ui;
  std::unique_ptr<TBildeInnleggingKjoring> m_kjoring;
  TfraBildeInnlegging_FotoOppsett* m_oppsett = nullptr;
  TBildeInnleggingMaal m_maal;
  QVariant m_personUnivers;
};

}  // namespace oxa
