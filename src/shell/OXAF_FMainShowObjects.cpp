// The main window's search windows brought to show their rows and their focused object at once,
// the way a user gets there: the search run with the window's own commands, the display mode with
// the table and the object together chosen with its button, and the focused row's object shown as
// a double-click on it shows it. The program's --show-object switch uses it after --open.
#include "OXAF_FMain_Imp.h"

#include "F_NyObjektRedigering.h"
#include "Fra_ObjectViewer.h"
#include "L1basis.h"
#include "OXA_Explorer_ImpOutBar.h"
#include "db/DataSet.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTextEdit>

namespace oxa {

namespace {

// A search that runs longer than this is left running; the rest goes on.
constexpr int kSearchWaitMs = 60000;

QList<TfrmObjektRedigering*> searchWindowsOf(TFormMain* main) {
  QList<TfrmObjektRedigering*> windows;
  for (QMdiSubWindow* sub : main->MDIChildren())
    if (auto* w = qobject_cast<TfrmObjektRedigering*>(sub->widget())) windows << w;
  return windows;
}

// One part of the description: no separators of the line inside it.
QString plain(const QString& text) {
  QString t = text.simplified();
  t.replace(u';', u',');
  t.replace(u'|', u'/');
  return t;
}

}  // namespace

void ShowFocusedObjects(QMainWindow* mainWindow, const std::function<void()>& done) {
  auto* main = qobject_cast<TFormMain*>(mainWindow);
  OXA_ASSERT(main != nullptr);
  struct Step {
    QList<QPointer<TfrmObjektRedigering>> windows;
    int index = 0;
    bool searchStarted = false;
    QElapsedTimer waited;
  };
  auto step = std::make_shared<Step>();
  for (TfrmObjektRedigering* w : searchWindowsOf(main)) step->windows << w;
  step->waited.start();
  auto* timer = new QTimer(main);
  QObject::connect(timer, &QTimer::timeout, main, [timer, step, done] {
    while (step->index < step->windows.size()) {
      TfrmObjektRedigering* w = step->windows[step->index];
      if (w && w->IsSearching() && step->waited.elapsed() < kSearchWaitMs) return;
      if (w && !w->IsSearching() && !w->KeyField() && !step->searchStarted) {
        // Not searched yet (a table's window): the form blanked and searched, as "Blank søk" and
        // "Utfør søk" do, which finds every object of the table.
        step->searchStarted = true;
        if (auto* blank = w->findChild<QAction*>(QStringLiteral("acClearSearchValues"))) blank->trigger();
        if (auto* search = w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))) search->trigger();
        return;
      }
      if (w && !w->IsSearching() && w->KeyField() && w->GetViewer()) {
        auto* mode = w->findChild<QAction*>(QStringLiteral("acVisningsmodus"));
        if (mode && w->GetVisningsmodus() == 0) mode->trigger();
        RunHandled([w] { w->ShowFocusedObject(); });
      }
      ++step->index;
      step->searchStarted = false;
      step->waited.restart();
    }
    timer->stop();
    timer->deleteLater();
    if (done) done();
  });
  timer->start(100);
}

QString DescribeSearchWindows(QMainWindow* mainWindow) {
  auto* main = qobject_cast<TFormMain*>(mainWindow);
  if (!main) return {};
  QStringList rows, viewers;
  for (TfrmObjektRedigering* w : searchWindowsOf(main)) {
    auto* data = w->findChild<db::DataSet*>(QStringLiteral("OracleDataSet1"));
    rows << plain(w->windowTitle()) + u'=' + QString::number(data && w->KeyField() ? data->recordCount() : 0);
    IOXAObjectViewer* viewer = w->GetViewer();
    QWidget* control = viewer ? viewer->GetControl() : nullptr;
    if (!control || !control->isVisible()) continue;
    // What the viewer shows a user: the text of its pages and labels in view.
    QStringList texts;
    for (QTextEdit* page : control->findChildren<QTextEdit*>())
      if (page->isVisible()) texts << page->toPlainText();
    for (QLabel* label : control->findChildren<QLabel*>())
      if (label->isVisible()) texts << label->text();
    viewers << plain(w->windowTitle()) + u'=' + plain(texts.join(u' ')).left(80);
  }
  QStringList entries;
  if (TOxaDirectoryDCOutBar* bar = main->OutBar(); bar && bar->GroupCount() > 0 && bar->GroupList(0))
    for (const QString& entry : bar->GroupList(0)->ItemTexts()) entries << plain(entry);
  return QStringLiteral("maksimert=%1; rader=%2; visar=%3; navigatorinnhald=%4")
      .arg(main->isMaximized() ? QStringLiteral("ja") : QStringLiteral("nei"), rows.join(u'|'), viewers.join(u'|'),
           entries.join(u'|'));
}

}  // namespace oxa
