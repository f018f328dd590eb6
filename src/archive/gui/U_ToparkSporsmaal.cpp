/*
 * Puts the core's question texts to the user and lets work go on only after a Yes or when there is
 * nothing to ask. The record handler and a send into a folder both pass through ask, whose
 * exception unwinds past the step that would apply the row or make the job.
 */
#include "U_ToparkSporsmaal.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Job.h"

namespace oxa {

namespace {

// An empty question is none: the work goes on unasked.
void ask(const QString& question) {
  if (!question.isEmpty() && !ConfirmYesNoCancel(question)) RaiseAbort();
}

}  // namespace

db::DataSet::ApplyRecordRowIdHandler ToparkApplyRecordHandler(TTopark* topark, TToparkApplyRecord operation) {
  OXA_ASSERT(operation != nullptr);
  // The wrapper is captured as a bare pointer and must outlive the handler; a null one fails only
  // when a row is applied.
  return [topark, operation](db::DataSet& ds, db::ApplyAction action, QString& newRowId) {
    // The wrapper must be there before the user is asked anything.
    OXA_ASSERT(topark != nullptr);
    ask(ToparkSporsmaal(operation, ds, char(action)));
    // Unless the operation sets this, the row is reported as not applied.
    bool applied = false;
    operation(topark, ds, char(action), newRowId, applied);
    return applied;
  };
}

TToparkDokumentValg ToparkSporOmDokument(const std::shared_ptr<IOxaDBServices>& services, int dokNr, int mappeId) {
  QString sporsmaal;
  const TToparkDokumentValg valg = ToparkValgForDokument(services, dokNr, mappeId, sporsmaal);
  ask(sporsmaal);
  return valg;
}

std::unique_ptr<TToparkOpplastingJob> ToparkSendFilTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                             int tabellId, const QString& fileName, int mappeId,
                                                             const TToparkProsess& prosess) {
  const int dokNr = DokNrFraFilnavn(fileName);
  TToparkDokumentValg valg = TToparkDokumentValg::ErstattSider;
  // A negative id keeps the preset ErstattSider; 0 and up, such as folder 7, takes the choice
  // worked out for that folder.
  if (mappeId < 0) ToparkSjekkErstattSider(services, dokNr);
  else valg = ToparkSporOmDokument(services, dokNr, mappeId);
  return std::make_unique<TToparkOpplastingJob>(services, tabellId, fileName, mappeId, valg, prosess);
}

void ToparkMeldResultat(const TOxaJob& job) {
  if (job.result() == TOxaJob::Result::Failed) PresentMessage(TL1MessageKind::Error, job.errorText());
}

}  // namespace oxa
