#pragma once
// The pages of a scanned document after its split: each page file with its page number and
// whether it is black and white, in page order.

#include "oxa_archive_core_export.h"
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace oxa {

class TDokumentSideData {
 public:
  TDokumentSideData() = default;
  TDokumentSideData(int sideNr, const QString& filNavn, bool erSortHvitt)
      : SideNr(sideNr), FilNavn(filNavn), ErSortHvitt(erSortHvitt) {}
  int SideNr = 0;   // 1 for the first page
  QString FilNavn;  // the page file's full path
  bool ErSortHvitt = false;
};

// Owns its pages.
class OXA_ARCHIVE_CORE_EXPORT TDokumentSiderData {
 public:
  // The item must be there.
  void Add(std::unique_ptr<TDokumentSideData> item);
  TDokumentSideData* AddNew();
  int Count() const { return int(m_items.size()); }
  TDokumentSideData* Item(int index) const;

 private:
  std::vector<std::unique_ptr<TDokumentSideData>> m_items;
};

}  // namespace oxa
