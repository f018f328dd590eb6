/*
 * Finds or inserts media file rows through the admin connection, looks up a window's actions and
 * line edits by object name, and runs the fixture around each picture window test. The fixture's
 * error routine collects messages in a list that belongs to the test object, so it is installed in
 * set-up and removed in tear-down.
 */
#include "PictureWindowsTestSupport.h"

#include "Exception.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace oxa::test {

qint64 demoMediaFile(int card) {
  return adminValue(QStringLiteral("select min(mediafil_id) from oxa_felles.media_fil "
                                   "where mediakort_tabell_id = 105 and mediakort_id = %1")
                        .arg(card))
      .toLongLong();
}

// The content goes in unquoted as an SQL expression. The card number comes from the process id:
// process 4321 gets card 800004321.
qint64 ownMediaFile(const QString& contentSql) {
  const qint64 card = 800000000LL + QCoreApplication::applicationPid();
  const QString tag = uniqueName(QStringLiteral("bilete"));
  adminExec(QStringLiteral("insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, bilde, orig_filnamn) "
                           "values (105, %1, %2, '%3')")
                .arg(card)
                .arg(contentSql, tag));
  return adminValue(QStringLiteral("select mediafil_id from oxa_felles.media_fil where orig_filnamn = '%1'").arg(tag))
      .toLongLong();
}

QAction* act(QWidget* window, const char* name) {
  auto* a = window->findChild<QAction*>(QLatin1String(name));
  if (!a) throw Exception(QStringLiteral("no action ") + QLatin1String(name));
  return a;
}

QLineEdit* field(QWidget* window, const char* name) {
  auto* e = window->findChild<QLineEdit*>(QLatin1String(name));
  if (!e) throw Exception(QStringLiteral("no field ") + QLatin1String(name));
  return e;
}

// Red must beat both others strictly, and ties fall through: (200, 200, 0) gives 'g', (90, 90, 90)
// gives 'b'.
char mainColour(const QImage& image, QPoint at) {
  const QColor c = image.pixelColor(at);
  if (c.red() > c.green() && c.red() > c.blue()) return 'r';
  if (c.green() > c.blue()) return 'g';
  return 'b';
}

void PictureWindowsTest::SetUp() {
  main = std::make_unique<QMainWindow>();
  area = new QMdiArea(main.get());
  main->setCentralWidget(area);
  main->resize(1100, 800);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  SetErrorRoutine([this](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
}

void PictureWindowsTest::TearDown() {
  // The routine captures this test object, so it must not outlive it.
  SetErrorRoutine({});
  SetDialogResponder({});
  // The windows go with their sub-windows, and the program forgets them.
  for (QMdiSubWindow* sub : area->subWindowList()) delete sub;
  // Also deletes the MDI area, its child.
  main.reset();
}

void PictureWindowsTest::shot(const QString& name) {
  QApplication::processEvents();
  main->grab().save(artifactDir() + u'/' + name);
}

}  // namespace oxa::test
