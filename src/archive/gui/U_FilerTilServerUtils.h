#pragma once
// The local-disk browser of the files-to-server windows: a tree of the workstation's folders and
// files, started at one of the places the "Drive:" list offers (the user's home, the file
// system's root and every mounted volume), filtered by the file filter ("*.tif" or "*.*", or what
// the user types; several patterns separated by ";"). Folders come before files, each by name;
// the type column says "Folder" or "File".
// A drag of a file carries its path as a local-file URL and the browser's mark, by which the
// folder tree knows the drag comes from this browser.

#include "oxa_archive_gui_export.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFileSystemModel>

class QComboBox;
class QTreeView;

namespace oxa {

// The MIME type that marks a drag from a files-to-server window's local tree (its address as text).
inline const QString kLokalFilMime = QStringLiteral("application/x-oxa-lokal-fil");

class OXA_ARCHIVE_GUI_EXPORT TLokalFilModell : public QFileSystemModel {
  Q_OBJECT
 public:
  using QFileSystemModel::QFileSystemModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  QStringList mimeTypes() const override;
};

class OXA_ARCHIVE_GUI_EXPORT TFilerTilServerUtils : public QObject {
  Q_OBJECT
 public:
  // The tree and both lists are required; the browser fills the lists and sets up the tree.
  TFilerTilServerUtils(QTreeView* tree, QComboBox* drive, QComboBox* filter, QObject* parent = nullptr);
  // The places the "Drive:" list offers: home, the root, then the mounted volumes.
  static QStringList Steder();
  void ListDrives();
  // Refills the tree from the chosen place with the current filter. A place that cannot be read
  // is named in the box "Error" (the place followed by " - test_is not accessible.").
  void Refresh();
  // The full path of the node, or of the current node.
  QString PathOf(const QModelIndex& index) const;
  QString CurrentPath() const;
  // The paths of the selected files, or of the current node when none is selected.
  QStringList SelectedPaths() const;
  // The index of a path (loaded or not yet).
  QModelIndex IndexOf(const QString& path) const { return m_model->index(path); }
  TLokalFilModell* Model() const { return m_model; }
  // Whether the drag's data comes from this browser.
  bool ErFraMeg(const QMimeData& data) const;

 private:
  QTreeView* m_tree;
  QComboBox* m_drive;
  QComboBox* m_filter;
  TLokalFilModell* m_model;
};

}  // namespace oxa
