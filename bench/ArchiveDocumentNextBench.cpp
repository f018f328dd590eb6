// The archive's document viewer (DOKARKIV.FYSISK_DOKUMENT of OXAARKIV, application 3) stepped
// through 200 documents, each with its logical documents, senders, receivers, journal numbers,
// cases and their themes, places, archive types and museum-number ranges, and its pages read; the
// demo's documents are copied, with their details (not their pages), in a database copy of the
// run.
#include "ViewerStepBench.h"

#include "V_Arkiv_Dokument.h"

int main(int argc, char** argv) {
  oxa::bench::ViewerStepCase c;
  c.measure = "viewer.archive_document_next";
  c.goal = 1.3;
  c.application = 3;
  c.schema = QStringLiteral("dokarkiv");
  c.table = QStringLiteral("fysisk_dokument");
  c.frameClass = oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAV_Arkiv_Dokument>(
      QStringLiteral("TOXAV_Arkiv_Dokument"));
  c.keysSql = QStringLiteral("select doknr from dokarkiv.fysisk_dokument order by doknr");
  c.copies = {
      {QStringLiteral("dokarkiv.fysisk_dokument"), QStringLiteral(R"({"doknr": 100000, "antallsider": null})"), {}},
      {QStringLiteral("dokarkiv.logisk_dokument"),
       QStringLiteral(R"({"id": 100000, "fysisk_dokument_nr": 100000})"),
       {}},
      {QStringLiteral("dokarkiv.avsender"), QStringLiteral(R"({"logisk_dokument": 100000})"), {}},
      {QStringLiteral("dokarkiv.mottaker"), QStringLiteral(R"({"logisk_dokument": 100000})"), {}},
      {QStringLiteral("dokarkiv.journalnr_for_dokument"), QStringLiteral(R"({"logisk_dokument_id": 100000})"), {}},
      {QStringLiteral("dokarkiv.sak_i_dokument"),
       QStringLiteral(R"({"sak_i_dokument_id": 100000, "logisk_dokument_id": 100000})"),
       {}},
      {QStringLiteral("dokarkiv.tema_for_sak_i_dokument"), QStringLiteral(R"({"sak_i_dokument_id": 100000})"), {}},
      {QStringLiteral("dokarkiv.sted_for_sak_i_dokument"), QStringLiteral(R"({"sak_i_dokument_id": 100000})"), {}},
      {QStringLiteral("dokarkiv.arkivtype_i_sak_i_dokument"), QStringLiteral(R"({"sak_i_dokument_id": 100000})"), {}},
      {QStringLiteral("dokarkiv.gjenstand_i_sak_i_dokument"),
       QStringLiteral(R"({"id": 100000, "sak_i_dokument_id": 100000})"),
       {}},
  };
  return oxa::bench::runViewerStepBench(argc, argv, c);
}
