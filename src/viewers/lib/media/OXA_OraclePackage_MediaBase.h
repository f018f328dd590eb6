#pragma once
// The media-base package of the metadata schema (media_base): what the media cards of a table
// are tied to, and the automatic upload's stored set-up. The wrapper is TMediaBase
// (OXA_OraclePackage_MediaBase_Imp.h).

#include <QtCore/QString>
#include <QtCore/QVariant>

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

}  // namespace oxa
