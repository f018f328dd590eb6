// The odontological collection's viewer (ODONTO.OBJEKT, application 20) stepped through the
// demo's 200 objects, each with its seven data sets read (the object, its events of accession,
// production and use with their persons and places, types and outlines).
#include "ViewerStepBench.h"

#include "OXAV_FrameOXAOdontologiViewer.h"

int main(int argc, char** argv) {
  oxa::bench::ViewerStepCase c;
  c.measure = "viewer.odontology_next";
  c.goal = 1.3;
  c.application = 20;
  c.schema = QStringLiteral("odonto");
  c.table = QStringLiteral("objekt");
  c.frameClass = oxa::TOxaObjectViewerFrame::FrameClass<oxa::TOXAOdontologiViewer>(
      QStringLiteral("TOXAOdontologiViewer"));
  c.keysSql = QStringLiteral("select objekt_id from odonto.objekt order by objekt_id");
  return oxa::bench::runViewerStepBench(argc, argv, c);
}
