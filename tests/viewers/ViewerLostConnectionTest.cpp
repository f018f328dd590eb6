// An edit pending in a viewer when the server ends the session, for every kind of viewer: the
// photo card, the photo sheet, the works of both art collections and the common basic viewer (the
// system's case log). Each is made through its package file as the program makes it, in the
// search-and-browse window with the table opened through the meta controller as the explorer
// opens it and the row double-clicked. A field is typed into; the server ends the window's
// session; another user changes the same row and saves it; "Lagre" (Ctrl+S) tells the loss and
// offers a new logon, which the user takes; the viewer then shows what the server holds and names
// what was lost, and a second "Lagre" writes nothing of what was typed before: the other user's
// change stands.
#include "ViewersWindowFixture.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using namespace oxa;
using namespace oxa::test;

namespace {

// What differs between the viewers: the package and its class, the user and the application, the
// table, the test's own rows, and the field typed into.
struct PhotoCard {
  static constexpr const char* package = "OXAWEKINFO.so";
  static constexpr const char* viewerClass = "TframeWEKInfoFotoKort";
  static constexpr const char* control = "edtTittel";
  static constexpr int application = 40;
  static std::unique_ptr<db::Session> logon() {
    return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_FOTO"));
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("FOTO_KORT"), QStringLiteral("OXA_WEK"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_wek.foto_kort (tittel, tilvekstnr) "
                             "select '%1 ' || n, 'T-' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(foto_kort_id::text, ',' order by foto_kort_id) "
                                 "from oxa_wek.foto_kort where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    const QString cards =
        QStringLiteral("select foto_kort_id from oxa_wek.foto_kort where tittel like '%1%%' or tilvekstnr = '%1'")
            .arg(marker);
    adminExec(QStringLiteral("update oxa_wek.foto_kort set siste_klassifikasjon = null where foto_kort_id in (%1);"
                             "delete from oxa_wek.foto_klassifikasjon where foto_kort_id in (%1);"
                             "delete from oxa_wek.foto_kort where foto_kort_id in (%1)")
                  .arg(cards));
  }
  static QString columnSql() { return QStringLiteral("select tittel from oxa_wek.foto_kort where foto_kort_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update oxa_wek.foto_kort set tittel = '%2' where foto_kort_id = %1");
  }
};

struct PhotoSheet {
  static constexpr const char* package = "OXAFotoark1.so";
  static constexpr const char* viewerClass = "TOXAVFotoark1";
  static constexpr const char* control = "edtTittel";
  static constexpr int application = 40;
  static std::unique_ptr<db::Session> logon() { return PhotoCard::logon(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("FOTOARK"), QStringLiteral("OXA_FOTOARK"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_fotoark.fotoark (tittel, filmnr) "
                             "select '%1 ' || n, 'F-' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(fotoark_id::text, ',' order by fotoark_id) "
                                 "from oxa_fotoark.fotoark where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from oxa_fotoark.fotoark where tittel like '%1%%' or filmnr = '%1'").arg(marker));
  }
  static QString columnSql() { return QStringLiteral("select tittel from oxa_fotoark.fotoark where fotoark_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update oxa_fotoark.fotoark set tittel = '%2' where fotoark_id = %1");
  }
};

// The two art collections' work viewers, each of its own package and schema.
template <class Collection>
struct ArtWorkOf {
  static constexpr const char* package = Collection::package;
  static constexpr const char* viewerClass = Collection::viewerClass;
  static constexpr const char* control = "memTittel";
  static constexpr int application = Collection::application;
  static std::unique_ptr<db::Session> logon() {
    return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) { return model.FindTableByID(Collection::tableID); }
  static QString schema() { return QString::fromLatin1(Collection::schema); }
  static QStringList makeRows(const QString& marker) {
    for (int i = 0; i < 2; ++i)
      adminExec(
          QStringLiteral("do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, null, '%1'); "
                         "update %1.verk_klassifikasjon set tittel = '%2 %3' where verksident = id; "
                         "update %1.verk set regnr = 'W%3' where verksident = id; end $$")
              .arg(schema(), marker)
              .arg(i));
    return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "%1.verk_klassifikasjon where tittel like '%2 %%'")
                      .arg(schema(), marker))
        .split(u',');
  }
  static void dropRows(const QString&, const QStringList& keys) {
    adminExec(QStringLiteral("update %1.verk set siste_klassifikasjon = null where verksident in (%2);"
                             "delete from %1.verk where verksident in (%2)")
                  .arg(schema(), keys.join(u',')));
  }
  static QString columnSql() {
    return QStringLiteral("select tittel from %1.verk_klassifikasjon where verksident = ").arg(schema()) +
           QStringLiteral("%1");
  }
  static QString changeSql() {
    return QStringLiteral("update %1.verk_klassifikasjon set tittel = ").arg(schema()) +
           QStringLiteral("'%2' where verksident = %1");
  }
};
struct Kunstsamling {
  static constexpr const char* package = "OXAKunstsamling.so";
  static constexpr const char* viewerClass = "TOxavKunstsamlingVerk";
  static constexpr const char* schema = "kunstsamling";
  static constexpr int application = 30;
  static constexpr int tableID = 3001;
};
struct HistKunstSku {
  static constexpr const char* package = "OXAHISTKUNSTSKU.so";
  static constexpr const char* viewerClass = "TOxav_HistKunstSku_Verk";
  static constexpr const char* schema = "histkunstsku";
  static constexpr int application = 31;
  static constexpr int tableID = 3101;
};
using ArtWork = ArtWorkOf<Kunstsamling>;
using HistoricalArtWork = ArtWorkOf<HistKunstSku>;

