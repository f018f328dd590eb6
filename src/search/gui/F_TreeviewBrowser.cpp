/*
 * Builds a window with a metadata-defined tree on the left and an empty panel on the right, and
 * announces the table of the current node when the tree is clicked. The constructor only lays out
 * widgets; the tree view comes into being in the first SetRoot, which also registers the click
 * handler with the tree view's event system. Clicks travel from the tree frame through that event
 * system to the handler. The window and its frame share ownership of the tree view, and the free
 * functions at the end open a window and set its root in one step.
 */
#include "F_TreeviewBrowser.h"
#include "OXA_MDIChildren.h"

#include "Fra_MetaTreeview.h"
#include "OXA_Basis.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

#include "L1misc.h"

namespace oxa {

namespace {

// Tells which table's object the clicked node stands for; what the panel beside the tree will
// show of it is still open.
class TTreeviewEventHandler final : public TOxaTreeviewEventHandlerBase {
 public:
  // The frame fires this for a left click anywhere in the control, also below the last row, so the
  // node read here is the current one and may be null.
  void OnClick(IOxaTreeview* treeview, QObject*) override {
    OXA_ASSERT(treeview);
    const auto node = treeview->GetCurrentNode();
    if (node && node->GetTableID() > 0)
      L1misc::ShowInformation(QStringLiteral("Skal vise metatable: ") + QString::number(node->GetTableID()));
  }
};

}  // namespace

TfrmTreeviewBrowser::TfrmTreeviewBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmTreeviewBrowser"));
  // Closing deletes the window, so it must be created with new, and a pointer kept to it dangles
  // after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Hierarkisk søk"));
  resize(870, 640);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Header = new QLabel(this);
  Header->setObjectName(QStringLiteral("Header"));
  Header->setFixedHeight(30);
  Header->setContentsMargins(8, 0, 8, 0);
  const QColor shadow = palette().color(QPalette::Dark);
  // The shades follow the palette: a Dark colour of brightness 160 runs from about 123 at the left
  // (160 / 1.3) to 192 at the right (160 * 1.2).
  Header->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; background: "
                                       "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                            .arg(shadow.darker(130).name(), shadow.lighter(120).name()));
  layout->addWidget(Header);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(8);
  Splitter1->setChildrenCollapsible(false);

  HeaderPanel = new QFrame(Splitter1);
  HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
  HeaderPanel->setFrameShape(QFrame::Panel);
  HeaderPanel->setFrameShadow(QFrame::Sunken);
  auto* panelLayout = new QVBoxLayout(HeaderPanel);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->setSpacing(0);
  HeaderPanelTitle = new QLabel(HeaderPanel);
  HeaderPanelTitle->setObjectName(QStringLiteral("HeaderPanelTitle"));
  HeaderPanelTitle->setContentsMargins(4, 2, 4, 2);
  HeaderPanelTitle->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
  panelLayout->addWidget(HeaderPanelTitle);
  fraMetaTreeview = new TfraMetaTreeview(HeaderPanel);
  panelLayout->addWidget(fraMetaTreeview, 1);

  Panel1 = new QFrame(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Splitter1->addWidget(HeaderPanel);
  Splitter1->addWidget(Panel1);
  Splitter1->setStretchFactor(0, 0);
  // Only the right panel takes up extra width when the window is resized; the tree keeps its own.
  Splitter1->setStretchFactor(1, 1);
  // The 8 is the handle width set above: 185 + 677 + 8 fills the initial 870.
  Splitter1->setSizes({185, 870 - 185 - 8});
  layout->addWidget(Splitter1, 1);
}

TfrmTreeviewBrowser::~TfrmTreeviewBrowser() {
  if (m_handler) {
    // GetTreeview hands out shared ownership, so the tree view can outlive the window; its event
    // system must not keep this window's handler.
    if (m_treeview) m_treeview->GetEventSystem()->RemoveHandler(m_handler.get());
    m_handler.reset();
  }
}

void TfrmTreeviewBrowser::SetRoot(std::shared_ptr<IOxaDBServices> services, const QString& schemaName,
                                  std::shared_ptr<IOxaTreeNodeType> rootNodeType) {
  OXA_ASSERT(rootNodeType);
  // If CreateTreeview throws, m_treeview stays null and the next call tries again; once it is set,
  // the handler is not added a second time.
  if (!m_treeview) {
    m_treeview = fraMetaTreeview->CreateTreeview(std::move(services), schemaName);
    m_handler = std::make_shared<TTreeviewEventHandler>();
    m_treeview->GetEventSystem()->AddHandler(m_handler);
  }
  Header->setText(rootNodeType->GetDisplayName());
  HeaderPanelTitle->setText(rootNodeType->GetDisplayName());
  m_treeview->SetRootNodeType(rootNodeType);
}

TfrmTreeviewBrowser* ShowTreeviewBrowser(std::shared_ptr<IOxaDBServices> services, const QString& schemaName,
                                         std::shared_ptr<IOxaTreeNodeType> rootNodeType) {
  OXA_ASSERT(rootNodeType);
  auto* window = new TfrmTreeviewBrowser();
  ShowMDIChild(window);
  // An error leaves the window open with what it could build; the caller shows the error.
  window->SetRoot(std::move(services), schemaName, std::move(rootNodeType));
  return window;
}

TfrmTreeviewBrowser* ShowTreeviewBrowser(std::shared_ptr<IOxaDBServices> services, const QString& schemaName,
                                         const QString& rootNodeTypeName) {
  // The name is looked up before the other overload runs, so an unknown one raises with no window
  // opened.
  return ShowTreeviewBrowser(std::move(services), schemaName,
                             GetTreeViewSystem()->FindNodeTypeByName(rootNodeTypeName, true));
}

}  // namespace oxa
