// What the user saved, and nothing else, is what the database holds after each way of leaving
// pending work behind in a viewer, for every viewer package alike: "Neste" (Alt+Right) answered
// "Nei" or "Ja", "Slett" with work pending beside the deletion, and a "Ny" the server refuses.
// Each case opens the table's search window as the explorer opens it, double-clicks the row,
// types into a field as the user does, gives the command by key or by its action, answers the
// questions it expects (any other question fails the case), closes the window, and reads the
// database as another session.
#include "ViewerPackageCases.h"

#include "Fra_CommonBasicObjectViewer.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"
#include "OXA_PhotoUploading.h"
#include "db/Session.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

using namespace oxa;
using namespace oxa::test;
using namespace oxa::test::viewer_packages;

namespace {

// How the user answers a question: by the box's own buttons.
enum class Answer { Yes, No, Cancel, Ok };

// The text of a question or message, whatever dialog shows it.
QString dialogText(QDialog& dialog) {
  QStringList texts;
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts << box->text() << box->informativeText();
  for (auto* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  return texts.join(QLatin1Char('|'));
}

QAbstractButton* buttonFor(QDialog& dialog, Answer answer) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    const QMessageBox::StandardButton standard[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel,
                                                    QMessageBox::Ok};
    if (QAbstractButton* b = box->button(standard[int(answer)])) return b;
    if (answer == Answer::Ok && !box->buttons().isEmpty()) return box->buttons().first();
  }
  // The program's own button dialogs: the captions the question offers.
  const QStringList captions[] = {{QStringLiteral("&Lagre"), QStringLiteral("&Ja")},
                                  {QStringLiteral("&Forkast"), QStringLiteral("&Nei")},
                                  {QStringLiteral("&Avbryt")},
                                  {QStringLiteral("OK"), QStringLiteral("&OK"), QStringLiteral("Ok")}};
  for (auto* button : dialog.findChildren<QAbstractButton*>())
    if (captions[int(answer)].contains(button->text())) return button;
  return nullptr;
}

enum class Command { Next, Delete, New };
enum class Stored { Original, Typed, Deleted };

struct Case {
  const char* name;
  bool typed;  // a field edit is pending when the command is given
  Command command;
  bool newFails;                                      // the server refuses the new object
  std::vector<std::pair<QString, Answer>> questions;  // in the order they come
  Stored stored;                                      // what the row holds afterwards
};

const QString kRefused = QStringLiteral("Testen avviser nye rader");