struct CommonBasic {
  static constexpr const char* package = "OXASystemSakPackage.so";
  static constexpr const char* viewerClass = "TOXAV_SystemSak";
  static constexpr const char* control = "memBeskrivelse";
  static constexpr int application = kSystemApplication;
  static std::unique_ptr<db::Session> logon() { return administratorSession(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("SYSTEMSAK"), QStringLiteral("OXA_SYSTEM"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(
        QStringLiteral("insert into oxa_system.systemsak (beskrivelse) select '%1 ' || n from generate_series(0, 1) n")
            .arg(marker));
    return stored(QStringLiteral("select string_agg(saksnr::text, ',' order by saksnr) from oxa_system.systemsak "
                                 "where beskrivelse like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from oxa_system.systemsak where beskrivelse like '%1%%'").arg(marker));
  }
  static QString columnSql() {
    return QStringLiteral("select beskrivelse from oxa_system.systemsak where saksnr = %1");
  }
  static QString changeSql() {
    return QStringLiteral("update oxa_system.systemsak set beskrivelse = '%2' where saksnr = %1");
  }
};

// The text of a line edit or a memo.
QString textOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  return {};
}

const QString kLogOnAgain = QStringLiteral("Vil du logge på igjen?");
const QString kConnectionLost = QStringLiteral("Forbindelsen til databasen er brutt");
const QString kChangesLost = QStringLiteral("ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt");
const QString kShowsServer = QStringLiteral("viser nå det som er lagret i databasen");

template <class Viewer>
class ViewerLostConnectionTest : public ViewersWindowTest {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Tapt"));
    keys = Viewer::makeRows(marker);
    package = std::make_unique<LoadedViewerPackage>(QString::fromLatin1(Viewer::package));
    startUser(Viewer::logon(), Viewer::application,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                made = package->create(QString::fromLatin1(Viewer::viewerClass), user.get(), table->TABELL_ID());
                viewer = dynamic_cast<TOxaObjectViewerFrame*>(made);
              });
    // The questions this case expects are answered as the user answers them; any other fails it.
    answers.hook = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      const QString text = box ? box->text() : dialog.windowTitle();
      answers.seen << text;
      QAbstractButton* button = nullptr;
      if (box && text.contains(kLogOnAgain)) button = box->button(QMessageBox::Yes);
      else if (box && text.contains(kChangesLost)) button = box->button(QMessageBox::Ok);
      if (!button) {
        ADD_FAILURE() << "an unexpected question: " << text.toStdString();
        dialog.reject();
        return true;
      }
      button->click();
      return true;
    };
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    Viewer::dropRows(marker, keys);
  }
  QString storedValue(const QString& key) { return stored(Viewer::columnSql().arg(key)); }
  // The viewer's "Lagre", the action of Ctrl+S.
  QAction* saveAction() {
    for (QAction* action : viewer->findChildren<QAction*>())
      if (action->shortcut() == QKeySequence(QKeySequence::Save)) return action;
    ADD_FAILURE() << "no action has Ctrl+S";
    return nullptr;
  }

  QString marker;
  QStringList keys;
  DialogAnswers answers;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
};

