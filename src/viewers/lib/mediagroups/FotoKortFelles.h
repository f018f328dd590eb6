#pragma once
// What the photo archive's two viewers, the photo sheet's and the photo card's, share: the form
// laid beside and under the thumbnail, their data sets, saving, deleting and rows added to the
// lists of a card.

#include "oxa_viewers_mediagroups_export.h"
#include <QtCore/QString>

#include <exception>
#include <functional>

class QObject;
class QWidget;

namespace oxa {

namespace db {
class DataSet;
}
class TframeObjektMedMediaObjekter;

// The form of a viewer laid out as one piece: its tools and card fields beside the thumbnail, the
// rest under it.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void PlasserFotoSkjema(TframeObjektMedMediaObjekter& viewer, QWidget* form,
                                                      QWidget* verktoy, QWidget* kort, QWidget* klient);
// A data set of the viewer: rows of tabell that can be edited when one is named, else read-only.
// Nothing is committed before "Lagre": the card and its lists are saved together.
OXA_VIEWERS_MEDIAGROUPS_EXPORT db::DataSet* LagFotoDataSet(QObject* owner, const QString& navn, const QString& sql,
                                                           const QString& tabell = {});
// "Lagre": the viewer's pending work saved; the form shows what it holds after, saved or refused
// (what the server refused stays in the form, pending, for the user to mend or discard).
OXA_VIEWERS_MEDIAGROUPS_EXPORT void LagreFotoKort(TframeObjektMedMediaObjekter& viewer,
                                                  const std::function<void()>& lastKontroller);
// "Nye": the batch insertion for the viewer's table; the new cards join the window's result.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void NyeFotoKort(TframeObjektMedMediaObjekter& viewer);
// Deletes (slett answers whether it did) and shows the card left: none when deleted, the same when
// kept or when the deletion failed. A cancelled question shows nothing new.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void SlettFotoKort(const std::function<bool()>& slett,
                                                  const std::function<void(bool slettet)>& vis);
// A row the server holds already is told as "Er registrert fra før."; anything else returns.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void KastOmRegistrertFraFoer(const std::exception& e);
// A row appended to ds, filled by fill and posted; a refusal leaves the rows as they were and says
// why. The rows are read again after.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void PostFotoRad(db::DataSet* ds, const std::function<void()>& fill);

}  // namespace oxa
