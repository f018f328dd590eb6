/*
 * Sorts picked files into a list to send and a list of refusals with their reasons, then sends the
 * first list as a chain of upload jobs driven by the event loop. Marker feeds sorter, which places
 * each path by its document number. overfor copies the first list into m_igjen and calls nesteFil,
 * which starts one job and returns; filFerdig records the outcome through filSendt and calls
 * nesteFil again. When m_igjen is empty or m_stopp is set, sluttOverforing ends the chain.
 * m_overforer is true from start to end of it and keeps a second transfer from starting.
 */
#include "F_MultipleFilerTilServer.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_Job.h"
#include "U_FilerTilServerUtils.h"
#include "U_ToparkSporsmaal.h"
#include "U_ToparkUpload.h"
#include "db/Query.h"
#include "ui_F_MultipleFilerTilServer.h"

#include <QtCore/QDebug>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace oxa {

namespace {
// Holds the error text of an item, in either list. Qt::UserRole below it holds the plain path in
// the list of refused files, where the shown text is longer than the path.
constexpr int kFeilRolle = Qt::UserRole + 1;
}  // namespace

// The services and the archive are kept for the queries and jobs that come later. m_felles is made
// before m_rot, which is built on it, and the signals are connected before the tree is first
// filled.
TfrmMultipleFilerTilServer::TfrmMultipleFilerTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                       const TToparkArkiv& arkiv, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmMultipleFilerTilServer>()), m_services(services), m_arkiv(arkiv) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(arkiv.tabellId > 0);
  ui->setupUi(this);
  m_lokal = new TFilerTilServerUtils(ui->tvLokal, ui->cbDrive, ui->cbFilter, this);
  // Farms by number: a pile of scans is sorted by farm number.
  m_felles = std::make_shared<TMappeTre_NodeKontroller_FellesImp>(services, arkiv, ui->tvMapper, [] { return 1; });
  m_rot = std::make_unique<TMappeTre_NodeKontroller_VirtuellRot>(m_felles);
  // Documents are not moved here: the tree only chooses the folder.
  ui->tvMapper->setDragEnabled(false);
  ui->tvMapper->setAcceptDrops(false);
  connect(ui->btnOppfrisk, &QPushButton::clicked, m_lokal, &TFilerTilServerUtils::Refresh);
  // The slots that can raise catch here, since an exception must not pass through Qt's signal
  // delivery. Marker itself lets a database error out, for callers other than the button.
  connect(ui->btnMarker, &QPushButton::clicked, this, [this] {
    try {
      Marker(m_lokal->SelectedPaths());
    } catch (const std::exception& e) {
      ReportError(e);
    }
  });
  connect(ui->btnNullstill, &QPushButton::clicked, this, &TfrmMultipleFilerTilServer::nullstill);
  connect(ui->btnOverfor, &QPushButton::clicked, this, [this] {
    try {
      overfor();
    } catch (const std::exception& e) {
      ReportError(e);
    }
  });
  connect(ui->btnStopp, &QPushButton::clicked, this, &TfrmMultipleFilerTilServer::Stopp);
  ui->btnStopp->setEnabled(false);
  connect(ui->tvMapper, &QTreeWidget::currentItemChanged, this, &TfrmMultipleFilerTilServer::nodeEndret);
  m_lokal->ListDrives();
  // A failure to read the folders is reported and the dialog is still made.
  try {
    m_rot->Refresh();
  } catch (const std::exception& e) {
    ReportError(e);
  }
  oppdaterTekster();
}

// The tree is emptied while m_rot and m_felles still exist. As a child widget it would otherwise
// drop its items in the base class destructor, after those members are gone.
TfrmMultipleFilerTilServer::~TfrmMultipleFilerTilServer() { ui->tvMapper->clear(); }

TMappeTreWidget* TfrmMultipleFilerTilServer::MappeTre() const { return ui->tvMapper; }
QTreeView* TfrmMultipleFilerTilServer::LokalTre() const { return ui->tvLokal; }
QListWidget* TfrmMultipleFilerTilServer::Overfores() const { return ui->lstOverfores; }
QListWidget* TfrmMultipleFilerTilServer::IkkeOverfores() const { return ui->lstIkkeOverfores; }

