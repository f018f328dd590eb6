#pragma once
// The frame that shows one metadata-defined tree: a tree list, the tree view made on it, and the
// control's events turned into the engine's operations and events.

#include "oxa_search_gui_export.h"
#include "OXA_Treeview.h"

#include <QtCore/QPoint>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QMimeData;

namespace oxa {

class TfraMetaTreeview;

// The tree list of the frame: a QTreeView that hands its clicks, drags and drops to the frame.
class OXA_SEARCH_GUI_EXPORT TOxaTreeList final : public QTreeView {
  Q_OBJECT
 public:
  explicit TOxaTreeList(TfraMetaTreeview* frame);

  // What carries a drag once its drag object is made: by default the platform's drag and drop
  // (QDrag::exec). Scripted runs and tests may take the drag over.
  using DragRunner = std::function<void(QWidget* source, QMimeData* data)>;
  static void SetDragRunner(DragRunner runner);

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  TfraMetaTreeview* m_frame;
  QPoint m_pressPos;
};

class OXA_SEARCH_GUI_EXPORT TfraMetaTreeview : public QWidget {
  Q_OBJECT
 public:
  explicit TfraMetaTreeview(QWidget* parent = nullptr);
  ~TfraMetaTreeview() override;

  // Makes the tree view on the frame's tree list; the schema name must not be empty.
  std::shared_ptr<IOxaTreeview> CreateTreeview(std::shared_ptr<IOxaDBServices> services, const QString& schemaName);
  std::shared_ptr<IOxaTreeview> GetTreeview() const { return m_treeview; }

  TOxaTreeList* dxTreeList1;

 private:
  friend class TOxaTreeList;
  void dxTreeList1Click();
  void dxTreeList1ChangeNode(const QModelIndex& current, const QModelIndex& previous);
  // The drag object of the drag that starts (a handler's, else the tree view's own).
  QObject* dxTreeList1StartDrag();
  // The accept answer of the handlers.
  bool dxTreeList1DragOver(QObject* source, const QPoint& pos, TOxaDragState state);
  void dxTreeList1DragDrop(QObject* source, const QPoint& pos);

  std::shared_ptr<IOxaTreeview> m_treeview;
};

}  // namespace oxa
