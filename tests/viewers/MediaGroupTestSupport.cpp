/*
 * Makes and removes the database rows that photograph tests work on, and runs the demo model
 * around them. A fixture first takes its id range, which also clears it, then inserts its rows,
 * and then starts the demo, so that the viewers open on finished data. TearDown goes the other
 * way: windows, demo, and last the rows. The ids are all computed from one base number, which the
 * inserts, the deletes and the tests share. The tool-bar click at the end drives a frame through
 * its real buttons.
 */
#include "MediaGroupTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_PhotoUploading.h"
#include "SystemViewersTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolBar>

namespace oxa::test {

void PhotographsTest::takeIDs(int firstID) {
  // The hundreds lie side by side: with a firstID of 500000, test number 7 gets 500700 to 500799.
  // The base must be set before cleanUp, which computes its range from it.
  base = firstID + testNumber() * 100;
  cleanUp();
}

void PhotographsTest::startDemo() {
  ReleaseMediagruppeRoller();
  answers.install();
  SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { messages << text; });
  demo = std::make_unique<ViewerDemo>();
  demo->services->SetCurrentSchema(QStringLiteral("EKS"));
}

// The presenter is taken away first because its lambda holds this fixture. The hosts go before the
// demo they were opened on, and the rows last, when no window is left to read them.
void PhotographsTest::TearDown() {
  SetMessagePresenter({});
  TOxaDragControlObject::ClearCurrent();
  hosts.clear();
  demo.reset();
  ReleaseMediagruppeRoller();
  cleanUp();
}

void makeMediaGroupRows(const PhotographIDs& ids, const MediaGroupRows& rows, const std::function<void()>& addRows) {
  const int base = ids.base;
  const auto unit = [&](int i) { return ids.unit(i); };
  const auto version = [&](int i) { return ids.version(i); };
  for (int i = 0; i < 3; ++i)
    adminExec(QStringLiteral("insert into eks.ting (ting_id, tittel) values (%1, '%2 %3')")
                  .arg(base + i)
                  .arg(QString::fromLatin1(rows.thingTitle))
                  .arg(i));
  const QList<QColor> colours = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, rows.fourthColour};
  // Each photograph's card id is its own id. The two-string arg fills %2 and %3 in one pass, so a
  // title or prefix holding a percent sign and a digit isn't mistaken for a placeholder. With the
  // prefix "F", photograph 2 gets the film number "F-2".
  for (int i = 0; i < 4; ++i)
    adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediagruppe_enhet_id, mediakort_tabell_id, "
                             "mediakort_id, tittel, filmnr_negativnr, sidenr, frimerkebilde) values "
                             "(%1, 105, %1, '%2 %4', '%3-%4', 1, compat.ordimage_from(decode('%5', 'hex')))")
                  .arg(unit(i))
                  .arg(QString::fromLatin1(rows.photographTitle), QString::fromLatin1(rows.filmPrefix))
                  .arg(i)
                  .arg(QString::fromLatin1(captionedPng(colours[i], QStringLiteral("Foto %1").arg(i)).toHex())));
  // The first photograph: a negative and a scan of it, each with its recording and its persons.
  adminExec(QStringLiteral(
                "insert into oxa_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, media_objekt_type, "
                "tilstand, tittel) values (%1, %2, 1, 'Ripete', 'Negativet'), (%3, %2, 2, 'God', 'Skanningen');"
                "insert into oxa_felles.opptak (opptaks_id, opptaksmaal_id, opptaksmetode_id, opptaksdato, "
                "opptaksenhet, enhetsinnstillinger, programvare) values "
                "(%1, %1, 1, date '1931-05-17', 'Boksekamera', 'Blender 11', null), "
                "(%3, %3, 2, date '2020-02-03', 'Filmskanner', '2400 ppi', 'Skanneprogram');"
                "insert into oxa_felles.opptak_person (opptaks_id, person_id, personrolle_id) values "
                "(%1, 1, 1), (%3, 3, 2);"
                "insert into oxa_felles.objekt_person (media_objekt_id, person_id, personrolle_id) values (%1, 6, 11)")
                .arg(version(0))
                .arg(unit(0))
                .arg(version(1)));
  // An empty function counts as false, so a caller without rows of its own can pass none.
  // Photograph 3 gets no link below, which leaves one photograph that belongs to no thing.
  if (addRows) addRows();
  // The first thing has three photographs (the first its default), the second shares one of them.
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, "
                           "rad_id, relasjon_id, er_default) values "
                           "(%1, 12, %4, 1, '1'), (%2, 12, %4, 2, '0'), (%3, 12, %4, 3, '0'), (%2, 12, %5, 1, '1')")
                .arg(unit(0))
                .arg(unit(1))
                .arg(unit(2))
                .arg(base)
                .arg(base + 1));
}

void dropMediaGroupRows(const PhotographIDs& ids) {
  const int base = ids.base;
  // Both ends of "between" count, so base to base + 99 is the whole hundred. Files and links go
  // before the photographs and things they name. Links by thing are held to table 12, because the
  // same rad_id may stand for a row of another table.
  adminExec(QStringLiteral("delete from oxa_felles.media_fil where mediafil_id between %1 and %2; "
                           "delete from oxa_felles.mediagruppe_eksterntobjekt where (tabell_id = 12 and rad_id between "
                           "%1 and %2) or mediagruppe_enhet_id between %1 and %2; delete from "
                           "oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id between %1 and %2; delete from "
                           "eks.ting where ting_id between %1 and %2")
                .arg(base)
                .arg(base + 99));
}

void MediaGroupTest::SetUp() {
  takeIDs(m_rows.firstID);
  // The fixture passes itself as the ids, so base must already be set by takeIDs. The lambda
  // reaches the derived fixture's addRows through the virtual call.
  makeMediaGroupRows(*this, m_rows, [this] { addRows(); });
  startDemo();
}

void MediaGroupTest::cleanUp() { dropMediaGroupRows(*this); }

ViewerHost* MediaGroupTest::openHost(const TOxaObjectViewerFrameClass& frameClass, int tableID,
                                     const QStringList& keys) {
  // The vector owns the host and the caller borrows it until TearDown. Opening more hosts moves
  // the owning pointers but not the hosts, so earlier pointers stay good.
  hosts.push_back(showHost(frameClass, *demo, tableID, keys, QSize(900, 820)));
  return hosts.back().get();
}

void clickToolButton(QWidget* frame, QAction* action) {
  // widgetForAction gives null for a bar without the action, so the search goes on to the next
  // bar. A failed assertion leaves this function but not the test that called it, and the test
  // goes on to its next check.
  for (auto* bar : frame->findChildren<QToolBar*>()) {
    if (QWidget* button = bar->widgetForAction(action)) {
      ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
      ASSERT_TRUE(button->isEnabled()) << action->text().toStdString();
      QTest::mouseClick(button, Qt::LeftButton);
      QCoreApplication::processEvents();
      return;
    }
  }
  FAIL() << "no button for " << action->text().toStdString();
}

}  // namespace oxa::test
