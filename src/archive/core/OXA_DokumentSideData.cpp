/*
 * Hands out plain pointers to page records held one by one on the heap, so a pointer stays valid
 * while the list grows.
 */
#include "OXA_DokumentSideData.h"

#include "OXA_Basis.h"

namespace oxa {

void TDokumentSiderData::Add(std::unique_ptr<TDokumentSideData> item) {
  OXA_ASSERT(item != nullptr);
  m_items.push_back(std::move(item));
}

TDokumentSideData* TDokumentSiderData::AddNew() {
  m_items.push_back(std::make_unique<TDokumentSideData>());
  return m_items.back().get();
}

TDokumentSideData* TDokumentSiderData::Item(int index) const {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_items[size_t(index)].get();
}

}  // namespace oxa
