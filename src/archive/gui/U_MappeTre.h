#pragma once
// The archive's folder tree: two roots, "Gårdsmapper" (counties, their municipalities, the farm
// folders of a municipality) and "Prosjektmapper" (project folders); under every folder its
// physical documents, under each document its pages and under each page its stored copies. Nodes
// are filled when the user expands them. Each node carries its controller, which knows how to fill
// it, its pop-up menu and whether a document may be dropped on it.
//
// The tree is a TMappeTreWidget (three columns: name, farm number, type). Whoever places it (the
// files-to-server windows, the archive's document viewer) makes the shared services with the
// database services and the archive table, then a virtual root, and calls its Refresh:
//
//   auto felles = std::make_shared<TMappeTre_NodeKontroller_FellesImp>(services, arkiv, tree);
//   TMappeTre_NodeKontroller_VirtuellRot rot(felles);
//   rot.Refresh();
//
// Documents move between folders by a drag inside the tree (TMappeTreWidget does it): the user is
// asked, MOVE_FYSISK_DOKUMENT runs and only that is committed; a refused move is rolled back and
// shown, and the tree stays as it was.
//
// Reading runs on the services' session and leaves no transaction open. Errors while filling reach
// the caller of Fill/Refresh as the database layer's exceptions; the tree widget reports those of an
// expansion to the user (ReportError) and keeps the children added so far.

#include "OXA_Basis.h"
#include "oxa_archive_gui_export.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;
class TMappeTreWidget;
class TBfileUtilities;
class TMediaFileUtilities;
class TTopark;

// The archive a tree shows: the metadata id of its document table (FYSISK_DOKUMENT; the pages
// hang on it as media files) and the schema the table lives in.
struct OXA_ARCHIVE_GUI_EXPORT TToparkArkiv {
  int tabellId = 0;
  QString skjema;
  static TToparkArkiv FraTabell(const TOxaMetaData_Table& table);
  bool operator==(const TToparkArkiv&) const = default;
};

// Image indexes of the nodes.
enum TMappeTreBilde { mtbIngen = -1, mtbMappe = 0, mtbFolder = 1, mtbDokument = 2, mtbSide = 3, mtbKopi = 4 };

class TMappeTre_NodeKontroller;

// What the controllers share: the services, the archive, the tree and its pop-up menus.
class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Felles {
 public:
  virtual ~TMappeTre_NodeKontroller_Felles() = default;
  // The pop-up menus of documents, pages and copies; owned by the window that places the tree.
  QPointer<QMenu> DokumentMeny, SideMeny, KopiMeny;

