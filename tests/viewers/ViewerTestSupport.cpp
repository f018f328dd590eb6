/*
 * Supports viewer tests with a demo model on a session, a responder that answers dialogs from a
 * plan, and a window that holds one viewer beside a list of keys. A test builds a ViewerDemo,
 * passes its controller and services to a ViewerHost, and lets the host go first. The host asks
 * the viewer before a change of row or page or a close, and stays where it was on a refusal.
 * Questions raised on the way reach DialogAnswers, which uses up its planned captions in order.
 */
#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa::test {

ViewerDemo::ViewerDemo() : ViewerDemo(newSession(), 10) {}

ViewerDemo::ViewerDemo(std::unique_ptr<db::Session> ownSession, int applicationID) {
  // The basis libraries are initialised once per process, however many demos a test builds.
  static bool started = false;
  if (!started) {
    InitL1basis();
    InitOXA_Basis();
    started = true;
  }
  SetMetaDataNoticeSink([](const QString&) {});
  session = std::move(ownSession);
  controller = std::make_unique<TOXA_DOAMetaController>();
  controller->ApplicationID = applicationID;
  controller->Session = session.get();
  controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
  // Activated only after the application, session and package are set; the table lookup below
  // needs the loaded model.
  controller->SetActive(true);
  services = CreateDBServices(session.get(), false);
  TOxaMetaData_Table* ting = controller->GetMetaData()->FindTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
  // Stays 0 when the model has no EKS.TING.
  if (ting) thingsTableID = ting->TABELL_ID();
}

ViewerDemo::~ViewerDemo() {
  // What was built over the session goes before it: the session is the first member declared, so
  // it is destroyed last, after the rollback below.
  services.reset();
  controller.reset();
  // A test may have lost the connection on purpose.
  try {
    if (session && session->isConnected()) session->rollback();
  } catch (const std::exception&) {
  }
}

