/*
 * Feeds a tree view from a file system model whose root is the text of the drive list and whose
 * name patterns are the text of the filter list. A change in either list runs Refresh, which sets
 * both on the model again and reports a place that cannot be opened. The constructor does not fill
 * the drive list: ListDrives does, and ends with a Refresh of its own. A drag carries the model's
 * address, by which ErFraMeg tells its own drags from others.
 */
#include "U_FilerTilServerUtils.h"

#include "L1misc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QStorageInfo>
#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeView>

namespace oxa {

QVariant TLokalFilModell::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    switch (section) {
      case 0: return QStringLiteral("Navn");
      case 1: return QStringLiteral("Størrelse");
      case 2: return QStringLiteral("Type");
      default: break;
    }
  }
  // The hidden column 3 and the other roles keep the base model's header.
  return QFileSystemModel::headerData(section, orientation, role);
}

QVariant TLokalFilModell::data(const QModelIndex& index, int role) const {
  if (role == Qt::DisplayRole && index.isValid()) {
    if (index.column() == 2) return isDir(index) ? QStringLiteral("Folder") : QStringLiteral("File");
    // The size in bytes, as a scan's size is judged.
    if (index.column() == 1) return isDir(index) ? QVariant() : QVariant(size(index));
  }
  return QFileSystemModel::data(index, role);
}

QStringList TLokalFilModell::mimeTypes() const { return QFileSystemModel::mimeTypes() << kLokalFilMime; }

QMimeData* TLokalFilModell::mimeData(const QModelIndexList& indexes) const {
  QMimeData* data = QFileSystemModel::mimeData(indexes);
  // The address is written as decimal digits and compared as text in ErFraMeg; it is not turned
  // back into a pointer.
  if (data) data->setData(kLokalFilMime, QByteArray::number(quintptr(this)));
  return data;
}

TFilerTilServerUtils::TFilerTilServerUtils(QTreeView* tree, QComboBox* drive, QComboBox* filter, QObject* parent)
    : QObject(parent), m_tree(tree), m_drive(drive), m_filter(filter), m_model(new TLokalFilModell(this)) {
  Q_ASSERT(tree && drive && filter);
  m_model->setReadOnly(true);
  // Files that match no pattern are hidden rather than greyed out. AllDirs below exempts folders
  // from the patterns, so the user can still walk through them.
  m_model->setNameFilterDisables(false);
  m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  m_tree->setModel(m_model);
  m_tree->setColumnHidden(3, true);
  m_tree->setSortingEnabled(true);
  m_tree->sortByColumn(0, Qt::AscendingOrder);
  m_tree->setDragEnabled(true);
  m_tree->setDragDropMode(QAbstractItemView::DragOnly);
  m_tree->setDefaultDropAction(Qt::CopyAction);
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_tree->header()->setStretchLastSection(false);
  // Patterns the window has already put in the list are kept.
  if (m_filter->count() == 0) m_filter->addItems({QStringLiteral("*.tif"), QStringLiteral("*.*")});
  m_filter->setEditable(true);
  m_filter->setCurrentIndex(0);
  // Connected last, so that setting up the filter list above does not run Refresh.
  connect(m_drive, &QComboBox::currentIndexChanged, this, &TFilerTilServerUtils::Refresh);
  connect(m_filter, &QComboBox::currentTextChanged, this, &TFilerTilServerUtils::Refresh);
}

QStringList TFilerTilServerUtils::Steder() {
  QStringList steder{QDir::homePath(), QDir::rootPath()};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString p = v.rootPath();
    // The file system's root is normally a mounted volume too; the check keeps it from being
    // offered twice.
    if (!steder.contains(p)) steder << p;
  }
  return steder;
}

void TFilerTilServerUtils::ListDrives() {
  // Clearing and filling the list would signal index changes, each with its own Refresh; with the
  // signals held back, the one at the end does the work.
  const QSignalBlocker block(m_drive);
  m_drive->clear();
  m_drive->addItems(Steder());
  m_drive->setCurrentIndex(0);
  Refresh();
}

void TFilerTilServerUtils::Refresh() {
  QStringList filters;
  // The text "*.tif; *.jpg" gives the two patterns "*.tif" and "*.jpg". An empty text gives none
  // and is taken as every file below.
  for (const QString& f : m_filter->currentText().split(QLatin1Char(';'), Qt::SkipEmptyParts)) filters << f.trimmed();
  // "*.*" means every file, also those without an extension.
  if (filters.isEmpty() || filters.contains(QStringLiteral("*.*"))) filters = QStringList{QStringLiteral("*")};
  m_model->setNameFilters(filters);
  const QString root = m_drive->currentText();
  m_tree->setRootIndex(m_model->setRootPath(root));
  // A place that cannot be read shows nothing; the user is told, and may choose another.
  const QFileInfo place(root);
  // A folder needs the execute right as well as the read right to be entered. An empty text means
  // no place is chosen and is not reported.
  if (!root.isEmpty() && (!place.isDir() || !place.isReadable() || !place.isExecutable())) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), root + QStringLiteral(" - test_is not accessible."),
                    QMessageBox::Ok, m_tree->window());
    ExecModalDialog(box);
  }
}

QString TFilerTilServerUtils::PathOf(const QModelIndex& index) const {
  return index.isValid() ? m_model->filePath(index) : QString();
}

QString TFilerTilServerUtils::CurrentPath() const { return PathOf(m_tree->currentIndex()); }

QStringList TFilerTilServerUtils::SelectedPaths() const {
  QStringList paths;
  // Asking for column 0 gives one index per selected row, so a path is not repeated for every
  // column.
  for (const QModelIndex& i : m_tree->selectionModel()->selectedRows(0)) paths << PathOf(i);
  if (paths.isEmpty() && m_tree->currentIndex().isValid()) paths << CurrentPath();
  return paths;
}

bool TFilerTilServerUtils::ErFraMeg(const QMimeData& data) const {
  // A drag without the mark gives empty data, which cannot equal the digits of an address.
  return data.data(kLokalFilMime) == QByteArray::number(quintptr(m_model));
}

}  // namespace oxa