template <class Viewer>
class ViewerSaveDisciplineTest : public ViewersWindowTest {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Lagre"));
    package = std::make_unique<LoadedViewerPackage>(QString::fromLatin1(Viewer::package));
    startUser(Viewer::logon(), Viewer::application,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                made = package->create(QString::fromLatin1(Viewer::viewerClass), user.get(), table->TABELL_ID());
                viewer = dynamic_cast<TOxaObjectViewerFrame*>(made);
              });
    // A new object is refused by the server in the viewer's session alone, while the case asks
    // for it (a setting of that session), never in another.
    refuse = marker.toLower() + QStringLiteral("_avvis");
    adminExec(QStringLiteral("create function public.%1() returns trigger language plpgsql as $$ begin "
                             "if current_setting('oxa_test.avvis_nytt', true) = '%2' then "
                             "raise exception '%3 i %', tg_table_name; end if; return new; end $$;"
                             "create trigger %1 before insert on %4 for each row execute function public.%1()")
                  .arg(refuse, marker, kRefused, QString::fromLatin1(Viewer::newTable)));
    answers.hook = [this](QDialog& dialog) {
      const QString text = dialogText(dialog);
      answers.seen << text;
      if (expected.empty() || !text.contains(expected.front().first)) {
        ADD_FAILURE() << "an unexpected question: " << text.toStdString();
        dialog.reject();
        return true;
      }
      QAbstractButton* button = buttonFor(dialog, expected.front().second);
      expected.erase(expected.begin());
      if (!button) {
        ADD_FAILURE() << "no such answer to: " << text.toStdString();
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
    adminExec(QStringLiteral("drop trigger if exists %1 on %2; drop function if exists public.%1()")
                  .arg(refuse, QString::fromLatin1(Viewer::newTable)));
    for (const auto& [caseMarker, keys] : made) Viewer::dropRows(caseMarker, keys);
  }

  db::Session* viewerSession() {
    auto* services = dynamic_cast<IOxaOracleDOADBServices*>(viewer->GetDBServices().get());
    return services ? services->GetSession() : nullptr;
  }
  QString currentKey() {
    if (auto* basic = dynamic_cast<IOxaCommonBasicObjectViewer*>(viewer.data())) return basic->GetCurrentKey();
    QString key;
    if (auto* pictures = dynamic_cast<IOxaPhotoUploading_ExternalObjectViewer*>(viewer.data()))
      pictures->GetCurrentObjectID(key);
    return key;
  }
  QAction* action(const char* name) {
    auto* found = viewer->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    const QString caseMarker = marker + QStringLiteral("_") + QString::number(made.size());
    const QStringList keys = Viewer::makeRows(caseMarker);
    made.emplace_back(caseMarker, keys);
    const QString original = caseMarker + QStringLiteral(" 0");
    const QString typed = caseMarker + QStringLiteral(" skrevet");
    const QString key = keys.at(0);

    TOxaMetaData_Table* table = Viewer::table(*user->GetMetaData());
    ASSERT_NE(table, nullptr);
    TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 1000), answers.seen);
    ASSERT_NE(w, nullptr);
    showRow(w);
    ASSERT_NE(viewer, nullptr) << answers.seen.join(u'\n').toStdString();
    auto* field = child<QWidget>(viewer, Viewer::control);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return textOf(field) == original; }, 10000)) << textOf(field).toStdString();
    auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
    ASSERT_NE(rowShown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));
    db::Session* session = viewerSession();
    ASSERT_NE(session, nullptr);
    ASSERT_FALSE(session->inTransaction()) << "showing a row leaves nothing pending";
    if (c.newFails) session->executeRaw(QStringLiteral("set oxa_test.avvis_nytt = '%1'").arg(marker).toUtf8());

    if (c.typed) typeOver(field, typed);
    expected = c.questions;
    switch (c.command) {
      case Command::Next:
        field->setFocus();
        pressKey(Qt::Key_Right, Qt::AltModifier);
        break;
      case Command::Delete:
        ASSERT_TRUE(action(Viewer::deleteAction)->isEnabled());
        action(Viewer::deleteAction)->trigger();
        break;
      case Command::New:
        ASSERT_TRUE(action(Viewer::newAction)->isEnabled());
        action(Viewer::newAction)->trigger();
        break;
    }
    ASSERT_TRUE(waitForQueued());
    // The window shows the next row a moment after the key, once the row has moved.
    if (c.command == Command::Next) {
      EXPECT_TRUE(waitUntil([&] { return currentKey() == keys.at(1); }, 5000))
          << currentKey().toStdString() << "\n"
          << answers.seen.join(u'\n').toStdString();
    }
    EXPECT_TRUE(expected.empty()) << "a question that did not come: "
                                  << (expected.empty() ? std::string() : expected.front().first.toStdString())
                                  << "\nseen: " << answers.seen.join(u'\n').toStdString();
    if (c.newFails) session->executeRaw(QByteArrayLiteral("reset oxa_test.avvis_nytt"));

    // Nothing is left pending that the user did not leave pending.
    EXPECT_FALSE(session->inTransaction()) << answers.seen.join(u'\n').toStdString();
    if (c.command == Command::New) {
      // A failed "Ny" shows the object left, as the server holds it, with its key.
      EXPECT_EQ(currentKey(), key);
      EXPECT_EQ(textOf(field), c.stored == Stored::Typed ? typed : original);
    }
    if (c.command == Command::Next && c.stored == Stored::Original) {
      // Back to the row: what the user declined is not there, and nothing is asked.
      field->setFocus();
      pressKey(Qt::Key_Left, Qt::AltModifier);
      EXPECT_TRUE(waitUntil([&] { return currentKey() == key && textOf(field) == original; }, 5000))
          << textOf(field).toStdString();
    }
    if (c.command == Command::Delete && c.stored != Stored::Deleted) {
      EXPECT_EQ(textOf(field), c.stored == Stored::Typed ? typed : original);
    }

    // Closing the window asks nothing more and commits nothing more.
    w->close();
    ASSERT_TRUE(waitForQueued());
    const QString now = stored(Viewer::columnSql().arg(key));
    switch (c.stored) {
      case Stored::Original: EXPECT_EQ(now, original); break;
      case Stored::Typed: EXPECT_EQ(now, typed); break;
      case Stored::Deleted: EXPECT_EQ(now, QString()); break;
    }
    // The other row is as it was.
    EXPECT_EQ(stored(Viewer::columnSql().arg(keys.at(1))), caseMarker + QStringLiteral(" 1"));
    for (TfrmObjektRedigering* open : TfrmObjektRedigering::OpenWindows()) delete open;
  }

  QString marker;
  QString refuse;
  std::vector<std::pair<QString, QStringList>> made;
  std::vector<std::pair<QString, Answer>> expected;
  DialogAnswers answers;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
};