QByteArray captionedPng(const QColor& colour, const QString& caption) {
  QImage image(96, 64, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(colour);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawText(image.rect(), Qt::AlignCenter, caption);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QString viewerArtifactsDir() {
  QString dir = qEnvironmentVariable("OXA_TEST_ARTIFACTS");
  // The test programs live in build/tests/<folder>.
  if (dir.isEmpty())
    dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../test-artifacts"));
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

namespace {

// Lets a plan say "Lagre" or "&Lagre" for the same button.
QString withoutMnemonic(QString caption) { return caption.remove(u'&'); }

}  // namespace

void DialogAnswers::install() {
  // Only the first install saves the earlier responder; a second would save this object's own and
  // the destructor would put back a lambda with a dead pointer.
  if (!m_installed) m_before = GetDialogResponder();
  SetDialogResponder([this](QDialog& dialog) {
    // A dialog the hook takes is neither noted in seen nor taken off the plan unless the hook does
    // so itself.
    if (hook && hook(dialog)) return;
    answer(dialog);
  });
  m_installed = true;
}

void DialogAnswers::answer(QDialog& dialog) {
  QStringList texts;
  for (auto* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (box) texts << box->text();
  // Title "Objekt er endret" and one label "Objektet er endret." give "Objekt er endret: Objektet
  // er endret."; several texts are joined with '|'.
  const QString said = dialog.windowTitle() + QStringLiteral(": ") + texts.join(QLatin1Char('|'));
  seen << said;
  // The buttons the user would see: a box's own, or the push buttons the dialog shows.
  QList<QAbstractButton*> buttons;
  if (box) {
    buttons = box->buttons();
  } else {
    // isVisibleTo also counts buttons of a dialog that is not on screen yet, and leaves out those
    // hidden explicitly.
    for (auto* button : dialog.findChildren<QPushButton*>())
      if (button->isVisibleTo(&dialog)) buttons << button;
  }
  // Messages use up no planned caption.
  if (buttons.size() <= 1) {
    // A message: the user reads it and presses its one button.
    if (!buttons.isEmpty()) buttons.first()->click();
    else dialog.reject();
    return;
  }
  QAbstractButton* chosen = nullptr;
  if (!press.isEmpty())
    for (QAbstractButton* button : buttons)
      if (withoutMnemonic(button->text()) == withoutMnemonic(press.first())) chosen = button;
  if (!chosen) {
    // ADD_FAILURE does not leave the function, so the dialog still gets an answer; the plan is
    // left as it was.
    ADD_FAILURE() << "a question the test did not plan: \"" << said.toStdString() << "\""
                  << (press.isEmpty() ? std::string() : "; the next planned answer is " + press.first().toStdString());
    // The answer that changes least.
    if (QAbstractButton* cancel = box ? box->button(QMessageBox::Cancel) : nullptr) cancel->click();
    else if (QAbstractButton* no = box ? box->button(QMessageBox::No) : nullptr) no->click();
    else dialog.reject();
    return;
  }
  // Removed before the click, because the click may open another dialog, which must meet the next
  // caption.
  press.removeFirst();
  chosen->click();
}

bool DialogAnswers::pressStandard(QDialog& dialog) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (!box || press.isEmpty()) return false;
  // Captions are compared exactly here, '&' included, unlike in answer.
  for (QAbstractButton* button : box->buttons())
    if (box->standardButton(button) != QMessageBox::NoButton && button->text() == press.first()) {
      seen << box->text();
      press.removeFirst();
      button->click();
      return true;
    }
  return false;
}

::testing::AssertionResult DialogAnswers::said(const QStringList& texts) const {
  // Equal sizes are checked first, which keeps seen[i] in range; each text need only be part of
  // what was said.
  bool same = seen.size() == texts.size();
  for (qsizetype i = 0; same && i < texts.size(); ++i) same = seen[i].contains(texts[i]);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected:\n"
                                       << texts.join(u'\n').toStdString() << "\nseen:\n"
                                       << seen.join(u'\n').toStdString();
}

// Starts a new plan but keeps seen, which grows until the test clears it.
void DialogAnswers::plan(const QStringList& captions) {
  failUnused();
  press = captions;
}

void DialogAnswers::failUnused() {
  for (const QString& caption : press)
    ADD_FAILURE() << "a planned answer was never given: " << caption.toStdString()
                  << "\nseen: " << seen.join(u'\n').toStdString();
  // Cleared so that the destructor does not report the same captions again.
  press.clear();
}

DialogAnswers::~DialogAnswers() {
  // The answerer that stood before takes the dialogs again.
  if (m_installed) SetDialogResponder(m_before);
  failUnused();
}

// Stepping past either end is refused by showRow's range check, so the viewer gets false and keeps
// its object.
bool ViewerHostBrowser::NextObject(bool) { return m_host->showRow(m_host->row() + 1); }
bool ViewerHostBrowser::PreviousObject(bool) { return m_host->showRow(m_host->row() - 1); }
void ViewerHostBrowser::BrowseObjects(const QStringList&) {}
std::shared_ptr<IOxaDBServices> ViewerHostBrowser::GetDBServices() { return m_host->services(); }

ViewerHost::ViewerHost(const TOxaObjectViewerFrameClass& frameClass, TOXA_MetaController* controller, int tableID,
                       std::shared_ptr<IOxaDBServices> services, QStringList keys)
    : m_services(std::move(services)), m_keys(std::move(keys)) {
  m_pages = new QTabWidget(this);
  m_list = new QListWidget;
  m_list->addItems(m_keys);
  m_pages->addTab(m_list, QStringLiteral("Liste"));
  auto* objectPage = new QWidget;
  m_pages->addTab(objectPage, QStringLiteral("Objekt"));
  (new QVBoxLayout(this))->addWidget(m_pages);

  m_viewer = frameClass.CreateForTable(nullptr, controller, tableID);
  m_browser = std::make_shared<ViewerHostBrowser>(this);
  m_viewer->SetBrowser(m_browser);
  QWidget* control = m_viewer->GetControl();
  OXA_ASSERT(control != nullptr);
  (new QVBoxLayout(objectPage))->addWidget(control);
  if (!m_keys.isEmpty()) showRow(0);
  // Connected after the viewer exists, since pageChanging calls it.
  connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { pageChanging(index); });
  resize(500, 400);
}

ViewerHost::~ViewerHost() {
  // The viewer goes with its page; it must not keep the host's browser past the host.
  m_viewer->SetBrowser(nullptr);
  m_browser.reset();
}

bool ViewerHost::showRow(int row) {
  if (row < 0 || row >= m_keys.size()) return false;
  // A refusal (the silent abort of a cancelled save question) or an error keeps the row.
  const bool shown = RunHandled([&] { m_viewer->ViewObject(m_keys.at(row), nullptr); });
  if (!shown) return false;
  // Moved only after the viewer has shown the object, so row() still gives the old row while a
  // save question is open.
  m_row = row;
  m_list->setCurrentRow(row);
  return true;
}

// The tab has already switched when this runs; m_page holds the last page the viewer agreed to.
// Leaving page 1 for 0 with a refusal sets the tab back to 1.
void ViewerHost::pageChanging(int index) {
  if (index == m_page) return;
  bool allow = true;
  const bool asked = RunHandled([&] {
    if (index == 1) m_viewer->ViewerActivating(allow);
    else m_viewer->ViewerDeactivating(allow);
  });
  if (!asked || !allow) {
    const QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(m_page);
    return;
  }
  m_page = index;
}

void ViewerHost::closeEvent(QCloseEvent* event) {
  // Closing is the default; the viewer keeps the window open by changing the action.
  TCloseAction action = TCloseAction::caFree;
  m_viewer->ParentWindowClosing(action);
  if (action == TCloseAction::caFree) event->accept();
  else event->ignore();
}

}  // namespace oxa::test