  virtual const TToparkArkiv& GetArkiv() const = 0;
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() const = 0;
  // 0 farms by name, 1 by farm number.
  virtual int GetGaardSortering() const = 0;
  virtual TMappeTreWidget* GetTree() const = 0;
  // The package wrappers, bound to the services' session.
  virtual TBfileUtilities& GetBfileUtilities() const = 0;
  virtual TMediaFileUtilities& GetMediaFileUtilities() const = 0;
  virtual TTopark& GetTopark() const = 0;
  // Runs the work with the archive package on the user's job session, not the services' one, so
  // that its commit carries nothing of the window's other work, and commits it; on an error rolls
  // it back and raises.
  virtual void Skriv(const std::function<void(TTopark&)>& arbeid) = 0;
  QString GetNodeName(QTreeWidgetItem* node) const { return node->text(0); }
  QString GetNodeGNr(QTreeWidgetItem* node) const { return node->text(1); }
  QString GetNodeType(QTreeWidgetItem* node) const { return node->text(2); }
  void SetNodeName(QTreeWidgetItem* node, const QString& text) const { node->setText(0, text); }
  void SetNodeGNr(QTreeWidgetItem* node, const QString& text) const { node->setText(1, text); }
  void SetNodeType(QTreeWidgetItem* node, const QString& text) const { node->setText(2, text); }
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_FellesImp : public TMappeTre_NodeKontroller_Felles {
 public:
  // The services, an archive with its table id and the tree are required. Farms sort by name
  // unless a sorting is given. The package wrappers are made here, bound to the services' session.
  TMappeTre_NodeKontroller_FellesImp(const std::shared_ptr<IOxaDBServices>& services, const TToparkArkiv& arkiv,
                                     TMappeTreWidget* tree, std::function<int()> gaardSortering = {});
  ~TMappeTre_NodeKontroller_FellesImp() override;
  const TToparkArkiv& GetArkiv() const override { return m_arkiv; }
  std::shared_ptr<IOxaDBServices> GetDBServices() const override { return m_services; }
  int GetGaardSortering() const override;
  TMappeTreWidget* GetTree() const override { return m_tree; }
  TBfileUtilities& GetBfileUtilities() const override { return *m_bfileUtilities; }
  TMediaFileUtilities& GetMediaFileUtilities() const override { return *m_mediaFileUtilities; }
  TTopark& GetTopark() const override { return *m_topark; }
  void Skriv(const std::function<void(TTopark&)>& arbeid) override;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<TBfileUtilities> m_bfileUtilities;
  std::unique_ptr<TMediaFileUtilities> m_mediaFileUtilities;
  std::unique_ptr<TTopark> m_topark;
  TToparkArkiv m_arkiv;
  QPointer<TMappeTreWidget> m_tree;
  std::function<int()> m_gaardSortering;
};

// The controller of one node. Made by AddChild, owned by its node (freed with it); the virtual
// root has no node and is owned by whoever made it.
class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& felles, QTreeWidgetItem* node)
      : m_felles(felles), m_node(node) {}
  virtual ~TMappeTre_NodeKontroller() = default;

  virtual QMenu* GetPopupMenu() { return nullptr; }
  virtual int GetImageIndex() const { return mtbIngen; }
  virtual int GetSelectedIndex() const { return GetImageIndex(); }
  // Adds the node's children; nothing in the base. Raises the database's errors.
  virtual void FillChildren() {}
  // FillChildren with the new children put into the tree at once when it is done (those added
  // before an error too): one insertion for the tree, however many children.
  void Fyll();
  // Deletes the children (for the virtual root: every node of the tree) and fills again.
  virtual void Refresh();
  // A folder (farm or project) that documents can be dropped on.
  virtual bool ErMappe() const { return false; }

  QTreeWidgetItem* Node() const { return m_node; }
  TMappeTre_NodeKontroller_Felles& Felles() const { return *m_felles; }
  // The controller of the parent node; null at the top.
  TMappeTre_NodeKontroller* ParentKontroller() const;
  // The node's path from the top, its names joined by "\".
  QString Sti() const;

  // A new child node (a top node for the virtual root) with a new controller of the class.
  template <class K, class... A>
  K* AddChild(A&&... args);

 protected:
  QTreeWidgetItem* newChildNode();
  void attach(QTreeWidgetItem* node);
  std::shared_ptr<TMappeTre_NodeKontroller_Felles> m_felles;
  QTreeWidgetItem* m_node;
  // While Fyll runs: the new children, put into the tree when it ends.
  QList<QTreeWidgetItem*>* m_nye = nullptr;
};

// The controller a node carries; null for none.
OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller* KontrollerFor(QTreeWidgetItem* node);
// As above; raises "Forventet å finne nodekontroller ved TdxTreeListNode" when there is none.
OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller* MustKontrollerFor(QTreeWidgetItem* node);
void SettKontroller(QTreeWidgetItem* node, std::unique_ptr<TMappeTre_NodeKontroller> k);

template <class K, class... A>
K* TMappeTre_NodeKontroller::AddChild(A&&... args) {
  QTreeWidgetItem* node = newChildNode();
  auto k = std::make_unique<K>(m_felles, node, std::forward<A>(args)...);
  K* raw = k.get();
  SettKontroller(node, std::move(k));
  attach(node);
  return raw;
}

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_VirtuellRot : public TMappeTre_NodeKontroller {
 public:
  explicit TMappeTre_NodeKontroller_VirtuellRot(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& felles)
      : TMappeTre_NodeKontroller(felles, nullptr) {}
  void FillChildren() override;
  void Refresh() override;
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Gaardsmapper : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Gaardsmapper(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n);
  int GetImageIndex() const override { return mtbMappe; }
  void FillChildren() override;
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Prosjektmapper : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Prosjektmapper(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f,
                                          QTreeWidgetItem* n);
  int GetImageIndex() const override { return mtbMappe; }
  void FillChildren() override;
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Fylke : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Fylke(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                 const QString& navn);
  int GetImageIndex() const override { return mtbMappe; }
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Kommune : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Kommune(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                   const QString& navn, int kommuneId);
  int GetImageIndex() const override { return mtbMappe; }
  void FillChildren() override;
  int KommuneId() const { return m_kommuneId; }

 private:
  int m_kommuneId;
};

