// The art collection's work viewer (KUNSTSAMLING.VERK, application 30) stepped through 200 works,
// each with its fifteen data sets read (classification, artists, iconography, materials, the
// reference lists of the work and the photographs); the demo's works are copied, with their
// classifications and details, in a database copy of the run.
#include "ViewerStepBench.h"

#include "OXAV_Kunstsamling_Verk.h"

int main(int argc, char** argv) {
  oxa::bench::ViewerStepCase c;
  c.measure = "viewer.artwork_next";
  c.goal = 1.3;
  c.application = 30;
  c.schema = QStringLiteral("kunstsamling");
  c.table = QStringLiteral("verk");
  c.frameClass = oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOxavKunstsamlingVerk>(
      QStringLiteral("TOxavKunstsamlingVerk"));
  c.keysSql = QStringLiteral("select verksident from kunstsamling.verk order by verksident");
  // The work's link to its latest classification is checked at commit.
  c.copies = {
      {QStringLiteral("kunstsamling.verk"),
       QStringLiteral(R"({"verksident": 100000, "siste_klassifikasjon": 100000})"),
       {}},
      {QStringLiteral("kunstsamling.verk_klassifikasjon"),
       QStringLiteral(R"({"klassifikasjons_ident": 100000, "verksident": 100000})"),
       {}},
      {QStringLiteral("kunstsamling.verk_person"),
       QStringLiteral(R"({"verk_person_id": 100000, "verksident": 100000})"),
       {}},
      {QStringLiteral("kunstsamling.klassifikasjon_ikonografi"),
       QStringLiteral(R"({"klass_ikonografi_id": 100000, "klassifikasjons_id": 100000})"),
       {}},
      {QStringLiteral("kunstsamling.klassifikasjon_materiale"),
       QStringLiteral(R"({"klass_materiale_id": 100000, "klassifikasjons_id": 100000})"),
       {}},
  };
  return oxa::bench::runViewerStepBench(argc, argv, c);
}