// Keeps a path from being listed twice, also when it is reached both directly and through its
// folder. In the first list the item's text is the path, but in the second the text also carries
// the reason, so the path stored in the item is compared.
bool TfrmMultipleFilerTilServer::iListene(const QString& path) const {
  if (!ui->lstOverfores->findItems(path, Qt::MatchExactly).isEmpty()) return true;
  for (int i = 0; i < ui->lstIkkeOverfores->count(); ++i)
    if (ui->lstIkkeOverfores->item(i)->data(Qt::UserRole).toString() == path) return true;
  return false;
}

QString TfrmMultipleFilerTilServer::Grunn(int row) const {
  QListWidgetItem* item = ui->lstIkkeOverfores->item(row);
  return item ? item->data(kFeilRolle).toString() : QString();
}

void TfrmMultipleFilerTilServer::ikkeOverfores(const QString& path, const QString& grunn) {
  // The user sees why beside the file: a name that is no number and a document the archive does
  // not have call for different remedies.
  auto* item = new QListWidgetItem(path + QStringLiteral("  –  ") + grunn);
  item->setData(Qt::UserRole, path);
  item->setData(kFeilRolle, grunn);
  item->setToolTip(grunn);
  ui->lstIkkeOverfores->addItem(item);
}

// A file given directly is taken whatever its name, while the files below a folder must match the
// filter chosen on the local side. A path that is neither file nor folder is passed over. If an
// error stops the sorting, the files placed before it stay in the lists, so the tab counts are
// brought up to date before the error goes on.
void TfrmMultipleFilerTilServer::Marker(const QStringList& paths) {
  const QStringList filtre = m_lokal->Model()->nameFilters();
  try {
    for (const QString& path : paths) {
      const QFileInfo info(path);
      if (info.isFile()) {
        sorter(path);
      } else if (info.isDir()) {
        QDirIterator it(path, filtre, QDir::Files, QDirIterator::Subdirectories);
        QStringList filer;
        while (it.hasNext()) filer << it.next();
        // The directory iterator promises no order; sorting gives the list, and so the sending, a
        // steady order by path.
        filer.sort();
        for (const QString& f : filer) sorter(f);
      }
    }
  } catch (...) {
    oppdaterTekster();
    throw;
  }
  oppdaterTekster();
}

// Puts a path in exactly one list, or in none if the query raises. Only the reading of the name is
// inside the try: a bad name is an ordinary refusal, but a database error must not be shown as the
// file's own fault.
void TfrmMultipleFilerTilServer::sorter(const QString& path) {
  if (iListene(path)) return;
  int dokNr = 0;
  try {
    dokNr = DokNrFraFilnavn(path);
  } catch (const Exception& e) {
    // A name that is no document number: the file cannot be sent, and that is all.
    qInfo().noquote()
        << QStringLiteral(
               "Exception i TfrmMultipleFilerTilServer.AddFileForPossibleTransfer (muligens helt ok): \n\n") +
               e.message();
    ikkeOverfores(path, e.message());
    return;
  }
  // A database error is one, and reaches the user as such.
  db::Query q(MustGetDBSession(m_services.get()));
  q.setSql(QStringLiteral("select doknr from fysisk_dokument where doknr = :doknr"));
  q.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
  q.setVariable(QStringLiteral("doknr"), dokNr);
  q.execute();
  if (q.eof())
    ikkeOverfores(path,
                  QStringLiteral("Dokument %1 finnes ikke i arkivet; et nytt dokument sendes med «Filer til server».")
                      .arg(dokNr));
  else ui->lstOverfores->addItem(path);
}

// With 3 files the first tab reads "Filer som skal overføres (3)"; with none it shows the bare
// title. Call it after every change to either list.
void TfrmMultipleFilerTilServer::oppdaterTekster() {
  const auto tekst = [](const QString& tittel, int n) {
    return n > 0 ? tittel + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")") : tittel;
  };
  ui->tabLister->setTabText(0, tekst(QStringLiteral("Filer som skal overføres"), ui->lstOverfores->count()));
  ui->tabLister->setTabText(1, tekst(QStringLiteral("Filer som ikke kan overføres"), ui->lstIkkeOverfores->count()));
}

