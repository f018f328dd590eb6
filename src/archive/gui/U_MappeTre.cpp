/*
 * Builds a tree of an archive's folders, documents, pages and page copies, where each node owns a
 * controller that fills its children by a query. The root's Refresh builds the two top branches at
 * once; deeper nodes get an expand mark and are filled by the widget's expanderer when the user
 * opens them. The controllers share one object that holds the services they read with, the
 * archive's table id and the tree, and whose Skriv runs writes on a separate job session. A
 * document dropped on a folder goes through FlyttDokument, which commits the move before it
 * refreshes the folders.
 */
#include "U_MappeTre.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SessionPool.h"
#include "U_Topark.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>

namespace oxa {

namespace {

// The controller a node owns travels in its data as a pointer; the node frees it (TMappeTreNode).
class TMappeTreNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Freed with the node, so a controller pointer is invalid once its node is deleted, for instance
  // by a Refresh of the parent.
  std::unique_ptr<TMappeTre_NodeKontroller> kontroller;
};


// The pages of documents: one per page number, its id the media file that is the page's default
// copy (the display version, as the document viewer and the save of all pages take it); a file
// without a page number is a page of its own. The table id is part of the join, so a document
// without pages still gives its one row.
const QString kSider = QStringLiteral(
    "left join lateral (select min(f.mediafil_id) filter (where coalesce(ds.er_fremvisning, true)) side_id, "
    "                          ds.sidenummer sidenr, "
    "                          (array_agg(ds.frimerke) filter (where coalesce(ds.er_fremvisning, true)))[1] frimerke "
    "                     from oxa_felles.media_fil f left join v_dokument_side ds on ds.mediafil_id = f.mediafil_id "
    "                    where f.mediakort_tabell_id = :tabell_id and f.mediakort_id = d.doknr "
    "                    group by ds.sidenummer, case when ds.sidenummer is null then f.mediafil_id end) s on true ");

// The name is given without the colon it has in the statement.
void declareInt(db::Query& q, const QString& name, const QVariant& value) {
  q.declareVariable(name, db::DataType::Integer);
  q.setVariable(name, value);
}

// Page 3 with id 812 reads "Side: 3  (mediagruppeid: 812)"; without a page number it reads "Side:
// ?  (mediagruppeid: 812)".
QString sideNavn(const QVariant& sideNr, int id) {
  return QStringLiteral("Side: ") + (sideNr.isNull() ? QStringLiteral("?") : sideNr.toString()) +
         QStringLiteral("  (mediagruppeid: ") + QString::number(id) + QStringLiteral(")");
}

// A page shows its stamp picture (its default copy's), when it has one, for its picture.
void visFrimerke(QTreeWidgetItem* node, const QByteArray& frimerke) {
  QPixmap bilde;
  // Bytes that cannot be read as a picture leave the node's ordinary icon in place.
  if (!frimerke.isEmpty() && bilde.loadFromData(frimerke)) node->setIcon(0, QIcon(bilde));
}

// The mark does more than draw the arrow: expanderer fills a childless node only when its policy
// is ShowIndicator.
void visBarn(QTreeWidgetItem* node, bool harBarn) {
  node->setChildIndicatorPolicy(harBarn ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QIcon lagIkon(int index) {
  QStyle* s = QApplication::style();
  switch (index) {
    case mtbMappe: return s->standardIcon(QStyle::SP_DirIcon);
    case mtbFolder: return s->standardIcon(QStyle::SP_DirClosedIcon);
    case mtbDokument: return s->standardIcon(QStyle::SP_FileIcon);
    case mtbSide: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case mtbKopi: return s->standardIcon(QStyle::SP_FileDialogContentsView);
    default: return {};
  }
}

// The style's icons, looked up once: a folder of thousands of documents asks for them as often.
const QIcon& ikon(int index) {
  // The index must be 0 to 4. The icons are made at the first call, not when the program loads,
  // because the style needs a running application.
  static QIcon ikoner[5];
  static bool laget = false;
  if (!laget) {
    for (int i = 0; i < 5; ++i) ikoner[i] = lagIkon(i);
    laget = true;
  }
  return ikoner[index];
}

class TTopark_DocumentViewerArgument final : public IToparkDocumentViewerArgument {
 public:
  // Neither value is checked here.
  TTopark_DocumentViewerArgument(quint8 viewType, int id) : m_viewType(viewType), m_id(id) {}
  quint8 GetViewType() const override { return m_viewType; }
  int GetID() const override { return m_id; }

 private:
  quint8 m_viewType;
  int m_id;
};

}  // namespace

std::shared_ptr<IToparkDocumentViewerArgument> CreateToparkDocumentViewerArgument(quint8 viewType, int id) {
  return std::make_shared<TTopark_DocumentViewerArgument>(viewType, id);
}

TToparkArkiv TToparkArkiv::FraTabell(const TOxaMetaData_Table& table) { return {table.TABELL_ID(), table.SKJEMA()}; }

// Lowers the whole text, then raises the first character and each one that follows a space:
// "NORDRE BERG" becomes "Nordre Berg". A hyphen starts no new word, so "NORD-AUNE" becomes
// "Nord-aune".
QString ProperCase(const QString& text) {
  QString out = text.toLower();
  bool start = true;
  for (QChar& c : out) {
    if (start) c = c.toUpper();
    start = c == QLatin1Char(' ');
  }
  return out;
}

// ---- Shared services -------------------------------------------------------------------------------

TMappeTre_NodeKontroller_FellesImp::TMappeTre_NodeKontroller_FellesImp(const std::shared_ptr<IOxaDBServices>& services,
                                                                       const TToparkArkiv& arkiv, TMappeTreWidget* tree,
                                                                       std::function<int()> gaardSortering)
    : m_services(services),
      m_bfileUtilities(std::make_unique<TBfileUtilities>()),
      m_mediaFileUtilities(std::make_unique<TMediaFileUtilities>()),
      m_topark(std::make_unique<TTopark>()),
      m_arkiv(arkiv),
      m_tree(tree),
      m_gaardSortering(std::move(gaardSortering)) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(arkiv.tabellId > 0);
  OXA_ASSERT(tree != nullptr);
  // The three wrappers get the same services as the tree's own queries use; Skriv makes a wrapper
  // of its own instead.
  for (TPackageWrapper* pakke :
       std::initializer_list<TPackageWrapper*>{m_bfileUtilities.get(), m_mediaFileUtilities.get(), m_topark.get()})
    pakke->SetDBServices(services);
}

TMappeTre_NodeKontroller_FellesImp::~TMappeTre_NodeKontroller_FellesImp() = default;

// Without a sort function the order is 0, farms by name; 1 sorts them by farm number. The function
// is asked at each call, so a changed choice takes effect the next time a municipality is filled.
int TMappeTre_NodeKontroller_FellesImp::GetGaardSortering() const {
  const int s = m_gaardSortering ? m_gaardSortering() : 0;
  OXA_ASSERT(s == 0 || s == 1);
  return s;
}

// Runs the work with a wrapper bound to the job session and commits when it returns. When the work
// or the commit throws, the transaction is rolled back and the caller gets the error, so a normal
// return means the write is committed.
void TMappeTre_NodeKontroller_FellesImp::Skriv(const std::function<void(TTopark&)>& arbeid) {
  // On the user's job session, taken for the write and given back after its commit: the tree's
  // writes commit themselves and nothing of the window's, and the tree holds no connection of its
  // own between them.
  const std::shared_ptr<IOxaDBServices> skriv = TakeJobConnection(*m_services);
  OXA_ASSERT(skriv != nullptr);
  TTopark topark;
  topark.SetDBServices(skriv);
  try {
    arbeid(topark);
    skriv->Commit();
  } catch (...) {
    try {
      skriv->Rollback();
    } catch (const std::exception&) {
      // A lost connection has taken the transaction with it.
    }
    // This rethrows the error that stopped the write, not one the rollback may have raised.
    throw;
  }
}

// ---- Controllers -------------------------------------------------------------------------------------

TMappeTre_NodeKontroller* KontrollerFor(QTreeWidgetItem* node) {
  // The cast gives null both for a null node and for an item that newChildNode did not make, so
  // callers may pass what they have. A node that has not been given its controller yet answers
  // null too.
  auto* n = dynamic_cast<TMappeTreNode*>(node);
  return n ? n->kontroller.get() : nullptr;
}

// For callers that cannot go on without a controller: it raises the internal error where
// KontrollerFor would answer null.
TMappeTre_NodeKontroller* MustKontrollerFor(QTreeWidgetItem* node) {
  TMappeTre_NodeKontroller* k = KontrollerFor(node);
  if (!k) RaiseInternalError(QStringLiteral("Forventet å finne nodekontroller ved TdxTreeListNode"));
  return k;
}

// The node takes over the controller, and one it had before is freed.
void SettKontroller(QTreeWidgetItem* node, std::unique_ptr<TMappeTre_NodeKontroller> k) {
  auto* n = dynamic_cast<TMappeTreNode*>(node);
  OXA_ASSERT(n != nullptr);
  // Read before the move, since k is empty afterwards.
  const int index = k->GetImageIndex();
  n->kontroller = std::move(k);
  if (index != mtbIngen) n->setIcon(0, ikon(index));
}

QTreeWidgetItem* TMappeTre_NodeKontroller::newChildNode() {
  // Made on its own and given its texts before it goes into the tree, so that the tree hears of it
  // once.
  return new TMappeTreNode();
}

// While Fyll runs on this controller, new nodes are gathered in its list and enter the tree
// together. Otherwise they are added at once, below this controller's node, or at the top level
// when it has none. The list belongs to one controller, so a grandchild made during the filling
// goes straight to its own parent.
void TMappeTre_NodeKontroller::attach(QTreeWidgetItem* node) {
  if (m_nye) m_nye->append(node);
  else if (m_node) m_node->addChild(node);
  else m_felles->GetTree()->addTopLevelItem(node);
}

// Runs FillChildren and adds all the nodes it made in one go. Nothing is removed first, so filling
// a node twice would double its children: Refresh empties the node before the call, and expanderer
// leaves a node with children alone.
void TMappeTre_NodeKontroller::Fyll() {
  QList<QTreeWidgetItem*> nye;
  m_nye = &nye;
  // The destructor hands over the nodes also when FillChildren throws, so those made before the
  // error get an owner instead of leaking, and stay visible.
  struct Put {
    TMappeTre_NodeKontroller* k;
    QList<QTreeWidgetItem*>& nye;
    ~Put() {
      // The list is a local of Fyll, so the pointer to it must not outlive the call.
      k->m_nye = nullptr;
      if (k->m_node) k->m_node->addChildren(nye);
      else k->m_felles->GetTree()->addTopLevelItems(nye);
    }
  } put{this, nye};
  FillChildren();
}

// Null for a top-level node and for a controller without a node.
TMappeTre_NodeKontroller* TMappeTre_NodeKontroller::ParentKontroller() const {
  return m_node && m_node->parent() ? KontrollerFor(m_node->parent()) : nullptr;
}

// Walks from this node to the top and puts each name in front of the last, so document 12 in the
// project Vei gives "Prosjektmapper\Vei\12". A controller without a node gives an empty text.
QString TMappeTre_NodeKontroller::Sti() const {
  QStringList deler;
  for (QTreeWidgetItem* n = m_node; n; n = n->parent()) deler.prepend(n->text(0));
  return deler.join(QLatin1Char('\\'));
}

// Throws the children away and reads them anew. Everything below the node is deleted with its
// controllers, so pointers into that part of the tree are invalid afterwards, and the expanded
// state of the nodes there is lost.
void TMappeTre_NodeKontroller::Refresh() {
  TMappeTreWidget* tree = m_felles->GetTree();
  // The state found here is put back, not simply switched on: FlyttDokument has already turned
  // painting off around two refreshes, and the first must not turn it on again.
  const bool updates = tree->updatesEnabled();
  tree->setUpdatesEnabled(false);
  struct Restore {
    QWidget* w;
    bool on;
    ~Restore() { w->setUpdatesEnabled(on); }
  } restore{tree, updates};
  // takeChildren only detaches the items, so they have to be deleted here.
  if (m_node) qDeleteAll(m_node->takeChildren());
  Fyll();
  if (m_node) visBarn(m_node, m_node->childCount() > 0);
}

// The root stands for the whole tree and has no node of its own; its children are the top-level
// items, so the tree is cleared instead of one node's children.
void TMappeTre_NodeKontroller_VirtuellRot::Refresh() {
  TMappeTreWidget* tree = m_felles->GetTree();
  tree->setUpdatesEnabled(false);
  struct Restore {
    QWidget* w;
    ~Restore() { w->setUpdatesEnabled(true); }
  } restore{tree};
  tree->clear();
  Fyll();
}

// Both branches are filled right away, so the counties, municipalities and projects are in place
// from the start and only the levels below them wait to be opened.
void TMappeTre_NodeKontroller_VirtuellRot::FillChildren() {
  AddChild<TMappeTre_NodeKontroller_Gaardsmapper>()->Fyll();
  AddChild<TMappeTre_NodeKontroller_Prosjektmapper>()->Fyll();
}

TMappeTre_NodeKontroller_Gaardsmapper::TMappeTre_NodeKontroller_Gaardsmapper(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n)
    : TMappeTre_NodeKontroller(f, n) {
  f->SetNodeName(n, QStringLiteral("Gårdsmapper"));
}

// Groups the joined rows into counties. They come sorted by county name, and a new county node
// starts where the name changes: the rows (A, x), (A, y), (B, z) give A with two municipalities
// and B with one. A county without municipalities gives no row and therefore no node.
void TMappeTre_NodeKontroller_Gaardsmapper::FillChildren() {
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  q.setSql(QStringLiteral("select fylke.navn fylkesnavn, kommune.navn kommunenavn, kommune.id kommuneid "
                          "from fylke join kommune on kommune.id_fylke = fylke.nr order by fylke.navn, kommune.navn"));
  q.execute();
  QString fylkesnavn = QStringLiteral("DetteErIkkeEtFylkesNavn");
  TMappeTre_NodeKontroller_Fylke* fylke = nullptr;
  for (; !q.eof(); q.next()) {
    // The null check makes the first row start a county whatever its name is.
    if (!fylke || q.fieldAsString(0) != fylkesnavn) {
      fylkesnavn = q.fieldAsString(0);
      fylke = AddChild<TMappeTre_NodeKontroller_Fylke>(fylkesnavn);
    }
    auto* kommune = fylke->AddChild<TMappeTre_NodeKontroller_Kommune>(q.fieldAsString(1), int(q.fieldAsInteger(2)));
    // The mark is set without asking whether the municipality has any folders; expanderer finds
    // that out when the node is opened.
    visBarn(kommune->Node(), true);
  }
}

TMappeTre_NodeKontroller_Prosjektmapper::TMappeTre_NodeKontroller_Prosjektmapper(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n)
    : TMappeTre_NodeKontroller(f, n) {
  f->SetNodeName(n, QStringLiteral("Prosjektmapper"));
}

void TMappeTre_NodeKontroller_Prosjektmapper::FillChildren() {
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  // The folder id as second key keeps projects of the same name in a fixed order.
  q.setSql(QStringLiteral("select navn, mappe_id from prosjekt order by navn, mappe_id"));
  q.execute();
  for (; !q.eof(); q.next()) {
    auto* p = AddChild<TMappeTre_NodeKontroller_Prosjektmappe>(q.fieldAsString(0), int(q.fieldAsInteger(1)));
    visBarn(p->Node(), true);
  }
}

TMappeTre_NodeKontroller_Fylke::TMappeTre_NodeKontroller_Fylke(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, const QString& navn)
    : TMappeTre_NodeKontroller(f, n) {
  f->SetNodeName(n, navn);
}

TMappeTre_NodeKontroller_Kommune::TMappeTre_NodeKontroller_Kommune(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, const QString& navn, int kommuneId)
    : TMappeTre_NodeKontroller(f, n), m_kommuneId(kommuneId) {
  f->SetNodeName(n, navn);
}

// Lists the farms that have a folder. The join leaves out a farm without one, and a farm with two
// folders gives two nodes, one for each.
void TMappeTre_NodeKontroller_Kommune::FillChildren() {
  OXA_ASSERT(m_kommuneId != 0);
  const int sortering = Felles().GetGaardSortering();
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  // The order is one of two fixed texts, since a bind variable cannot stand for a list of columns.
  // The folder id comes last to settle ties.
  q.setSql(QStringLiteral("select admsted1.gnavn, admsted1.gnr, mappe.id mappe_id from admsted1 "
                          "join mappe on admsted1.id_sted = mappe.id_admsted1 where admsted1.id_kommune = :kommune "
                          "order by ") +
           // By the names as the tree shows them (in proper case), whatever case the register wrote.
           (sortering == 0 ? QStringLiteral("lower(admsted1.gnavn), admsted1.gnr")
                           : QStringLiteral("admsted1.gnr, lower(admsted1.gnavn)")) +
           QStringLiteral(", mappe.id"));
  declareInt(q, QStringLiteral("kommune"), m_kommuneId);
  q.execute();
  for (; !q.eof(); q.next()) {
    auto* g = AddChild<TMappeTre_NodeKontroller_Gaard>(q.fieldAsString(0), q.field(1), int(q.fieldAsInteger(2)));
    visBarn(g->Node(), true);
  }
}

// Gives one row for each page of the folder's documents, and a row with null page fields for a
// document without pages. The caller binds tabell_id and mappe. Sorting by document number first
// keeps a document's rows together, which the grouping in FillChildren needs; pages without a
// number come after the numbered ones.
QString MappeDokumenterSQL() {
  return QStringLiteral("select d.doknr, s.side_id, s.sidenr, s.frimerke from fysisk_dokument d ") + kSider +
         QStringLiteral("where d.id_mappe = :mappe order by d.doknr, s.sidenr nulls last, s.side_id");
}

TMappeTre_NodeKontroller_Mappe::TMappeTre_NodeKontroller_Mappe(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, int mappeId)
    : TMappeTre_NodeKontroller(f, n), m_mappeId(mappeId) {}

// Fills two levels from one query, the documents and their pages, so opening a folder does not
// cost a query per document.
void TMappeTre_NodeKontroller_Mappe::FillChildren() {
  OXA_ASSERT(m_mappeId != 0);
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  q.setSql(MappeDokumenterSQL());
  declareInt(q, QStringLiteral("tabell_id"), Felles().GetArkiv().tabellId);
  declareInt(q, QStringLiteral("mappe"), m_mappeId);
  q.execute();
  TMappeTre_NodeKontroller_Dokument* dok = nullptr;
  for (; !q.eof(); q.next()) {
    const int dokNr = int(q.fieldAsInteger(0));
    // A changed number means a new document, as the rows of one document are adjacent. The rows
    // (7, page 1), (7, page 2), (9, null) give document 7 with two pages and document 9 with none.
    if (!dok || dok->DokNr() != dokNr) dok = AddChild<TMappeTre_NodeKontroller_Dokument>(dokNr);
    // The page id is null for a document without pages, and also for a page where no file counts
    // as a display version, since the minimum is then taken over nothing. Neither gets a page
    // node.
    if (!q.fieldIsNull(1)) {
      auto* side = dok->AddChild<TMappeTre_NodeKontroller_Mediagruppe>(int(q.fieldAsInteger(1)), q.field(2));
      visFrimerke(side->Node(), q.field(3).toByteArray());
      // Only the page is marked, because its copies are still to be fetched; the document already
      // has its pages.
      visBarn(side->Node(), true);
    }
  }
}

TMappeTre_NodeKontroller_Gaard::TMappeTre_NodeKontroller_Gaard(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, const QString& gnavn,
    const QVariant& gnr, int mappeId)
    : TMappeTre_NodeKontroller_Mappe(f, n, mappeId) {
  f->SetNodeName(n, ProperCase(gnavn));
  f->SetNodeGNr(n, gnr.toString() + QStringLiteral("  "));
  f->SetNodeType(n, QStringLiteral("Sted"));
}

TMappeTre_NodeKontroller_Prosjektmappe::TMappeTre_NodeKontroller_Prosjektmappe(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, const QString& navn, int mappeId)
    : TMappeTre_NodeKontroller_Mappe(f, n, mappeId) {
  // A project keeps the case it was written in, unlike a farm, whose name goes through ProperCase.
  f->SetNodeName(n, navn);
  f->SetNodeType(n, QStringLiteral("Prosjekt"));
}

TMappeTre_NodeKontroller_Dokument::TMappeTre_NodeKontroller_Dokument(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, int dokNr)
    : TMappeTre_NodeKontroller(f, n), m_dokNr(dokNr) {
  f->SetNodeName(n, QString::number(dokNr));
  f->SetNodeType(n, QStringLiteral("Dokument"));
}

// Null when the document does not hang below a folder node; FlyttDokument allows for that.
TMappeTre_NodeKontroller_Mappe* TMappeTre_NodeKontroller_Dokument::MappeKontroller() const {
  return dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(ParentKontroller());
}

// Makes the same page nodes for one document as the folder's filling makes for all of its
// documents, so a change to how pages are shown belongs in both places.
void TMappeTre_NodeKontroller_Dokument::FillChildren() {
  OXA_ASSERT(m_dokNr > 0);
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  // The shared join refers to d.doknr, so a one-row subquery named d supplies the number without
  // reading the document table. The page columns start at 0 here, but at 1 in the folder's query.
  q.setSql(QStringLiteral("select s.side_id, s.sidenr, s.frimerke from (select :doknr::integer doknr) d ") + kSider +
           QStringLiteral("where s.side_id is not null order by s.sidenr nulls last, s.side_id"));
  declareInt(q, QStringLiteral("tabell_id"), Felles().GetArkiv().tabellId);
  declareInt(q, QStringLiteral("doknr"), m_dokNr);
  q.execute();
  for (; !q.eof(); q.next()) {
    auto* side = AddChild<TMappeTre_NodeKontroller_Mediagruppe>(int(q.fieldAsInteger(0)), q.field(1));
    visFrimerke(side->Node(), q.field(2).toByteArray());
    visBarn(side->Node(), true);
  }
}

// The page number stays a variant, so that a missing number is kept apart from page 0.
TMappeTre_NodeKontroller_Mediagruppe::TMappeTre_NodeKontroller_Mediagruppe(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, int sideId, const QVariant& sideNr)
    : TMappeTre_NodeKontroller(f, n), m_sideId(sideId), m_sideNr(sideNr) {
  f->SetNodeName(n, sideNavn(sideNr, sideId));
  f->SetNodeType(n, QStringLiteral("Side (Mediagruppe)"));
}

// Found through the parent node, so it is null while the page does not hang below a document.
TMappeTre_NodeKontroller_Dokument* TMappeTre_NodeKontroller_Mediagruppe::DokumentKontroller() const {
  return dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(ParentKontroller());
}

namespace {
// The copies of a page: the media files of its document with its page number, or the page's own
// file when it has none.
const QString kKopier = QStringLiteral(
    "from oxa_felles.media_fil f left join dokument_side s on s.mediafil_id = f.mediafil_id "
    "where f.mediakort_tabell_id = :tabell_id and f.mediakort_id = :doknr "
    "and (f.mediafil_id = :side or s.sidenummer = (select p.sidenummer from dokument_side p where p.mediafil_id = :side)) ");

// For a page without a number the inner select gives null, and a comparison with null matches
// nothing, so only the page's own file remains. The document number is read through the parent
// without a check here; KopiIder asserts it first.
void declareKopier(db::Query& q, const TMappeTre_NodeKontroller_Mediagruppe& side) {
  declareInt(q, QStringLiteral("tabell_id"), side.Felles().GetArkiv().tabellId);
  declareInt(q, QStringLiteral("doknr"), side.DokumentKontroller()->DokNr());
  declareInt(q, QStringLiteral("side"), side.SideId());
}
}  // namespace

// Asks the database at each call and gives the ids in rising order. The page's own file is among
// them as long as it still belongs to the document.
QList<int> TMappeTre_NodeKontroller_Mediagruppe::KopiIder() const {
  OXA_ASSERT(DokumentKontroller() != nullptr);
  db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
  q.setSql(QStringLiteral("select f.mediafil_id ") + kKopier + QStringLiteral("order by f.mediafil_id"));
  declareKopier(q, *this);
  q.execute();
  QList<int> ider;
  for (; !q.eof(); q.next()) ider << int(q.fieldAsInteger(0));
  return ider;
}

void TMappeTre_NodeKontroller_Mediagruppe::FillChildren() {
  OXA_ASSERT(m_sideId >= 1);
  // The ids come from a query of their own, so that an error while the formats are read does not
  // lose the copies. This call must stay first: it also checks the parent document that
  // declareKopier needs below.
  const QList<int> ider = KopiIder();
  QHash<int, QString> formater;
  try {
    db::Query q(MustGetDBSession(Felles().GetDBServices().get()));
    q.setSql(QStringLiteral("select getmimetype(f.bilde) || ', ' || getfileformat(f.bilde), f.mediafil_id ") + kKopier);
    declareKopier(q, *this);
    q.execute();
    for (; !q.eof(); q.next()) formater.insert(int(q.fieldAsInteger(1)), q.fieldAsString(0).trimmed());
  } catch (const std::exception& e) {
    // The copies are there all the same; the user hears why their formats are missing.
    ReportError(e);
  }
  for (int id : ider) {
    QString format = formater.value(id);
    // Two empty parts joined by ", " are trimmed to a lone comma, which means no format. An id the
    // format query did not give has an empty text already.
    if (format == QStringLiteral(",")) format.clear();
    AddChild<TMappeTre_NodeKontroller_DokumentSideKopi>(id, format);
  }
}

TMappeTre_NodeKontroller_DokumentSideKopi::TMappeTre_NodeKontroller_DokumentSideKopi(
    const std::shared_ptr<TMappeTre_NodeKontroller_Felles>& f, QTreeWidgetItem* n, int mediaObjektId,
    const QString& format)
    : TMappeTre_NodeKontroller(f, n), m_id(mediaObjektId) {
  // With the format "image/tiff, TIFF" the name reads "image/tiff, TIFF  Mediaobjekt: 812";
  // without one it is just "Mediaobjekt: 812".
  f->SetNodeName(n, (format.isEmpty() ? QString() : format + QStringLiteral("  ")) + QStringLiteral("Mediaobjekt: ") +
                        QString::number(mediaObjektId));
}

TMappeTre_NodeKontroller_Mediagruppe* TMappeTre_NodeKontroller_DokumentSideKopi::SideKontroller() const {
  return dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(ParentKontroller());
}

// ---- Moving a document ----------------------------------------------------------------------------

namespace {
// Refreshes a folder node and puts back its expanded state.
void oppfrisk(TMappeTre_NodeKontroller& k, bool ekspander) {
  k.Refresh();
  // When this signals expanderer, nothing is read twice: Refresh has either filled the node or
  // taken its expand mark away.
  if (ekspander) k.Node()->setExpanded(true);
}
}  // namespace

// Answers true only after the move is committed. A move to the same folder or one the user does
// not confirm answers false, and an error from the write is thrown before the tree has changed.
// The refreshes delete document nodes, so the document's controller must not be used after a true
// answer.
bool FlyttDokument(TMappeTre_NodeKontroller_Dokument& dokument, TMappeTre_NodeKontroller_Mappe& mal) {
  const int dokNr = dokument.DokNr();
  OXA_ASSERT(dokNr > 0);
  TMappeTre_NodeKontroller_Mappe* fra = dokument.MappeKontroller();
  // Folder ids are compared, not nodes. A document without a folder node above it skips this
  // check.
  if (fra && fra->MappeId() == mal.MappeId()) {
    ShowMessage(QStringLiteral("Å flytte et dokument til samme mappe er \"meningsløst\""));
    return false;
  }
  if (!ConfirmYesNoCancel(QStringLiteral("Er du sikker på at du ønsker å flytte dokument: ") + QString::number(dokNr) +
                          QStringLiteral("\ntil: ") + mal.Felles().GetNodeName(mal.Node()) + QStringLiteral("?")))
    return false;
  mal.Felles().Skriv([&](TTopark& topark) { topark.MoveFysiskDokument(dokNr, mal.MappeId()); });
  // The document is moved and committed; only the tree's picture of it is left to follow.
  TMappeTreWidget* tree = mal.Felles().GetTree();
  tree->setUpdatesEnabled(false);
  struct Restore {
    QWidget* w;
    ~Restore() { w->setUpdatesEnabled(true); }
  } restore{tree};
  oppfrisk(mal, mal.Node()->isExpanded());
  // Refreshing the target deletes only the documents and pages below it, so the source folder's
  // controller is still valid here.
  if (fra) oppfrisk(*fra, true);
  return true;
}

// ---- The tree widget --------------------------------------------------------------------------------

TMappeTreWidget::TMappeTreWidget(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(3);
  setHeaderLabels({QStringLiteral("Navn"), QStringLiteral("Gårdsnr"), QStringLiteral("Type")});
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setStretchLastSection(false);
  setColumnWidth(1, 70);
  // Wide enough for the longest type, "Side (Mediagruppe)".
  setColumnWidth(2, fontMetrics().horizontalAdvance(QStringLiteral("Side (Mediagruppe)")) + 24);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // This signal and the mark set by visBarn together drive the filling on demand.
  connect(this, &QTreeWidget::itemExpanded, this, &TMappeTreWidget::expanderer);
}

// Fills a node the first time it is opened. A node that has children, or has no expand mark, is
// left alone, so folding and unfolding it again costs no query.
void TMappeTreWidget::expanderer(QTreeWidgetItem* node) {
  TMappeTre_NodeKontroller* k = KontrollerFor(node);
  if (!k || node->childCount() > 0 || node->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator) return;
  try {
    k->Fyll();
  } catch (const std::exception& e) {
    // The error is reported here because exceptions must not pass through Qt's signal handling.
    ReportError(e);
  }
  visBarn(node, node->childCount() > 0);
  // A node whose filling found nothing (or failed) may be expanded again to try anew.
  if (node->childCount() == 0) {
    node->setExpanded(false);
    // The mark was taken away just above; without it the test at the top would turn the next
    // attempt away.
    visBarn(node, true);
  }
}

// The position is in the viewport's coordinates, as itemAt expects and the drop events give it.
TMappeTre_NodeKontroller* TMappeTreWidget::KontrollerVed(const QPoint& pos) const {
  QTreeWidgetItem* item = itemAt(pos);
  return item ? KontrollerFor(item) : nullptr;
}

QStringList TMappeTreWidget::mimeTypes() const { return {kToparkDokumentMime, QStringLiteral("text/uri-list")}; }

// Only a single document node can be dragged. For anything else the answer is null, and the view
// then starts no drag.
QMimeData* TMappeTreWidget::mimeData(const QList<QTreeWidgetItem*>& items) const {
  if (items.size() != 1) return nullptr;
  auto* dok = dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(KontrollerFor(items.first()));
  if (!dok) return nullptr;
  // The data reads like "4711 140234": the document number, a space and the tree's address. godtar
  // and dropEvent split it at the space.
  auto* data = new QMimeData;
  // The number is the node's name, as the user saw it dragged; the tree's address keeps a drag
  // from another window's tree (another archive) out.
  data->setData(kToparkDokumentMime,
                (dok->Felles().GetNodeName(dok->Node()) + QLatin1Char(' ') + QString::number(quintptr(this))).toUtf8());
  return data;
}

// Judges both the moves and the drop, so that the pointer shows what a drop would do. The node
// must be a folder. A document must carry this tree's address; a file needs FilSluppet to be set
// and, where GodtaFiler is set, its consent.
bool TMappeTreWidget::godtar(const QMimeData* data, const QPoint& pos) const {
  TMappeTre_NodeKontroller* k = KontrollerVed(pos);
  if (!k || !k->ErMappe() || !data) return false;
  if (data->hasFormat(kToparkDokumentMime)) {
    const QStringList deler = QString::fromUtf8(data->data(kToparkDokumentMime)).split(QLatin1Char(' '));
    return deler.size() == 2 && deler[1] == QString::number(quintptr(this));
  }
  if (!FilSluppet || !data->hasUrls() || (GodtaFiler && !GodtaFiler(*data))) return false;
  // Only the first URL is judged, as dropEvent passes on only the first.
  const QList<QUrl> urls = data->urls();
  return !urls.isEmpty() && urls.first().isLocalFile();
}

// Looks at the formats alone, because Qt sends no move events for a drag whose entry was ignored.
// Whether the node under the pointer takes the drag is settled at each move.
void TMappeTreWidget::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData() && (e->mimeData()->hasFormat(kToparkDokumentMime) || e->mimeData()->hasUrls())) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void TMappeTreWidget::dragMoveEvent(QDragMoveEvent* e) {
  // A copy, never a move: a move would have the view remove the dragged node itself afterwards.
  if (godtar(e->mimeData(), e->position().toPoint())) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void TMappeTreWidget::dropEvent(QDropEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (!godtar(e->mimeData(), pos)) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  // The uses of mal below rest on godtar: a controller that answers true to ErMappe has to be of
  // this folder type.
  auto* mal = dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(KontrollerVed(pos));
  try {
    if (e->mimeData()->hasFormat(kToparkDokumentMime)) {
      const int dokNr =
          QString::fromUtf8(e->mimeData()->data(kToparkDokumentMime)).split(QLatin1Char(' ')).first().toInt();
      // Text that is not a number is read as 0 and ends the drop here.
      if (dokNr <= 0) return;
      // The dragged node: the document of that number the tree shows.
      TMappeTre_NodeKontroller_Dokument* dok = nullptr;
      // Stops at the first match. Documents in folders that have not been opened have no nodes and
      // are not found.
      for (QTreeWidgetItemIterator it(this); *it && !dok; ++it) {
        auto* d = dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(KontrollerFor(*it));
        if (d && d->DokNr() == dokNr) dok = d;
      }
      if (!dok) return;
      FlyttDokument(*dok, *mal);
    } else {
      FilSluppet(e->mimeData()->urls().first().toLocalFile(), *mal);
    }
  } catch (const std::exception& x) {
    // Errors from the move and from FilSluppet both end here, since they must not leave a Qt event
    // handler.
    ReportError(x);
  }
}

// A menu asked for from the keyboard has no useful pointer position, so it applies to the current
// node and opens at the middle of that node's row.
void TMappeTreWidget::contextMenuEvent(QContextMenuEvent* e) {
  QTreeWidgetItem* item = e->reason() == QContextMenuEvent::Mouse ? itemAt(e->pos()) : currentItem();
  if (!item) return;
  // Made current before the menu is fetched, so that commands working on the current node meet the
  // one that was clicked.
  setCurrentItem(item);
  TMappeTre_NodeKontroller* k = KontrollerFor(item);
  QMenu* menu = k ? k->GetPopupMenu() : nullptr;
  if (!menu) return;
  // popup returns without waiting for a choice, so the menu must live on after this handler; it is
  // not deleted here.
  menu->popup(e->reason() == QContextMenuEvent::Mouse ? e->globalPos()
                                                      : viewport()->mapToGlobal(visualItemRect(item).center()));
}

}  // namespace oxa
