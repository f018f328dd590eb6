// The photo archive's card viewer (OXA_WEK.FOTO_KORT, application 40) stepped through 200 cards,
// each card with its classification, persons, places, themes, genres and photographs read; the
// demo's forty cards are copied, with their classifications, in a database copy of the run.
#include "ViewerStepBench.h"

#include "Fra_WEKInfoFotoKort.h"

int main(int argc, char** argv) {
  using oxa::bench::CopiedTable;
  oxa::bench::ViewerStepCase c;
  c.measure = "viewer.photocard_next";
  c.goal = 1.3;
  c.application = 40;
  c.schema = QStringLiteral("oxa_wek");
  c.table = QStringLiteral("foto_kort");
  c.frameClass = oxa::TOxaObjectViewerFrame::FrameClass<oxa::TframeWEKInfoFotoKort>(
      QStringLiteral("TframeWEKInfoFotoKort"));
  c.keysSql = QStringLiteral("select foto_kort_id from oxa_wek.foto_kort order by foto_kort_id");
  // The card names its classification, which names the card: the link is set after both.
  c.copies = {
      {QStringLiteral("oxa_wek.foto_kort"),
       QStringLiteral(R"({"foto_kort_id": 100000, "siste_klassifikasjon": null})"),
       {}},
      {QStringLiteral("oxa_wek.foto_klassifikasjon"),
       QStringLiteral(R"({"klassifikasjons_id": 100000, "foto_kort_id": 100000})"),
       {}},
      {QStringLiteral("oxa_wek.klassifikasjon_person_rolle"), QStringLiteral(R"({"klassifikasjons_id": 100000})"), {}},
      {QStringLiteral("oxa_wek.klassifikasjon_sted"), QStringLiteral(R"({"klassifikasjons_id": 100000})"), {}},
      {QStringLiteral("oxa_wek.klassifikasjon_tema"), QStringLiteral(R"({"klassifikasjons_id": 100000})"), {}},
      {QStringLiteral("oxa_wek.klassifikasjon_sjanger"), QStringLiteral(R"({"klassifikasjons_id": 100000})"), {}},
  };
  c.afterCopies = QStringLiteral(
      "update oxa_wek.foto_kort k set siste_klassifikasjon = o.siste_klassifikasjon + (k.foto_kort_id - o.foto_kort_id) "
      "from oxa_wek.foto_kort o where k.foto_kort_id > 100000 and o.foto_kort_id = k.foto_kort_id % 100000");
  return oxa::bench::runViewerStepBench(argc, argv, c);
}