// Any node that is not a folder, and no node at all, gives folder 0 and a disabled button. The
// choice can change while files are sent without affecting them: the folder is used for the
// question in overfor and is not handed to the jobs.
void TfrmMultipleFilerTilServer::nodeEndret() {
  QTreeWidgetItem* item = ui->tvMapper->currentItem();
  auto* mappe = item ? dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(KontrollerFor(item)) : nullptr;
  m_mappeId = mappe ? mappe->MappeId() : 0;
  ui->lblMappe->setText(mappe ? QStringLiteral("Mappe: ") + mappe->Sti()
                              : QStringLiteral("Velg mappe å overføre filer til!"));
  ui->btnOverfor->setEnabled(mappe != nullptr && !m_overforer);
}

void TfrmMultipleFilerTilServer::nullstill() {
  ui->lstOverfores->clear();
  ui->lstIkkeOverfores->clear();
  oppdaterTekster();
}

void TfrmMultipleFilerTilServer::overfor() {
  if (m_mappeId == 0 || ui->lstOverfores->count() == 0) return;
  // Where each document lies; those outside the chosen folder are named before anything is sent.
  QStringList andre;
  {
    db::Query q(MustGetDBSession(m_services.get()));
    // The left join keeps the document's row even when its folder id has no row in mappe, so such
    // a document is still compared and named.
    q.setSql(QStringLiteral("select d.id_mappe, m.navn from fysisk_dokument d left join mappe m on m.id = d.id_mappe "
                            "where d.doknr = :doknr"));
    q.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
    for (int i = 0; i < ui->lstOverfores->count(); ++i) {
      const QString path = ui->lstOverfores->item(i)->text();
      // Reading the number again is expected to succeed, since sorter lets only paths whose names
      // gave a number into this list.
      q.setVariable(QStringLiteral("doknr"), DokNrFraFilnavn(path));
      q.execute();
      // With folder 12 chosen, document 501 lying in folder 15 is named as "501: " and that
      // folder's name. A document in folder 12 is not named, nor is one that has gone from the
      // archive since it was marked.
      if (!q.eof() && q.fieldAsInteger(0) != m_mappeId)
        andre << QStringLiteral("%1: %2").arg(DokNrFraFilnavn(path)).arg(q.fieldAsString(1));
    }
  }
  if (!andre.isEmpty() &&
      !ConfirmYesNoCancel(QStringLiteral("Disse dokumentene ligger ikke i den valgte mappen:\n") +
                          andre.join(QLatin1Char('\n')) +
                          QStringLiteral("\n\nSidene deres erstattes der dokumentene ligger. Vil du fortsette?")))
    return;

  m_overforer = true;
  m_stopp = false;
  ui->btnOverfor->setEnabled(false);
  ui->btnMarker->setEnabled(false);
  ui->btnNullstill->setEnabled(false);
  ui->btnStopp->setEnabled(true);
  // Every file once, in the list's order; a file that fails stays where it was, marked.
  m_igjen.clear();
  // The paths are copied because sent files are taken out of the list along the way. Files marked
  // by an earlier failure are still in the list and are therefore tried again.
  for (int i = 0; i < ui->lstOverfores->count(); ++i) m_igjen << ui->lstOverfores->item(i)->text();
  m_antall = int(m_igjen.size());
  m_sendt = 0;
  ui->pbOverforing->setRange(0, m_antall);
  ui->pbOverforing->setValue(0);
  nesteFil();
}

void TfrmMultipleFilerTilServer::Stopp() {
  if (!m_overforer || m_stopp) return;
  // The file being sent is finished: its pages are replaced whole or not at all.
  m_stopp = true;
  ui->btnStopp->setEnabled(false);
  ui->lblFil->setText(QStringLiteral("Stopper etter %1 ...").arg(QFileInfo(m_fil).fileName()));
}

