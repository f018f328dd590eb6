// The base of viewers of objects with pictures and its thumbnail, against the demo database: a
// viewer of things on its window's session, photographs (media-group units) of the test's own
// dropped on the thumbnail, and what another session sees after each step.
#include "MediaGroupTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "Fra_MiniBilde.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_PhotoUploading.h"
#include "SystemViewersTestSupport.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kThingsTable = 12;

// A viewer of things with pictures: the title of the thing, and its first linked photograph in the
// thumbnail. "Lagre" (Ctrl+S) saves; leaving a thing asks about what is pending.
class ThingPhotoViewer : public TframeObjektMedMediaObjekter {
 public:
  explicit ThingPhotoViewer(QWidget* parent = nullptr)
      : TframeObjektMedMediaObjekter(parent, QStringLiteral("ThingPhotoViewer")) {
    title = new QLineEdit(ClientPanel());
    title->setObjectName(QStringLiteral("edtTittel"));
    (new QVBoxLayout(ClientPanel()))->addWidget(title);
    auto* save = new QAction(QStringLiteral("Lagre"), this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save);
    connect(save, &QAction::triggered, this, [this] { RunHandled([this] { SaveChanges(); }); });
  }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override {
    if (key != m_key) AskSaveIfModified();
    m_key = key;
    ++shows;
    const qint64 id = key.toLongLong();
    title->setText(
        GetDBServices()->SelectString(QStringLiteral("select tittel from eks.ting where ting_id = %1").arg(id)));
    ShowMediagruppeThumbnail(GetDBServices()->SelectInteger(
        QStringLiteral("select min(mediagruppe_enhet_id) from oxa_felles.mediagruppe_eksterntobjekt "
                       "where tabell_id = %1 and rad_id = %2")
            .arg(kThingsTable)
            .arg(id),
        0));
  }
  void GetCurrentObjectID(QString& id) override { id = m_key; }
  void SaveChanges() override {
    const auto services = GetDBServices();
    services->PostPendingEdits(this);
    services->Commit();
  }
  QLineEdit* title = nullptr;
  int shows = 0;

 private:
  QString m_key;
};

