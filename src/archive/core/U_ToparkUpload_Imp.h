#pragma once
// The sender of a document's split pages: the archive package and the media server on one
// session, the pages loaded and numbered in one transaction.

#include "oxa_archive_core_export.h"
#include "OXA_PhotoUploading.h"
#include "U_ToparkUpload.h"
#include "U_Topark.h"

#include <functional>
#include <memory>

namespace oxa {

class OXA_ARCHIVE_CORE_EXPORT TToparkFilerTilServer : public IToparkFilerTilServer {
 public:
  // The services and the archive document table's id are required.
  TToparkFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, int tabellId,
                        const TToparkProsess& prosess = {});

  void SendTilServer(int dokNr, int mappeId, TToparkDokumentValg valg, const TDokumentSiderData& sider) override;
  void SendTilServer_ErstattSider(int dokNr, const TDokumentSiderData& sider) override;
  // Loads every page of the list, in order, as a media file of the document with its page number.
  void LastOppDokumentKopi(const TDokumentSiderData& sider, int dokNr);

  // The scan's own file name, which every page keeps as its original; the document number with
  // ".tif" when empty.
  QString OrigFilnavn;
  // Each server path the media server gives for a page, before the page is written there.
  std::function<void(const QString& path)> TjenerSti;
  // After each page is registered, with its page number.
  std::function<void(int sideNr)> EtterSide;
  // After the last page, before the commit, in the same transaction: what else belongs with the
  // document (a file name recorded) is undone with it when anything fails.
  std::function<void(IOxaDBServices& services)> FoerCommit;

 private:
  void rollback();
  void rollbackAndRaise(const QString& text);
  std::shared_ptr<IOxaDBServices> m_services;
  int m_tabellId;
  TToparkProsess m_prosess;
  TMediaServer m_mediaServer;
  TTopark m_topark;
};

}  // namespace oxa