void TfrmMultipleFilerTilServer::nesteFil() {
  // The loop goes round only for files that are skipped or fail before their job runs. Once a job
  // is started the method returns, and filFerdig brings control back here.
  while (!m_stopp && !m_igjen.isEmpty()) {
    m_fil = m_igjen.takeFirst();
    // A path no longer in the list is skipped without being sent or counted.
    if (ui->lstOverfores->findItems(m_fil, Qt::MatchExactly).isEmpty()) continue;
    ui->lblFil->setText(QFileInfo(m_fil).fileName());
    try {
      // Each file is a job of its own: the window stays live, and "Stopp" is heard between files.
      m_jobb = ToparkSendFilTilServer(m_services, m_arkiv.tabellId, m_fil, -1);
      // Connected before the start so that an early finish is not missed. Queued, so filFerdig
      // runs from the event loop and not inside start, and a long list does not nest one call in
      // another.
      connect(m_jobb.get(), &TOxaJob::finished, this, &TfrmMultipleFilerTilServer::filFerdig, Qt::QueuedConnection);
      m_jobb->start();
      return;
    } catch (const EAbort&) {
      filSendt(QStringLiteral("Avbrutt"));
    } catch (const Exception& e) {
      filSendt(e.message());
    } catch (const std::exception& e) {
      filSendt(QString::fromLocal8Bit(e.what()));
    }
  }
  sluttOverforing();
}

void TfrmMultipleFilerTilServer::filFerdig() {
  // Without a job there is no outcome to record, and going on would count a file twice.
  if (!m_jobb) return;
  QString feil;
  if (m_jobb->result() == TOxaJob::Result::Failed) feil = m_jobb->errorText();
  else if (m_jobb->result() != TOxaJob::Result::Done) feil = QStringLiteral("Avbrutt");
  // Its finished signal is still being delivered: the job goes once that is over.
  m_jobb.release()->deleteLater();
  // The outcome must be recorded before nesteFil, which puts the next path in m_fil.
  filSendt(feil);
  nesteFil();
}

// An empty text means success and takes the file out of the list; other text marks the row and
// leaves it. The item is looked up by path because row numbers shift as files are removed.
void TfrmMultipleFilerTilServer::filSendt(const QString& feil) {
  if (QListWidgetItem* item = ui->lstOverfores->findItems(m_fil, Qt::MatchExactly).value(0)) {
    if (feil.isEmpty()) {
      delete ui->lstOverfores->takeItem(ui->lstOverfores->row(item));
    } else {
      item->setData(kFeilRolle, feil);
      item->setToolTip(feil);
      item->setForeground(Qt::red);
      item->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
  }
  // Only successes are counted here, while the bar moves for failures too. Of 5 files with 1
  // failed, the bar reaches 5 and the final text says 4 of 5.
  if (feil.isEmpty()) ++m_sendt;
  ui->pbOverforing->setValue(ui->pbOverforing->value() + 1);
  oppdaterTekster();
}

void TfrmMultipleFilerTilServer::sluttOverforing() {
  // Read before the two members are cleared. If the user stops during file 3 of 5, two paths
  // remain and the text says "Stoppet"; if during file 5, nothing was left out and the ordinary
  // text is shown.
  const bool stoppet = m_stopp && !m_igjen.isEmpty();
  m_overforer = false;
  m_stopp = false;
  m_igjen.clear();
  m_fil.clear();
  ui->pbOverforing->reset();
  ui->btnStopp->setEnabled(false);
  ui->btnMarker->setEnabled(true);
  ui->btnNullstill->setEnabled(true);
  // What was done stays said until the next transfer.
  ui->lblFil->setText(stoppet ? QStringLiteral("Stoppet: %1 av %2 filer er overført.").arg(m_sendt).arg(m_antall)
                              : QStringLiteral("%1 av %2 filer er overført.").arg(m_sendt).arg(m_antall));
  // Sets the transfer button by the folder now chosen, which works only after m_overforer is
  // false.
  nodeEndret();
  Q_EMIT overforingFerdig();
}

void TfrmMultipleFilerTilServer::reject() {
  // Closing while files are sent stops after the file being sent; the window closes after that.
  if (m_overforer) {
    Stopp();
    return;
  }
  QDialog::reject();
}

void ShowMultipleFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(table != nullptr);
  TfrmMultipleFilerTilServer dialog(services, TToparkArkiv::FraTabell(*table));
  dialog.exec();
}

}  // namespace oxa
