/*
 * Wraps the HTML panel in a viewer frame with two tool bars. The constructor builds the widgets
 * and wires the buttons, InitForTable stores the table and gives the buttons their texts, and
 * ConnectToDatabase passes session, controller and table id on to the panel. After that ViewObject
 * hands over keys and the panel loads the page. The previous and next buttons load nothing
 * themselves: they ask the browser object to move.
 */
#include "Fra_ViewHTML.h"

#include "OXA_ObjectHTML.h"

#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// "Caption|Hint": the caption goes to the tool tip's first line, the rest to the status text.
void setHint(QAction* action, const QString& hint) {
  // "Skriv ut|Send innholdet til skriver" gives the tool tip "Skriv ut" and the status text "Send
  // innholdet til skriver"; a hint without a bar goes whole to both.
  const qsizetype bar = hint.indexOf(u'|');
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

TOxaViewHTML::TOxaViewHTML(QWidget* parent) : TOxaObjectViewerFrame(parent, QStringLiteral("OxaViewHTML")) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("ControlBar1"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(bar);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // Four buttons that have no command yet, disabled and out of sight: blank buttons tell a user
  // nothing.
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(ToolBar1);
    button->setEnabled(false);
    ToolBar1->addWidget(button)->setVisible(false);
  }
  // The actions start without text; InitForTable fills in captions and hints.
  actPrevious = ToolBar1->addAction(QString());
  actPrevious->setObjectName(QStringLiteral("actPrevious"));
  actNext = ToolBar1->addAction(QString());
  actNext->setObjectName(QStringLiteral("actNext"));
  ToolBar2 = new QToolBar(bar);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  actFont = ToolBar2->addAction(QString());
  actFont->setObjectName(QStringLiteral("actFont"));
  actPrint = ToolBar2->addAction(QString());
  actPrint->setObjectName(QStringLiteral("actPrint"));
  barLayout->addWidget(ToolBar1);
  barLayout->addWidget(ToolBar2);
  barLayout->addStretch();
  layout->addWidget(bar);
  OxaObjectViewHTML = new TOxaObjectViewHTML(this);
  layout->addWidget(OxaObjectViewHTML, 1);

  // The browser object is looked up at the click, because SetBrowser may have replaced it since
  // the button was wired.
  connect(actPrevious, &QAction::triggered, this, [this] {
    RunHandled([&] {
      if (GetBrowser()) GetBrowser()->PreviousObject(false);
    });
  });
  connect(actNext, &QAction::triggered, this, [this] {
    RunHandled([&] {
      if (GetBrowser()) GetBrowser()->NextObject(false);
    });
  });
  connect(actFont, &QAction::triggered, this, [this] { RunHandled([&] { OxaObjectViewHTML->ChooseFont(); }); });
  connect(actPrint, &QAction::triggered, this, [this] { RunHandled([&] { OxaObjectViewHTML->Print(); }); });
  UpdateActions();
}

void TOxaViewHTML::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaObjectViewerFrame::InitForTable(metaController, tableID);
  m_metaController = metaController;
  m_tableID = tableID;
  m_currentKey.clear();
  actFont->setText(QStringLiteral("Skrifttype"));
  setHint(actFont, QStringLiteral("Skrifttype|Velg standard skrifttype og størrelse"));
  actPrint->setText(QStringLiteral("Skriv ut..."));
  setHint(actPrint, QStringLiteral("Skriv ut|Send innholdet til skriver"));
  actPrevious->setText(QStringLiteral("Forrige"));
  setHint(actPrevious, QStringLiteral("Forrige|Vis forrige fra søkeresultat"));
  actNext->setText(QStringLiteral("Neste"));
  setHint(actNext, QStringLiteral("Neste|Vis neste fra søkeresultat"));
}

// InitForTable must have run first: it stores the controller and table id copied here, which the
// panel needs, with the session, before a key arrives.
void TOxaViewHTML::ConnectToDatabase() {
  TOxaObjectViewerFrame::ConnectToDatabase();
  OxaObjectViewHTML->SetDBServices(GetDBServices());
  OxaObjectViewHTML->SetMetaController(m_metaController);
  OxaObjectViewHTML->SetTableID(m_tableID);
}

void TOxaViewHTML::SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) {
  TOxaObjectViewerFrame::SetBrowser(std::move(browser));
  UpdateActions();
}

void TOxaViewHTML::UpdateActions() {
  const bool hasBrowser = GetBrowser() != nullptr;
  actPrevious->setEnabled(hasBrowser);
  actNext->setEnabled(hasBrowser);
}

// An empty key is remembered but loads nothing. The panel ignores a key equal to its last one, so
// viewing the same object twice in a row does not build the page again.
void TOxaViewHTML::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  m_currentKey = key;
  if (!key.isEmpty()) OxaObjectViewHTML->SetObjectKey(key);
}

void TOxaViewHTML::ClearObject(bool) { m_currentKey.clear(); }

}  // namespace oxa
