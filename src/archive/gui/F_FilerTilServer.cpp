/*
 * Shows a window with a tree of local files beside a tree of archive folders, and sends a scan to
 * the server when its file is dropped on a folder. Each archive table id has at most one
 * registered window, which ShowFilerTilServer makes or brings forward. A drop goes through
 * SendFil, which starts an upload job on its own session and refreshes the receiving folder once
 * the job has succeeded. The menu actions find the current node's controller, open or delete what
 * it stands for, and run inside kjor, which reports errors. Deletions go through m_felles, after
 * which the parent node is read again.
 */
#include "F_FilerTilServer.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1basis.h"
#include "OXA_Application.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_InterfacedMetaController.h"
#include "OXA_MDIChildren.h"
#include "L1PackageCall.h"
#include "U_FilerTilServerUtils.h"
#include "U_ToparkSporsmaal.h"
#include "U_ToparkUpload.h"
#include "U_Topark.h"
#include "ui_F_FilerTilServer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

namespace oxa {

namespace {

// Open windows by table id. A window deletes itself on close, and the QPointer then turns null, so
// a lookup answers null both for an id never used and for a window that is gone.
QHash<int, QPointer<TfrmFilerTilServer>>& vinduer() {
  static QHash<int, QPointer<TfrmFilerTilServer>> v;
  return v;
}

TToparkDokumentAapner& aapner() {
  static TToparkDokumentAapner a;
  return a;
}

}  // namespace

// A null value, an empty one and a failed read all end in the same default. SendFil asks again for
// every file, so a changed register value counts from the next send.
QString ToparkDokfilnavnSkjema(IOxaDBServices& services) {
  QVariant verdi;
  try {
    TPackageCall call(MustGetDBSession(&services), QStringLiteral("PK_REGISTER"), QStringLiteral("READASSTRING"));
    call.in(QStringLiteral("P_NAVN"), kToparkDokfilnavnSkjemaNavn, db::DataType::Text)
        .returns(db::DataType::Text)
        .readOnly();
    verdi = call.execute().result();
  } catch (const std::exception& e) {
    // An unreadable register leaves the archive's own default; the user hears why.
    ReportError(e);
  }
  return verdi.isNull() || verdi.toString().isEmpty() ? QStringLiteral("oxa_marvek_arkiv") : verdi.toString();
}

// Replaces any opener set before; an empty function makes ToparkAapneDokument raise again.
void SetToparkDokumentAapner(TToparkDokumentAapner a) { aapner() = std::move(a); }

void ToparkAapneDokument(TOxaMetaData_Table* table, const TToparkArkiv& arkiv, int dokNr,
                         const std::shared_ptr<IToparkDocumentViewerArgument>& argument) {
  // The archive's document viewers' package sets the opener; without it no viewer of the
  // archive's documents is there to open them in.
  if (!aapner())
    throw Exception(QStringLiteral("Dokumentet %1 kan ikke åpnes: arkivets dokumentviser er ikke lastet.").arg(dokNr));
  aapner()(table, arkiv, dokNr, argument);
}

// The menus must exist before init, which hands them to the shared node data. The first load of
// the folders runs inside kjor, so an error there is reported and the window still opens.
TfrmFilerTilServer::TfrmFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                                       const TToparkArkiv& arkiv)
    : ui(std::make_unique<Ui::TfrmFilerTilServer>()), m_table(table), m_arkiv(arkiv) {
  ui->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  m_lokal = new TFilerTilServerUtils(ui->tvLokal, ui->cbDrive, ui->cbFilter, this);
  m_dokumentMeny = new QMenu(this);
  m_dokumentMeny->addActions({ui->actAapneDokument, ui->actSlettDokument});
  m_sideMeny = new QMenu(this);
  m_sideMeny->addActions({ui->actAapneSide, ui->actSlettSide});
  m_kopiMeny = new QMenu(this);
  m_kopiMeny->addAction(ui->actAapneKopi);
  connect(ui->actAapneDokument, &QAction::triggered, this, [this] { kjor([this] { aapneDokument(); }); });
  connect(ui->actSlettDokument, &QAction::triggered, this, [this] { kjor([this] { slettDokument(); }); });
  connect(ui->actAapneSide, &QAction::triggered, this, [this] { kjor([this] { aapneSide(); }); });
  connect(ui->actSlettSide, &QAction::triggered, this, [this] { kjor([this] { slettSide(); }); });
  connect(ui->actAapneKopi, &QAction::triggered, this, [this] { kjor([this] { aapneKopi(); }); });
  connect(ui->btnOppfriskLokal, &QPushButton::clicked, m_lokal, &TFilerTilServerUtils::Refresh);
  connect(ui->btnOppfriskMapper, &QPushButton::clicked, this, [this] { kjor([this] { oppfriskMapper(); }); });
  connect(ui->tvLokal->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ui->lblLokalSti->setText(QStringLiteral(" ") + QDir::toNativeSeparators(m_lokal->CurrentPath())); });
  connect(ui->tvMapper, &QTreeWidget::currentItemChanged, this, &TfrmFilerTilServer::nodeEndret);
  // Only drags that began in this window's own local tree are taken, and none while a send is
  // under way.
  ui->tvMapper->GodtaFiler = [this](const QMimeData& data) { return !Sender() && m_lokal->ErFraMeg(data); };
  ui->tvMapper->FilSluppet = [this](const QString& path, TMappeTre_NodeKontroller_Mappe& mappe) {
    SendFil(path, mappe);
  };
  setWindowTitle(QStringLiteral("Filer Til Server"));
  if (!arkiv.skjema.isEmpty()) setWindowTitle(windowTitle() + QStringLiteral(" - ") + arkiv.skjema);
  init(services);
  m_lokal->ListDrives();
}