// A folder of documents (MAPPE.ID): a farm's or a project's.
class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Mappe : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Mappe(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                 int mappeId);
  int GetImageIndex() const override { return mtbFolder; }
  void FillChildren() override;
  bool ErMappe() const override { return true; }
  int MappeId() const { return m_mappeId; }

 private:
  int m_mappeId;
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Gaard : public TMappeTre_NodeKontroller_Mappe {
 public:
  TMappeTre_NodeKontroller_Gaard(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                 const QString& gnavn, const QVariant& gnr, int mappeId);
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Prosjektmappe : public TMappeTre_NodeKontroller_Mappe {
 public:
  TMappeTre_NodeKontroller_Prosjektmappe(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                         const QString& navn, int mappeId);
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Dokument : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Dokument(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                    int dokNr);
  QMenu* GetPopupMenu() override { return Felles().DokumentMeny; }
  int GetImageIndex() const override { return mtbDokument; }
  void FillChildren() override;
  int DokNr() const { return m_dokNr; }
  // The folder the document lies in (its parent's); null when it is not under one.
  TMappeTre_NodeKontroller_Mappe* MappeKontroller() const;

 private:
  int m_dokNr;
};

// A page of a document: its number, and the media file that is its default copy (the page's id;
// the display version, by the rule the document viewer and the save of all pages follow). The
// page shows the stamp picture of that copy, when it has one.
class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_Mediagruppe : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_Mediagruppe(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n,
                                       int sideId, const QVariant& sideNr);
  QMenu* GetPopupMenu() override { return Felles().SideMeny; }
  int GetImageIndex() const override { return mtbSide; }
  void FillChildren() override;
  int SideId() const { return m_sideId; }
  // The page number; null for a page without one.
  QVariant SideNr() const { return m_sideNr; }
  TMappeTre_NodeKontroller_Dokument* DokumentKontroller() const;
  // The media files of the page (its copies), in id order.
  QList<int> KopiIder() const;

 private:
  int m_sideId;
  QVariant m_sideNr;
};

class OXA_ARCHIVE_GUI_EXPORT TMappeTre_NodeKontroller_DokumentSideKopi : public TMappeTre_NodeKontroller {
 public:
  TMappeTre_NodeKontroller_DokumentSideKopi(const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f,
                                            QTreeWidgetItem* n, int mediaObjektId, const QString& format);
  QMenu* GetPopupMenu() override { return Felles().KopiMeny; }
  int GetImageIndex() const override { return mtbKopi; }
  int MediaObjektId() const { return m_id; }
  TMappeTre_NodeKontroller_Mediagruppe* SideKontroller() const;

 private:
  int m_id;
};

// The statement that fills a folder: its documents, each with its pages (none for a document
// without pages) and their stamp pictures, with the binds :tabell_id (the archive table's id) and
// :mappe (the folder).
OXA_ARCHIVE_GUI_EXPORT QString MappeDokumenterSQL();

// Proper case: the first letter and every letter after a blank upper case, all others lower case.
OXA_ARCHIVE_GUI_EXPORT QString ProperCase(const QString& text);

// Moves a document to a folder as a drop does: the same folder only says so; otherwise asks, then
// MOVE_FYSISK_DOKUMENT and a commit of that alone; both folders are refreshed. A refused move is
// rolled back (nothing else of the session is touched: the move runs in a savepoint) and raises.
// No or Cancel changes nothing. Answers whether the document moved.
OXA_ARCHIVE_GUI_EXPORT bool FlyttDokument(TMappeTre_NodeKontroller_Dokument& dokument,
                                          TMappeTre_NodeKontroller_Mappe& mal);

// The argument with which the archive's document viewer opens a document: plain (0), on the tab
// of page copies (1), or on that tab showing one page copy (2) whose media-file id GetID gives. The
// viewer finds it as the extra argument of its viewer argument (std::dynamic_pointer_cast).
class OXA_ARCHIVE_GUI_EXPORT IToparkDocumentViewerArgument : public IInterface {
 public:
  virtual quint8 GetViewType() const = 0;
  virtual int GetID() const = 0;
};
OXA_ARCHIVE_GUI_EXPORT std::shared_ptr<IToparkDocumentViewerArgument> CreateToparkDocumentViewerArgument(
    quint8 viewType, int id);

// The MIME type a dragged document travels under: its number and the tree's address as text.
inline const QString kToparkDokumentMime = QStringLiteral("application/x-oxa-topark-dokument");

// The tree widget: three columns ("Navn", "Gårdsnr", "Type"), nodes filled as expanded, the node's
// pop-up menu, and documents dragged between folders. Files dragged from a local file tree (the
// text/uri-list of local files) are handed to FilSluppet when it is set; the tree accepts them on
// folders only.
class OXA_ARCHIVE_GUI_EXPORT TMappeTreWidget : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TMappeTreWidget(QWidget* parent = nullptr);
  // Accepts local files dropped on a folder: the file's path and the folder's controller.
  std::function<void(const QString& path, TMappeTre_NodeKontroller_Mappe& mappe)> FilSluppet;
  // Which local file drags are accepted (those of the window's own local tree); all when unset.
  std::function<bool(const QMimeData&)> GodtaFiler;
  // The controller of the node under the point (viewport coordinates); null when none.
  TMappeTre_NodeKontroller* KontrollerVed(const QPoint& pos) const;
  // The drag a document node starts: the same data a user's drag carries.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

 private:
  bool godtar(const QMimeData* data, const QPoint& pos) const;
  void expanderer(QTreeWidgetItem* node);
};

}  // namespace oxa
