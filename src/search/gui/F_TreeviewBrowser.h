#pragma once
// The window "Hierarkisk søk": one metadata-defined tree for a root node type, under a header
// with the type's name, and a panel beside it.

#include "oxa_search_gui_export.h"
#include "OXA_Treeview.h"

#include <QtWidgets/QWidget>

#include <memory>

class QFrame;
class QLabel;
class QSplitter;

namespace oxa {

class TfraMetaTreeview;

class OXA_SEARCH_GUI_EXPORT TfrmTreeviewBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTreeviewBrowser(QWidget* parent = nullptr);
  ~TfrmTreeviewBrowser() override;

  // Builds the tree of the root type. The first call makes the tree view on the services and the
  // schema (which must not be empty); later calls keep them and replace the root.
  void SetRoot(std::shared_ptr<IOxaDBServices> services, const QString& schemaName,
               std::shared_ptr<IOxaTreeNodeType> rootNodeType);

  std::shared_ptr<IOxaTreeview> GetTreeview() const { return m_treeview; }

  QLabel* Header;
  QFrame* HeaderPanel;
  QLabel* HeaderPanelTitle;
  TfraMetaTreeview* fraMetaTreeview;
  QSplitter* Splitter1;
  QFrame* Panel1;

 private:
  std::shared_ptr<IOxaTreeview> m_treeview;
  std::shared_ptr<IOxaTreeviewEventHandler> m_handler;
};

// Opens a new window, shows it and builds the tree of the root type in it. The window frees
// itself when it is closed.
OXA_SEARCH_GUI_EXPORT TfrmTreeviewBrowser* ShowTreeviewBrowser(std::shared_ptr<IOxaDBServices> services,
                                                               const QString& schemaName,
                                                               std::shared_ptr<IOxaTreeNodeType> rootNodeType);
// The same for the root type of that name in the current tree-view system; an unknown name raises
// the node-type error.
OXA_SEARCH_GUI_EXPORT TfrmTreeviewBrowser* ShowTreeviewBrowser(std::shared_ptr<IOxaDBServices> services,
                                                               const QString& schemaName,
                                                               const QString& rootNodeTypeName);

}  // namespace oxa