TfrmFilerTilServer::~TfrmFilerTilServer() {
  // The tree's nodes go before the services they read through.
  ui->tvMapper->clear();
  // The QPointer still answers this window here, since Qt clears it only when the base destructors
  // run. The comparison leaves the entry alone if another window holds it.
  if (vinduer().value(m_arkiv.tabellId) == this) vinduer().remove(m_arkiv.tabellId);
}

TMappeTreWidget* TfrmFilerTilServer::MappeTre() const { return ui->tvMapper; }
QTreeView* TfrmFilerTilServer::LokalTre() const { return ui->tvLokal; }

TfrmFilerTilServer* TfrmFilerTilServer::For(const TToparkArkiv& arkiv) { return vinduer().value(arkiv.tabellId); }

// Used by the constructor, and again when an open window is given other services. The old nodes
// are cleared before m_felles and m_rot are replaced, so nothing read through the former session
// stays in the tree. The sorting is read from the combo box at each call, not fixed here.
void TfrmFilerTilServer::init(const std::shared_ptr<IOxaDBServices>& services) {
  OXA_ASSERT(services != nullptr);
  m_services = services;
  ui->tvMapper->clear();
  m_felles = std::make_shared<TMappeTre_NodeKontroller_FellesImp>(services, m_arkiv, ui->tvMapper, [this] {
    return ui->cbGaardSortering->currentIndex();
  });
  m_felles->DokumentMeny = m_dokumentMeny;
  m_felles->SideMeny = m_sideMeny;
  m_felles->KopiMeny = m_kopiMeny;
  m_rot = std::make_unique<TMappeTre_NodeKontroller_VirtuellRot>(m_felles);
  kjor([this] { oppfriskMapper(); });
}

void TfrmFilerTilServer::oppfriskMapper() {
  m_rot->Refresh();
  nodeEndret();
}

void TfrmFilerTilServer::nodeEndret() {
  TMappeTre_NodeKontroller* k = current();
  ui->lblMappeSti->setText(k ? QStringLiteral(" ") + k->Sti() : QString());
}