using Viewers = ::testing::Types<PhotoCard, PhotoSheet, ArtWork, HistoricalArtWork, CommonBasic>;
class ViewerNames {
 public:
  template <class T>
  static std::string GetName(int) {
    if (std::is_same_v<T, PhotoCard>) return "PhotoCard";
    if (std::is_same_v<T, PhotoSheet>) return "PhotoSheet";
    if (std::is_same_v<T, ArtWork>) return "ArtWork";
    if (std::is_same_v<T, HistoricalArtWork>) return "HistoricalArtWork";
    return "CommonBasic";
  }
};
TYPED_TEST_SUITE(ViewerLostConnectionTest, Viewers, ViewerNames);

TYPED_TEST(ViewerLostConnectionTest, AnEditPendingWhenTheServerEndsTheSessionNeverOverwritesAnotherUsersChange) {
  TOxaMetaData_Table* table = TypeParam::table(*this->user->GetMetaData());
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = this->searchWindow(table, this->keys, QSize(1200, 1000), this->answers.seen);
  ASSERT_NE(w, nullptr);
  this->showRow(w);
  ASSERT_NE(this->viewer, nullptr) << this->answers.seen.join(u'\n').toStdString();
  auto* field = child<QWidget>(this->viewer, TypeParam::control);
  ASSERT_NE(field, nullptr);
  const QString key = this->keys.at(0);
  ASSERT_TRUE(waitUntil([&] { return textOf(field) == this->marker + QStringLiteral(" 0"); }, 10000))
      << textOf(field).toStdString();
  // The click that focused the row shows it again once the window's delay is over: the user
  // starts typing after that.
  auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
  ASSERT_NE(rowShown, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));

  // Typed, not saved: "Lagre" offers itself. The server ends the window's session; another user
  // saves the same row.
  QAction* save = this->saveAction();
  ASSERT_NE(save, nullptr);
  typeOver(field, QStringLiteral("Skrevet før bruddet"));
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  auto* services = dynamic_cast<IOxaOracleDOADBServices*>(this->viewer->GetDBServices().get());
  ASSERT_NE(services, nullptr);
  ASSERT_TRUE(terminateBackend(services->GetSession()->sessionId()));
  const QString theirs = this->marker + QStringLiteral(" endret av en annen");
  adminExec(TypeParam::changeSql().arg(key, theirs));

  // "Lagre" meets the ended session: the user is told and logs on again.
  ASSERT_TRUE(save->isEnabled()) << "the edit is still the user's";
  field->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(this->answers.seen.isEmpty()) << "the lost connection is told";
  EXPECT_TRUE(this->answers.seen.first().contains(kConnectionLost)) << this->answers.seen.first().toStdString();
  EXPECT_TRUE(this->answers.seen.first().contains(kLogOnAgain)) << this->answers.seen.first().toStdString();
  // Once logged on, the viewer names what was lost and shows what the server holds.
  ASSERT_TRUE(waitUntil([&] { return this->answers.seen.size() >= 2; }, 10000))
      << this->answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.at(1).contains(kChangesLost)) << this->answers.seen.at(1).toStdString();
  EXPECT_TRUE(this->answers.seen.at(1).contains(kShowsServer)) << this->answers.seen.at(1).toStdString();
  EXPECT_TRUE(waitUntil([&] { return textOf(field) == theirs; }, 5000)) << textOf(field).toStdString();

  // "Lagre" again, as a user would to be sure: nothing typed before the loss is written.
  field->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(this->storedValue(key), theirs);
  EXPECT_EQ(textOf(field), theirs);
  EXPECT_EQ(this->answers.seen.size(), 2) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_FALSE(services->GetSession()->inTransaction()) << "nothing is left pending";
  EXPECT_TRUE(waitUntil([&] { return !save->isEnabled(); }, 5000)) << "nothing is left to save";

  // The viewer goes on on the new logon: an edit now is saved.
  typeOver(field, this->marker + QStringLiteral(" lagret etterpå"));
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(
      waitUntil([&] { return this->storedValue(key) == this->marker + QStringLiteral(" lagret etterpå"); }, 5000))
      << this->storedValue(key).toStdString() << "\n"
      << this->answers.seen.join(u'\n').toStdString();
}

}  // namespace
