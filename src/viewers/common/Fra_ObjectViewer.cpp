/*
 * Gives the object viewers their common base: it finds the viewer's table in the model, keeps the
 * browser that supplies the database services and steps between objects, and has plain defaults
 * for the rest. SetBrowser leads straight to ConnectToDatabase, so a derived viewer that uses its
 * table there needs InitForTable first. ViewObject only shows a message and ClearObject throws,
 * until a derived viewer overrides them.
 */
#include "Fra_ObjectViewer.h"

#include "L1misc.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace oxa {

namespace {
// Shared by every frame class and never reset, so names stay unique for the program's run.
int g_instanceNumber = 0;
}  // namespace

TOxaObjectViewerFrame::TOxaObjectViewerFrame(QWidget* parent, const QString& designName) : QWidget(parent) {
  // The count goes up before it is used, so the first frame of the run gets 1: a design name
  // "frameX" gives "frameX1", and the next frame gets 2 even when its class is another.
  ++g_instanceNumber;
  setObjectName(designName + QString::number(g_instanceNumber));
  resize(451, 304);
}

// Inside a destructor metaObject() no longer answers for the derived class, so the trace uses the
// name remembered earlier. The browser is released while the trace scope is still open.
TOxaObjectViewerFrame::~TOxaObjectViewerFrame() {
  const QString className = m_className.isEmpty() ? QStringLiteral("TOxaObjectViewerFrame") : m_className;
  TL1TraceScope trace(QStringLiteral("TOxaObjectViewerFrame.Destroy [%1]").arg(className));
  m_browser.reset();
}

int TOxaObjectViewerFrame::InstanceCount() { return g_instanceNumber; }

// metaObject() is virtual and answers for the derived class only once that is constructed, so the
// name is taken at the first later call and not in the constructor. "oxa::TframeA" becomes
// "TframeA"; without a colon lastIndexOf gives -1, and mid(0) keeps the whole name.
void TOxaObjectViewerFrame::rememberClassName() {
  if (m_className.isEmpty()) {
    QString name = QString::fromLatin1(metaObject()->className());
    m_className = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
  }
}

void TOxaObjectViewerFrame::showEvent(QShowEvent* event) {
  rememberClassName();
  QWidget::showEvent(event);
}

void TOxaObjectViewerFrame::InitForTable(TOXA_MetaController* metaController, int tableID) {
  OXA_ASSERT(metaController != nullptr);
  rememberClassName();
  const std::shared_ptr<IOXAMetaData> model = metaController->GetMetaData();
  OXA_ASSERT(model != nullptr);
  m_metaTable = model->FindTableByID(tableID);
  OXA_ASSERT(m_metaTable != nullptr);
}

void TOxaObjectViewerFrame::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  rememberClassName();
  QMessageBox box(this);
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);  // the key is data, never markup
  box.setWindowTitle(QApplication::applicationName());
  box.setText(QStringLiteral("Skal vise objekt: ") + key + QStringLiteral(", men vieweren er ikke ferdig ennå."));
  box.setStandardButtons(QMessageBox::Ok);
  ExecModalDialog(box);
}

void TOxaObjectViewerFrame::ClearObject(bool) {
  throw Exception(QStringLiteral("ClearObject er ikke implemntert for denne fremviser"));
}

void TOxaObjectViewerFrame::ParentWindowClosing(TCloseAction&) {}

QWidget* TOxaObjectViewerFrame::GetControl() {
  rememberClassName();
  return this;
}

std::shared_ptr<IOXAObjectViewerBrowser> TOxaObjectViewerFrame::GetBrowser() { return m_browser; }

// The browser is stored before connecting, because ConnectToDatabase gets its services through it.
// A null browser only lets go of the old one. Each new browser connects again, so overrides must
// bear being called more than once.
void TOxaObjectViewerFrame::SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) {
  rememberClassName();
  m_browser = std::move(browser);
  if (m_browser) ConnectToDatabase();
}

void TOxaObjectViewerFrame::ConnectToDatabase() {}

bool TOxaObjectViewerFrame::NextObject() {
  OXA_ASSERT(m_browser != nullptr);
  return m_browser->NextObject(false);
}

bool TOxaObjectViewerFrame::PreviousObject() {
  OXA_ASSERT(m_browser != nullptr);
  return m_browser->PreviousObject(false);
}

void TOxaObjectViewerFrame::ViewerActivating(bool&) {}
void TOxaObjectViewerFrame::ViewerDeactivating(bool&) {}

// Null as long as no browser is set; callers have to check.
std::shared_ptr<IOxaDBServices> TOxaObjectViewerFrame::GetBrowserDBServices() {
  return m_browser ? m_browser->GetDBServices() : nullptr;
}

std::shared_ptr<IOxaDBServices> TOxaObjectViewerFrame::GetDBServices() { return GetBrowserDBServices(); }

}  // namespace oxa
