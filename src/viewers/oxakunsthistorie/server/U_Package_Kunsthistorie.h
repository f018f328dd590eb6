#pragma once
// The server package OXA_HIST_KUNST.KUNSTHISTORIE of the art history: an empty work card (with
// another archive id), a card removed, a new person, and a classification for a card that has
// none. Nothing here commits; the viewer's "Lagre" does.

#include "oxa_viewers_kunsthistorie_export.h"
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace oxa::db {
class Session;
}

namespace oxa::kunsthistorie {

class OXA_VIEWERS_KUNSTHISTORIE_EXPORT TKunsthistorie : public QObject {
  Q_OBJECT
 public:
  explicit TKunsthistorie(QObject* owner = nullptr);
  void SetSession(db::Session* session) { m_session = session; }

  void FjernArkivkort(qint64 verksident);
  // V_ARKIVKORT_ID in and out: a null id lets the package number the new card.
  QVariant NewEmptyArkivkort(const QVariant& arkivkortID, const QVariant& annenArkivident);
  // The id of a new person with the required fields filled.
  qint64 NyPerson();
  // The id of the new classification, stored as the card's latest.
  qint64 NewKlassifikasjon(qint64 verksident);

 private:
  db::Session* session() const;
  db::Session* m_session = nullptr;
};

}  // namespace oxa::kunsthistorie
