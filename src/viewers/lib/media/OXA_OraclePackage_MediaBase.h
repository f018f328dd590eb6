#pragma once
// The media-base package of the metadata schema (media_base): what the media cards of a table
// are tied to, and the automatic upload's stored set-up. The wrapper is TMediaBase.

#include "oxa_viewers_media_export.h"
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace oxa {

// One stored set-up of the automatic upload, field for field as the package's record holds it.
// Null fields are invalid variants.
struct MediaBaseAutoopplastingOppsettT {
  QVariant FREMKALLINGSPROGRAM;  // full path of the developing program
  QVariant RAW_EKSTENSJON;       // extension of the raw files, without the point
  QVariant RAW_MAPPE;            // folder of raw files
  QVariant FREMKALTE_MAPPE;      // folder of developed files (watched)
  QVariant OVERFOERTE_MAPPE;     // folder transferred developed files are moved to
  QVariant MEDIAKORT_TABELL_ID;  // media-card table that holds the pictures (null or 0: none)
  QVariant RELASJON_ID;          // relation of the collection object to its pictures
  QVariant PROCESS_STRING;       // the photo set-up's process string
};

class IOxaDBServices;

// Each routine runs on the session of the services the wrapper was bound to, through the package
// call helper; nothing commits.
class OXA_VIEWERS_MEDIA_EXPORT TMediaBase {
 public:
  TMediaBase() = default;
  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services);

  // The stored set-up of the key (a new record; all null when none). V_USR must be the session's
  // logon user: the server refuses another user's set-up.
  std::unique_ptr<MediaBaseAutoopplastingOppsettT> GET_AUTOOPPLASTING_OPPSETT(const QString& V_USR, int V_TABELL_ID,
                                                                              const QString& V_VIEWER_ID);
  // Stores the set-up of the key in the session's transaction.
  void SET_AUTOOPPLASTING_OPPSETT(const QString& V_USR, int V_TABELL_ID,
                                  const MediaBaseAutoopplastingOppsettT& V_OPPSETT, const QString& V_VIEWER_ID);
  // The relation a new media card of the table gets; null when none.
  QVariant GET_MEDIAKORT_RELASJONS_ID(int V_TABLE_ID);
  QVariant GET_PERSONUNIVERSFORMGRUPPE(int V_MEDIAGRUPPE_ENHETS_ID);
  // The name of a relation, of a table; empty when there is none.
  QString GET_RELASJONTEKST(int V_REL_ID);
  QString GET_TABELLTEKST(int V_TABELL_ID);

 private:
  std::shared_ptr<IOxaDBServices> m_services;
};

}  // namespace oxa