// Qt does not support exceptions leaving a slot, so work started by a signal is wrapped here and
// its error shown instead.
void TfrmFilerTilServer::kjor(const std::function<void()>& handling) {
  try {
    handling();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

TMappeTre_NodeKontroller* TfrmFilerTilServer::current() const {
  QTreeWidgetItem* item = ui->tvMapper->currentItem();
  return item ? KontrollerFor(item) : nullptr;
}

// A cast of null gives null, so no selection and a node of the wrong kind end in the same internal
// error, and callers use the result unchecked.
template <class K>
K* TfrmFilerTilServer::currentAs() const {
  auto* k = dynamic_cast<K*>(current());
  if (!k) RaiseInternalError(QStringLiteral("Forventet CurrentDestNodeKontroller<>nil."));
  return k;
}

// Refreshes the first node with this folder id and puts back whether it was expanded; does nothing
// when the folder is not in the tree. The folder's own item must outlive its Refresh, as it is
// used afterwards.
void TfrmFilerTilServer::oppfriskMappe(int mappeId) {
  for (QTreeWidgetItemIterator it(ui->tvMapper); *it; ++it) {
    auto* m = dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(KontrollerFor(*it));
    if (m && m->MappeId() == mappeId) {
      const bool open = (*it)->isExpanded();
      m->Refresh();
      (*it)->setExpanded(open);
      return;
    }
  }
}

void TfrmFilerTilServer::SendFil(const QString& path, TMappeTre_NodeKontroller_Mappe& mappe) {
  if (Sender()) return;
  if (!QFileInfo(path).isFile())
    throw Exception(QStringLiteral("Filen ") + path + QStringLiteral(" finnes ikke. Ingen overføring foretatt."));
  // The id is copied because the job ends long after this call, when the node behind the reference
  // may have been replaced.
  const int mappeId = mappe.MappeId();
  QString fil = path;
  // Shared with the finished handler below, so the copy stays on disk while the job reads it. If
  // something raises before that, the last owner goes with this call and the folder is removed.
  std::shared_ptr<QTemporaryDir> kopiMappe;
  int dokNr = 0;
  const bool dokfilnavn = m_arkiv.skjema.compare(ToparkDokfilnavnSkjema(*m_services), Qt::CaseInsensitive) == 0;
  if (dokfilnavn) {
    // The scan keeps its own name; the document's number comes from the sequence, and the copy
    // that carries it lies in a private folder that goes with the send.
    auto* oracle = dynamic_cast<IOxaOracleDBServices*>(m_services.get());
    OXA_ASSERT(oracle != nullptr);
    // A sequence value is not handed back, so a send that is stopped or fails leaves a gap in the
    // numbers.
    dokNr = oracle->GetNextSequenceValue(QStringLiteral("DOKNR_SEQ"));
    kopiMappe = std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("topark-kopi-XXXXXX")));
    if (!kopiMappe->isValid())
      throw Exception(QStringLiteral("Kan ikke lage en mappe for kopien: ") + kopiMappe->errorString());
    // With 5012 from the sequence, "rapport.v2.tiff" is copied as "5012.tiff": suffix() takes only
    // what follows the last dot. The job later reads 5012 back from that name.
    fil = QDir(kopiMappe->path()).filePath(QString::number(dokNr) + QStringLiteral(".") + QFileInfo(path).suffix());
    if (!QFile::copy(path, fil))
      throw Exception(QStringLiteral("Kan ikke kopiere ") + path + QStringLiteral(" til ") + fil);
  }
  std::unique_ptr<TToparkOpplastingJob> jobb = ToparkSendFilTilServer(m_services, m_arkiv.tabellId, fil, mappeId);
  // For an ordinary scan this is where the number is first known, from the file name; for a copied
  // one it is the sequence value again.
  dokNr = jobb->DokNr();
  if (dokfilnavn) {
    const QString navn = QFileInfo(path).fileName();
    // Runs on the job's thread inside the upload's transaction, so it captures plain values and
    // uses the services it is given, never the window's. If it raises, the document is rolled back
    // with the name.
    jobb->FoerCommit = [dokNr, navn](IOxaDBServices& services) {
      TTopark(MustGetDBSession(&services)).MarvekSettDokfilnavn(dokNr, navn);
    };
  }
  TToparkOpplastingJob* j = jobb.release();
  // From here the window owns the job: closing it mid-send destroys the job, whose destructor
  // stops the work first.
  j->setParent(this);
  m_jobb = j;
  connect(j, &TOxaJob::statusChanged, ui->lblStatus, &QLabel::setText);
  // The job connected its own finished handler in its constructor, so its session is released
  // before this runs. The refresh is wrapped so that its failure cannot skip the clean-up after
  // it. m_jobb is cleared before FilSendt goes out, so a receiver does not find the ended job
  // still registered.
  connect(j, &TOxaJob::finished, this, [this, j, mappeId, dokNr, kopiMappe] {
    const bool ok = j->result() == TOxaJob::Result::Done;
    ui->lblStatus->clear();
    ToparkMeldResultat(*j);
    if (ok) kjor([&] { oppfriskMappe(mappeId); });
    m_jobb = nullptr;
    j->deleteLater();
    Q_EMIT FilSendt(dokNr, ok);
  });
  j->start();
}

