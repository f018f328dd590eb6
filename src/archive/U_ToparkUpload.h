#pragma once
// Scanned documents on their way to the archive. A scan arrives as one multi-page TIFF file named
// after its document number (1234.tif). It is split into one uncompressed TIFF file per page, each
// of its kind ("bw" for a page of one bit, "gr" for every other page), in a folder tree by a
// bucket of 250 document numbers; then every page is sent to the media server and registered as a
// media file of the document with its page number, all in one transaction.

#include "OXA_DokumentSideData.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace oxa {

// The document number a scan's file name carries: the name without folder and extension, a whole
// positive number (leading zeros allowed). Anything else raises "Forventet å finne dokumentnummer
// i filnavn, men fant: " followed by that name; a file that is no TIFF (.tif, .tiff) is refused too.
int DokNrFraFilnavn(const QString& fileName);

// The bucket folder of a document: its number rounded down to a multiple of 250, at least six
// digits (1234 -> "001000").
QString ToparkBucket(int dokNr);
// Where a page of a document goes below the base folder: base/bucket/kind/kind_doknr_page.tif.
QString ToparkSideFilnavn(const QString& baseFolder, int dokNr, int sideNr, bool erSortHvitt);

// Splits the scan into one file per page below the base folder (folders made as needed, files
// there already overwritten) and adds each page to the list when one is given. With extra
// black-and-white copies, every page that is not black and white is also written as one (the
// threshold 150), under the same page number. Answers the document number. progress gets the
// pages done and their count after each page; it may raise to stop the split.
int SplitMultiPageTiff(const QString& fileName, bool extraSortHvitt, const QString& baseFolder,
                       TDokumentSiderData* sider, const std::function<void(int done, int total)>& progress = {});

// The process strings of the pages' media files: one for black-and-white pages and one for the
// rest. The defaults are the archive's own.
struct TToparkProsess {
  static QString StandardSortHvitt();
  static QString StandardAnnen();
  QString sortHvitt = StandardSortHvitt();
  QString annen = StandardAnnen();
  const QString& For(bool erSortHvitt) const { return erSortHvitt ? sortHvitt : annen; }
};

}  // namespace oxa