TYPED_TEST_SUITE(ViewerSaveDisciplineTest, AllViewers, ViewerNames);

TYPED_TEST(ViewerSaveDisciplineTest, TheDatabaseHoldsWhatTheUserSavedAndNothingElse) {
  const QString save = QString::fromUtf8(TypeParam::saveQuestion);
  const QString del = TypeParam::deleteQuestion ? QString::fromUtf8(TypeParam::deleteQuestion) : QString();
  // The common basic viewer offers "Ny" only with nothing pending, and its "Slett" is an edit
  // that waits for "Lagre"; the other cases hold for every viewer.
  const bool deletes = TypeParam::deleteAction != nullptr;
  const bool newWithEdit = deletes;
  std::vector<Case> cases = {
      {"Neste, Nei", true, Command::Next, false, {{save, Answer::No}}, Stored::Original},
      {"Neste, Ja", true, Command::Next, false, {{save, Answer::Yes}}, Stored::Typed},
      {"Ny som feiler, ingenting ventet", false, Command::New, true, {{kRefused, Answer::Ok}}, Stored::Original},
  };
  if (newWithEdit) {
    cases.push_back({"Ny som feiler, Nei",
                     true,
                     Command::New,
                     true,
                     {{save, Answer::No}, {kRefused, Answer::Ok}},
                     Stored::Original});
    cases.push_back(
        {"Ny som feiler, Ja", true, Command::New, true, {{save, Answer::Yes}, {kRefused, Answer::Ok}}, Stored::Typed});
  }
  if (deletes) {
    cases.push_back(
        {"Slett, Nei, Nei", true, Command::Delete, false, {{save, Answer::No}, {del, Answer::No}}, Stored::Original});
    cases.push_back(
        {"Slett, Ja, Nei", true, Command::Delete, false, {{save, Answer::Yes}, {del, Answer::No}}, Stored::Typed});
    cases.push_back(
        {"Slett, Nei, Ja", true, Command::Delete, false, {{save, Answer::No}, {del, Answer::Yes}}, Stored::Deleted});
    cases.push_back({"Slett uten noe ventende", false, Command::Delete, false, {{del, Answer::Yes}}, Stored::Deleted});
  }
  for (const Case& c : cases) {
    this->run(c);
    if (this->HasFatalFailure()) return;
  }
}

}  // namespace