void TfrmFilerTilServer::aapneDokument() {
  auto* dok = currentAs<TMappeTre_NodeKontroller_Dokument>();
  ToparkAapneDokument(m_table, m_arkiv, dok->DokNr(), nullptr);
}

void TfrmFilerTilServer::slettDokument() {
  auto* dok = currentAs<TMappeTre_NodeKontroller_Dokument>();
  if (!ConfirmYesNoCancel(
          QStringLiteral("Er du sikker på at du ønsker å slette dette dokumentet? (NB: Dokumentkopier og "
                         "all info vedrørende dette dokumentet blir da slettet.)")))
    return;
  // The number is read now because refreshing the folder may destroy the document's node; after
  // that only the folder's item is used.
  const int dokNr = dok->DokNr();
  m_felles->Skriv([dokNr](TTopark& topark) { topark.RemoveFysiskDokumentC(dokNr); });
  if (TMappeTre_NodeKontroller* mappe = dok->ParentKontroller()) {
    QTreeWidgetItem* node = mappe->Node();
    mappe->Refresh();
    node->setExpanded(true);
    ui->tvMapper->setCurrentItem(node);
  }
  nodeEndret();
}

void TfrmFilerTilServer::aapneSide() {
  auto* side = currentAs<TMappeTre_NodeKontroller_Mediagruppe>();
  // Zero or less means the page has no default copy to show.
  const int kopi = side->SideId();
  if (kopi <= 0)
    throw Exception(QStringLiteral("Fant ingen default sidekopi for side/mediagruppe: ") + QString::number(kopi));
  ToparkAapneDokument(m_table, m_arkiv, side->DokumentKontroller()->DokNr(),
                      CreateToparkDocumentViewerArgument(2, kopi));
}

void TfrmFilerTilServer::slettSide() {
  auto* side = currentAs<TMappeTre_NodeKontroller_Mediagruppe>();
  if (!ConfirmYesNoCancel(
          QStringLiteral("Er du sikker på at du ønsker å slette denne siden (alle dens innskannede versjoner)?")))
    return;
  // The page's node may vanish when its document is refreshed, so the document, its number and the
  // copy ids are all fetched first.
  TMappeTre_NodeKontroller_Dokument* dok = side->DokumentKontroller();
  const int dokNr = dok->DokNr();
  // Every scanned version of the page goes, together or not at all.
  const QList<int> kopier = side->KopiIder();
  m_felles->Skriv([&](TTopark& topark) {
    for (int id : kopier) topark.RemoveDokumentSide(dokNr, id);
  });
  QTreeWidgetItem* node = dok->Node();
  dok->Refresh();
  node->setExpanded(true);
  ui->tvMapper->setCurrentItem(node);
  nodeEndret();
}

// Opens exactly the chosen scanned version, where aapneSide opens the page's default one.
void TfrmFilerTilServer::aapneKopi() {
  auto* kopi = currentAs<TMappeTre_NodeKontroller_DokumentSideKopi>();
  ToparkAapneDokument(m_table, m_arkiv, kopi->SideKontroller()->DokumentKontroller()->DokNr(),
                      CreateToparkDocumentViewerArgument(2, kopi->MediaObjektId()));
}

TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table) {
  OXA_ASSERT(table != nullptr);
  return ShowFilerTilServer(services, table, TToparkArkiv::FraTabell(*table));
}

// The table may be null here, unlike in the overload above, which derives the archive from it.
TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                                       const TToparkArkiv& arkiv) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(arkiv.tabellId > 0);
  TfrmFilerTilServer* w = vinduer().value(arkiv.tabellId);
  if (!w) {
    auto wait = TOxaWaitManager::CreateWait();
    w = new TfrmFilerTilServer(services, table, arkiv);
    // Registered only after construction, so a constructor that raises leaves no entry behind.
    vinduer().insert(arkiv.tabellId, w);
    ShowMDIChild(w);
  } else {
    // A null table keeps the one the window has. The tree is rebuilt only for a different services
    // object; otherwise its selection and expanded nodes are left as they were.
    if (table) w->m_table = table;
    if (services != w->m_services) w->init(services);
  }
  // Inside an MDI area the parent is the subwindow frame, and that is what gets minimized and
  // raised. showNormal is limited to the minimized case so that a maximized window keeps its size.
  QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
  if (frame->isMinimized()) frame->showNormal();
  frame->show();
  frame->raise();
  frame->activateWindow();
  return w;
}

}  // namespace oxa