QByteArray pngOf(const QColor& colour, const QString& caption) {
  QImage image(160, 110, QImage::Format_RGB32);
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

class ObjektMedMediaObjekterTest : public PhotographsTest {
 protected:
  void SetUp() override {
    takeIDs(800000);
    for (int i = 0; i < 3; ++i)
      adminExec(
          QStringLiteral("insert into eks.ting (ting_id, tittel) values (%1, 'Fototing %2')").arg(base + i).arg(i));
    // Six photographs of our own; the last has no stamp picture.
    const QList<QColor> colours = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta};
    for (int i = 0; i < 6; ++i)
      adminExec(
          QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediagruppe_enhet_id, mediakort_tabell_id, "
                         "mediakort_id, tittel, frimerkebilde) values (%1, 105, %1, 'Testfoto %2', %3)")
              .arg(unit(i))
              .arg(i)
              .arg(i < 5 ? QStringLiteral("compat.ordimage_from(decode('%1', 'hex'))")
                               .arg(QString::fromLatin1(pngOf(colours[i], QStringLiteral("Foto %1").arg(i)).toHex()))
                         : QStringLiteral("null")));
    startDemo();
    answers.hook = [this](QDialog& dialog) {
      clickRole(dialog);
      return false;
    };
  }
  void cleanUp() override {
    adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where rad_id between %1 and %2; "
                             "delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id between %1 and %2; "
                             "delete from eks.ting where ting_id between %1 and %2")
                  .arg(base)
                  .arg(base + 99));
  }
  // The answers to the next questions, in order; in "Velg relasjon" the user first clicks the
  // role of the row (none for -1), then the button planned.
  void plan(const QStringList& captions, int roleRow = -1) {
    role = roleRow;
    answers.plan(captions);
  }
  void clickRole(QDialog& dialog) const {
    if (role < 0 || dialog.windowTitle() != QStringLiteral("Velg relasjon")) return;
    dialog.show();
    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(role, 0)).center());
  }

  ViewerHost* openHost(const QStringList& keys) {
    hosts.push_back(showHost(TOxaObjectViewerFrame::FrameClass<ThingPhotoViewer>(QStringLiteral("TThingPhotoViewer")),
                             *demo, demo->thingsTableID, keys, QSize(500, 400)));
    return hosts.back().get();
  }
  static ThingPhotoViewer* viewerOf(ViewerHost* host) { return static_cast<ThingPhotoViewer*>(host->viewer()); }
  // A key pressed where the user types: in the viewer's title, its window in front again after a
  // dialog.
  static void typeInViewer(ViewerHost* host, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    ThingPhotoViewer* viewer = viewerOf(host);
    viewer->title->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), viewer->title);
    QTest::keyClick(viewer->title, key, modifiers);
  }

  TOxaMetaData_Table* table(const QString& name, const QString& schema) {
    return demo->controller->GetMetaData()->TableByName(name, schema);
  }
  // What a search window's drag of marked rows carries.
  std::unique_ptr<QMimeData> rowsDrag(TOxaMetaData_Table* source, const QList<qint64>& ids) {
    auto* object = new TOxaTableObjectsDragObject(nullptr, source);
    for (qint64 id : ids) object->GetObjectIDs()->append(QString::number(id));
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("application/x-oxa-table-objects-drag"),
                  QByteArray::number(QCoreApplication::applicationPid()));
    return data;
  }
  // The platform's events of a drag over the thumbnail and a drop on it; false when the
  // thumbnail refused it. The questions after the drop are answered before this returns.
  static bool dropOn(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }

  // The links of the thing as another session sees them: unit and role, by unit.
  QList<QPair<qint64, int>> committedLinks(int i) {
    auto other = newSession();
    return linksOn(other.get(), i);
  }
  QList<QPair<qint64, int>> linksOn(db::Session* session, int i) {
    db::Query q(session);
    q.setSql(QStringLiteral("select mediagruppe_enhet_id, relasjon_id from oxa_felles.mediagruppe_eksterntobjekt "
                            "where tabell_id = %1 and rad_id = %2 order by 1")
                 .arg(kThingsTable)
                 .arg(base + i));
    q.execute();
    QList<QPair<qint64, int>> links;
    for (; !q.eof(); q.next()) links.append({q.fieldAsInteger(0), int(q.fieldAsInteger(1))});
    return links;
  }
  QList<QPair<qint64, int>> linksOf(std::initializer_list<int> units, int role) {
    QList<QPair<qint64, int>> links;
    for (int i : units) links.append({unit(i), role});
    return links;
  }

  int role = -1;
};

const QString kThreeQuestion = QStringLiteral(
    "Er du sikker på at du ønsker å koble de 3 fotografiene til dette kortet?");
const QString kOneQuestion = QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?");
const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");

