/*
 * Holds the steps the photo viewers have in common, from laying out the form to saving, deleting
 * and adding rows. Saving, deleting and adding put the display or the data set in order before a
 * failure goes on to the caller.
 */
#include "FotoKortFelles.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_BildeInnlegging.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "L1misc.h"
#include "OXA_DBControls.h"
#include "OXA_MetaDataModel.h"
#include "ViewerFelles.h"
#include "db/DataSet.h"

#include <QtWidgets/QVBoxLayout>

namespace oxa {

void PlasserFotoSkjema(TframeObjektMedMediaObjekter& viewer, QWidget* form, QWidget* verktoy, QWidget* kort,
                       QWidget* klient) {
  // The parts move out: adding them to the panels' layouts gives them new parents, and what is
  // left of the form must not show.
  form->hide();
  auto* top = new QVBoxLayout(viewer.TopRightPanel());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(verktoy);
  top->addWidget(kort);
  auto* client = new QVBoxLayout(viewer.ClientPanel());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(klient);
}

db::DataSet* LagFotoDataSet(QObject* owner, const QString& navn, const QString& sql, const QString& tabell) {
  auto* ds = new db::DataSet(owner);
  ds->setObjectName(navn);
  ds->setSql(sql);
  ds->setCommitOnPost(false);
  if (!tabell.isEmpty()) ds->setUpdatingTable(tabell);
  ds->setReadOnly(tabell.isEmpty());
  return ds;
}

void LagreFotoKort(TframeObjektMedMediaObjekter& viewer, const std::function<void()>& lastKontroller) {
  try {
    viewer.SaveChanges();
  } catch (...) {
    lastKontroller();
    throw;
  }
  lastKontroller();
}

void NyeFotoKort(TframeObjektMedMediaObjekter& viewer) {
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = viewer.MetaTable()->TABELL_ID();
  QStringList nye;
  TfrmBildeInnlegging::ShowBildeInnlegging(viewer.GetDBServices(), maal, viewer.window(), &nye);
  viewer.LeggTilIResultatet(nye);
  viewer.RefreshObject();
}

void SlettFotoKort(const std::function<bool()>& slett, const std::function<void(bool slettet)>& vis) {
  bool slettet = false;
  try {
    slettet = slett();
  } catch (const EAbort&) {
    // Has to stand before the general handler, which would otherwise show the card again after a
    // cancelled question.
    throw;
  } catch (...) {
    vis(false);
    throw;
  }
  vis(slettet);
}

void KastOmRegistrertFraFoer(const std::exception& e) {
  if (ErDuplikat(e)) throw Exception(QStringLiteral("Er registrert fra før."));
}

void PostFotoRad(db::DataSet* ds, const std::function<void()>& fill) {
  try {
    RunWithRefusalInWords([&] {
      ds->append();
      fill();
      ds->post();
    });
  } catch (const std::exception& e) {
    // When fill or post fails, the new row may still be under insertion, and cancelling drops it.
    // In Browse state there is nothing to drop.
    if (ds->state() != db::DataSetState::Browse) ds->cancel();
    // Throws its own message for a duplicate; otherwise it returns and the first exception goes
    // on.
    KastOmRegistrertFraFoer(e);
    throw;
  }
  ds->refresh();
}

}  // namespace oxa