TEST_F(ObjektMedMediaObjekterTest, ThreeDroppedPhotographsWaitInOneTransactionThatSaveCommitsAndNeiDiscards) {
  ViewerHost* host = openHost({thing(0), thing(1), thing(2)});
  ThingPhotoViewer* viewer = viewerOf(host);
  TfraMiniBilde* mini = viewer->MiniBilde();
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->ShowsMissingPicture()) << "the thing has no photograph yet";
  TOxaMetaData_Table* units = table(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));

  // Three photographs dropped: asked with the count, then the role ("Detalj").
  plan({QStringLiteral("&Yes"), QStringLiteral("OK")}, 1);
  auto three = rowsDrag(units, {unit(0), unit(1), unit(2)});
  ASSERT_TRUE(dropOn(mini, *three));
  EXPECT_TRUE(answers.said({kThreeQuestion, QStringLiteral("Velg relasjon")}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(linksOn(demo->session.get(), 0), linksOf({0, 1, 2}, 2)) << "the window's session holds all three";
  EXPECT_TRUE(committedLinks(0).isEmpty()) << "nothing committed before the save";
  EXPECT_TRUE(demo->session->inTransaction());
  EXPECT_FALSE(mini->ShowsMissingPicture()) << "the thing was shown again with its first photograph";
  EXPECT_EQ(mini->RelasjonID(), 2);

  // Ctrl+S where the user types saves them all.
  typeInViewer(host, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(committedLinks(0), linksOf({0, 1, 2}, 2));
  EXPECT_FALSE(demo->session->transactionBlockOpen());

  // Three more on the next thing, with the role already chosen: only the question.
  answers.seen.clear();
  ASSERT_TRUE(host->showRow(1));
  plan({QStringLiteral("&Yes")});
  auto more = rowsDrag(units, {unit(3), unit(4), unit(0)});
  ASSERT_TRUE(dropOn(mini, *more));
  EXPECT_TRUE(answers.said({kThreeQuestion}));
  EXPECT_EQ(linksOn(demo->session.get(), 1), linksOf({0, 3, 4}, 2));
  // Alt+Right moves on; the save question answered "Nei" discards the links.
  answers.seen.clear();
  plan({QStringLiteral("&No")});
  typeInViewer(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(answers.said({kSaveQuestion}));
  EXPECT_EQ(host->row(), 2);
  EXPECT_TRUE(committedLinks(1).isEmpty());
  EXPECT_TRUE(linksOn(demo->session.get(), 1).isEmpty()) << "declined links are gone from the window too";
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  // Nothing comes back later: going back asks nothing, and the window closes without a question.
  answers.seen.clear();
  typeInViewer(host, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(host->row(), 1);
  EXPECT_TRUE(host->close());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(committedLinks(1).isEmpty());
  EXPECT_EQ(committedLinks(0), linksOf({0, 1, 2}, 2));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ObjektMedMediaObjekterTest, ADropWhoseThirdLinkFailsLinksNoneSaysWhyAndLeavesTheViewerUsable) {
  ViewerHost* host = openHost({thing(0), thing(1)});
  ThingPhotoViewer* viewer = viewerOf(host);
  TfraMiniBilde* mini = viewer->MiniBilde();
  TOxaMetaData_Table* units = table(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));
  // The user has typed a title that is pending when the photographs come.
  viewer->title->setFocus();
  viewer->GetDBServices()->ExecuteSQL(
      QStringLiteral("update eks.ting set tittel = 'Endra tittel' where ting_id = %1").arg(base));

  // The third photograph is removed by someone else while it is being dragged.
  auto three = rowsDrag(units, {unit(0), unit(1), unit(2)});
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1").arg(unit(2)));
  plan({QStringLiteral("&Yes"), QStringLiteral("OK")}, 0);
  const int shows = viewer->shows;
  ASSERT_TRUE(dropOn(mini, *three));
  EXPECT_TRUE(answers.said({kThreeQuestion, QStringLiteral("Velg relasjon")}));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages.first().startsWith(QStringLiteral("Fotografiene ble ikke koblet til objektet; ingen av dem er koblet.")))
      << messages.first().toStdString();
  EXPECT_TRUE(messages.first().contains(QStringLiteral("Fotografiet %1 finnes ikke lenger").arg(unit(2))))
      << messages.first().toStdString();
  EXPECT_TRUE(linksOn(demo->session.get(), 0).isEmpty()) << "the two links made before are undone";
  EXPECT_TRUE(committedLinks(0).isEmpty());
  EXPECT_EQ(viewer->shows, shows) << "a failed drop does not show the thing again";
  EXPECT_EQ(demo->services->SelectString(QStringLiteral("select tittel from eks.ting where ting_id = %1").arg(base)),
            QStringLiteral("Endra tittel"))
      << "what the user had pending is kept";

  // The viewer goes on: the two that are there are linked, and saved with the title.
  messages.clear();
  answers.seen.clear();
  plan({QStringLiteral("&Yes")});
  auto two = rowsDrag(units, {unit(0), unit(1)});
  ASSERT_TRUE(dropOn(mini, *two));
  EXPECT_TRUE(
      answers.said({QStringLiteral("Er du sikker på at du ønsker å koble de 2 fotografiene til dette kortet?")}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  typeInViewer(host, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(committedLinks(0), linksOf({0, 1}, 1));
  auto other = newSession();
  db::Query q(other.get());
  q.setSql(QStringLiteral("select tittel from eks.ting where ting_id = %1").arg(base));
  q.execute();
  EXPECT_EQ(q.fieldAsString(0), QStringLiteral("Endra tittel"));
}

TEST_F(ObjektMedMediaObjekterTest, WhatTheThumbnailRefusesAndTheAnswersThatLinkNothing) {
  ViewerHost* host = openHost({thing(0)});
  TfraMiniBilde* mini = viewerOf(host)->MiniBilde();
  TOxaMetaData_Table* units = table(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));

  // Rows of another table, and photographs over a viewer that shows no stored object, are refused
  // while dragging over; nothing is asked.
  auto things = rowsDrag(table(QStringLiteral("TING"), QStringLiteral("EKS")), {base});
  EXPECT_FALSE(dropOn(mini, *things));
  ViewerHost* empty = openHost({});
  auto photos = rowsDrag(units, {unit(0)});
  EXPECT_FALSE(dropOn(viewerOf(empty)->MiniBilde(), *photos));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();

  // "Nei" ends quietly, "Avbryt" too, and so does "Avbryt" to the role: nothing linked or pending.
  struct Case {
    const char* name;
    QStringList answers;
    QStringList seen;
  };
  const std::vector<Case> cases = {
      {"Nei", {QStringLiteral("&No")}, {kOneQuestion}},
      {"Avbryt", {QStringLiteral("Cancel")}, {kOneQuestion}},
      {"no role", {QStringLiteral("&Yes"), QStringLiteral("Avbryt")}, {kOneQuestion, QStringLiteral("Velg relasjon")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.seen.clear();
    plan(c.answers);
    auto one = rowsDrag(units, {unit(0)});
    EXPECT_TRUE(dropOn(mini, *one));
    EXPECT_TRUE(answers.said(c.seen));
    EXPECT_TRUE(linksOn(demo->session.get(), 0).isEmpty());
    EXPECT_FALSE(demo->session->transactionBlockOpen());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  }

  // A right click chooses the role ("Miljø") at once; the next drop links with it, asking only
  // whether to link.
  answers.seen.clear();
  plan({QStringLiteral("OK")}, 2);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, mini->rect().center(),
                               mini->mapToGlobal(mini->rect().center()));
  QApplication::sendEvent(mini, &rightClick);
  EXPECT_TRUE(answers.said({QStringLiteral("Velg relasjon")}));
  EXPECT_EQ(mini->RelasjonID(), 3);
  answers.seen.clear();
  plan({QStringLiteral("&Yes")});
  auto one = rowsDrag(units, {unit(1)});
  EXPECT_TRUE(dropOn(mini, *one));
  EXPECT_TRUE(answers.said({kOneQuestion}));
  EXPECT_EQ(linksOn(demo->session.get(), 0), linksOf({1}, 3));
}

TEST_F(ObjektMedMediaObjekterTest, TheThumbnailShowsTheStampPictureDragsItOutWithCtrlAndSaysWhenThereIsNoFile) {
  adminExec(
      QStringLiteral(
          "insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id) "
          "values (%1, %2, %3, 1)")
          .arg(unit(0))
          .arg(kThingsTable)
          .arg(base));
  ViewerHost* host = openHost({thing(0), thing(1)});
  ThingPhotoViewer* viewer = viewerOf(host);
  TfraMiniBilde* mini = viewer->MiniBilde();
  ASSERT_FALSE(mini->ShowsMissingPicture());
  EXPECT_EQ(mini->ShownImage().size(), QSize(160, 110)) << "the stamp picture as stored";
  EXPECT_EQ(mini->ShownImage().pixelColor(5, 5), QColor(Qt::darkRed));

  // A unit without a stamp picture, and no unit, show the missing-picture image.
  mini->ShowMediagruppeEnhet(unit(5));
  EXPECT_TRUE(mini->ShowsMissingPicture());
  EXPECT_EQ(mini->ShownImage(), TfraMiniBilde::MissingPicture());
  mini->ShowMediagruppeEnhet(0);
  EXPECT_TRUE(mini->ShowsMissingPicture());
  // From a field: NULL is no unit.
  {
    db::DataSet row(demo->session.get());
    row.setSql(QStringLiteral("select %1::integer enhet_id, null::integer ingen").arg(unit(1)));
    row.open();
    mini->ShowFromField(&row, QStringLiteral("ENHET_ID"));
    EXPECT_FALSE(mini->ShowsMissingPicture());
    EXPECT_EQ(mini->ShownImage().pixelColor(5, 5), QColor(Qt::darkGreen));
    mini->ShowFromField(&row, QStringLiteral("INGEN"));
    EXPECT_TRUE(mini->ShowsMissingPicture());
  }
  // With no photograph shown there is nothing to drag, and the user hears why.
  QTest::mousePress(mini, Qt::LeftButton, Qt::ControlModifier, mini->rect().center());
  QTest::mouseMove(mini, mini->rect().center() + QPoint(0, QApplication::startDragDistance() + 5));
  QTest::mouseRelease(mini, Qt::LeftButton, Qt::ControlModifier, mini->rect().center());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Kan ikke dra dette bildet fordi: \r\n")))
      << messages.first().toStdString();
  messages.clear();
  mini->ShowMediagruppeEnhet(unit(0));
  ASSERT_FALSE(mini->ShowsMissingPicture());

  // A double click on a photograph without a media file says so.
  QTest::mouseDClick(mini, Qt::LeftButton, Qt::NoModifier, mini->rect().center());
  EXPECT_EQ(messages, QStringList{QStringLiteral("Ingen mediafil tilgjengelig.")});
  messages.clear();

  // Pressed and moved without Ctrl: no drag. With Ctrl: the photograph goes as a unit.
  TOxaDragControlObject::ClearCurrent();
  const QPoint start = mini->rect().center();
  const QPoint away = start + QPoint(0, QApplication::startDragDistance() + 5);
  QTest::mousePress(mini, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(mini, away);
  QTest::mouseRelease(mini, Qt::LeftButton, Qt::NoModifier, away);
  EXPECT_EQ(TOxaDragControlObject::Current(), nullptr);
  QTest::mousePress(mini, Qt::LeftButton, Qt::ControlModifier, start);
  QTest::mouseMove(mini, away);
  auto* drag = mini->findChild<QDrag*>();
  ASSERT_NE(drag, nullptr) << "no drag started";
  QMimeData carried;
  for (const QString& format : drag->mimeData()->formats()) carried.setData(format, drag->mimeData()->data(format));
  QTest::mouseRelease(mini, Qt::LeftButton, Qt::ControlModifier, away);
  auto* objects = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(*objects->GetObjectIDs(), QStringList{QString::number(unit(0))});
  ASSERT_NE(objects->GetSourceTable(), nullptr);
  EXPECT_TRUE(
      objects->GetSourceTable()->MatchesName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES")));

  // Dropped on the next thing, it is linked to it.
  ASSERT_TRUE(host->showRow(1));
  plan({QStringLiteral("&Yes"), QStringLiteral("OK")}, 0);
  ASSERT_TRUE(dropOn(mini, carried));
  EXPECT_TRUE(answers.said({kOneQuestion, QStringLiteral("Velg relasjon")}));
  EXPECT_EQ(linksOn(demo->session.get(), 1), linksOf({0}, 1));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ObjektMedMediaObjekterTest, ScreenshotOfTheThumbnailFrameWithADemoPicture) {
  // The demo's first thing has the photograph of the first photo card.
  ViewerHost* host = openHost({QStringLiteral("1")});
  ThingPhotoViewer* viewer = viewerOf(host);
  host->resize(520, 300);
  QCoreApplication::processEvents();
  ASSERT_FALSE(viewer->MiniBilde()->ShowsMissingPicture());
  EXPECT_LE(viewer->MiniBilde()->ShownImage().width(), 120);
  EXPECT_EQ(viewer->title->text(), QStringLiteral("Sverd"));
  const QString file = viewerArtifactsDir() + QStringLiteral("/thumbnail_frame.png");
  ASSERT_TRUE(viewer->grab().save(file));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
