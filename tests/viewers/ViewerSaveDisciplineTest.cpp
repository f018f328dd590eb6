// What the user saved, and nothing else, is what the database holds after each way of leaving
// pending work behind in a viewer, for every viewer package alike. The pending work is a field
// typed into, a detail row changed in its grid, or rows linked by the viewer's pick of several
// (photographs dropped on its thumbnail among them); the ways of leaving it are "Neste"
// (Alt+Right) answered "Nei" or "Ja", "Slett" with work pending beside the deletion, a "Ny" the
// server refuses, a pick of several rows the server
// refuses one of (all or none, and a later "Lagre" stores none of them), and "Lagre" after the
// server ended the session and another user saved the same row (the user logs on again as asked:
// nothing pending before the loss is written, the other user's change stands and is shown). Each
// case opens the table's search window as the explorer opens it, double-clicks the row, types
// into a field or a grid's cell as the user does, gives the command by key or by its action,
// answers the questions it expects (any other question fails the case), closes the window, and
// reads the database as another session. A kind of work or a command a viewer does not offer
// does not apply to it.
#include "ViewerPackageCases.h"

#include "Fra_CommonBasicObjectViewer.h"
#include "Fra_MediaGruppeEnhet.h"
#include "Fra_MiniBilde.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_PhotoUploading.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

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
  // A dialog that asks by its title alone ("Velg relasjon").
  if (!qobject_cast<QMessageBox*>(&dialog) && !dialog.windowTitle().isEmpty()) texts << dialog.windowTitle();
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
  const QStringList captions[] = {{QStringLiteral("&Lagre"), QStringLiteral("&Ja"), QStringLiteral("&Slett")},
                                  {QStringLiteral("&Forkast"), QStringLiteral("&Nei")},
                                  {QStringLiteral("&Avbryt")},
                                  {QStringLiteral("OK"), QStringLiteral("&OK"), QStringLiteral("Ok")}};
  for (auto* button : dialog.findChildren<QAbstractButton*>())
    if (captions[int(answer)].contains(button->text())) return button;
  // A question of "&Slett" and "&Avbryt" is declined by its "&Avbryt".
  if (answer == Answer::No) return buttonFor(dialog, Answer::Cancel);
  return nullptr;
}

// What is pending when the command is given: nothing, a field typed into, a detail row changed
// in its grid, or rows linked by the viewer's pick of several.
enum class Pending { None, Field, Detail, Link };
// "Lost" is a "Lagre" (Ctrl+S, or the button of a "Lagre" without a key) after the server ended the session and another
// user saved the row.
enum class Command { Next, Delete, New, Pick, Lost };
// "Theirs": the other user's change of the row, and nothing of the user's.
enum class Stored { Original, Typed, Deleted, Theirs };

struct Case {
  const char* name;
  Pending pending;
  Command command;
  bool newFails;                                      // the server refuses the new object
  std::vector<std::pair<QString, Answer>> questions;  // in the order they come
  Stored stored;                                      // what the row holds afterwards
  // The pick that links rows (Pending::Link) or fails (Command::Pick): the viewer's own, or the
  // photographs dropped on its thumbnail.
  PickGesture gesture = PickGesture::None;
};

const QString kRefused = QStringLiteral("Testen avviser nye rader");
const QString kRefusedPick = QStringLiteral("Testen avviser en av de valgte radene");
const QString kLogOnAgain = QStringLiteral("Vil du logge på igjen?");
const QString kChangesLost = QStringLiteral("ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt");

// A grid's cell of its first row, by the field it shows: the photo viewers' data grids, and the art
// viewers' plain tables over a data set.
struct GridCell {
  QAbstractItemView* view = nullptr;
  QModelIndex index;
  QString text() const { return index.isValid() ? index.data().toString() : QString(); }
};
GridCell firstRowCell(QWidget* viewer, const char* gridName, const char* field) {
  auto* found = viewer->findChild<QWidget*>(QLatin1String(gridName));
  if (auto* grid = qobject_cast<widgets::DataGrid*>(found)) {
    const int column = grid->findColumnByField(QLatin1String(field));
    const bool row = column >= 0 && grid->viewModel()->rowCount() > 0;
    return {grid->view(), row ? grid->viewModel()->index(0, column) : QModelIndex()};
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(found)) {
    auto* model = qobject_cast<widgets::DataSetModel*>(view->model());
    const int column = model ? model->columnOfField(QLatin1String(field)) : -1;
    const bool row = column >= 0 && model->rowCount() > 0;
    return {view, row ? model->index(0, column) : QModelIndex()};
  }
  return {};
}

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
    if (Viewer::newTable)
      adminExec(QStringLiteral("create function public.%1() returns trigger language plpgsql as $$ begin "
                               "if current_setting('oxa_test.avvis_nytt', true) = '%2' then "
                               "raise exception '%3 i %', tg_table_name; end if; return new; end $$;"
                               "create trigger %1 before insert on %4 for each row execute function public.%1()")
                    .arg(refuse, marker, kRefused, QString::fromLatin1(Viewer::newTable)));
    answers.hook = [this](QDialog& dialog) {
      // The viewer's own dialog of a new object is filled in, not answered.
      if (answerNew<Viewer>(dialog, caseMarker)) return true;
      const QString text = dialogText(dialog);
      answers.seen << text;
      if (expected.empty() || !text.contains(expected.front().first)) {
        ADD_FAILURE() << "an unexpected question: " << text.toStdString();
        dialog.reject();
        return true;
      }
      // In "Velg relasjon" the user clicks the first role, on the dialog shown, before the button;
      // the window behind it is active again once it closes, as the window system has it.
      QPointer<QWidget> behind;
      if (auto* roles = dialog.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"));
          roles && roles->rowCount() > 0) {
        behind = QApplication::activeWindow();
        dialog.show();
        QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, roles->visualItemRect(roles->item(0, 0)).center());
      }
      QAbstractButton* button = buttonFor(dialog, expected.front().second);
      expected.erase(expected.begin());
      if (!button) {
        ADD_FAILURE() << "no such answer to: " << text.toStdString();
        dialog.reject();
      } else {
        button->click();
      }
      if (behind) {
        dialog.hide();
        behind->activateWindow();
      }
      return true;
    };
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    SetObjectSelectionDialog({});
    if (Viewer::newTable)
      adminExec(QStringLiteral("drop trigger if exists %1 on %2; drop function if exists public.%1()")
                    .arg(refuse, QString::fromLatin1(Viewer::newTable)));
    for (const PickGesture gesture : {Viewer::pick, thumbnailDrop<Viewer>()}) {
      if (gesture == PickGesture::None) continue;
      ddlOnBusyTable(
          QStringLiteral("drop trigger if exists %1_valg on %2").arg(refuse, QLatin1String(pickTable(gesture))));
    }
    if (Viewer::pickTable || thumbnailDrop<Viewer>() != PickGesture::None)
      adminExec(QStringLiteral("drop function if exists public.%1_valg()").arg(refuse));
    for (const auto& [caseMarker, keys] : made) {
      Viewer::dropRows(caseMarker, keys);
      Viewer::dropDetails(caseMarker);
      if (thumbnailDrop<Viewer>() != PickGesture::None) ThumbnailPhotographs::dropDetails(caseMarker);
    }
  }

  db::Session* viewerSession() {
    auto* services = dynamic_cast<IOxaOracleDOADBServices*>(viewer->GetDBServices().get());
    return services ? services->GetSession() : nullptr;
  }
  QString currentKey() {
    if (auto* basic = dynamic_cast<IOxaCommonBasicObjectViewer*>(viewer.data())) return basic->GetCurrentKey();
    if (auto* photograph = dynamic_cast<TfraMediaGruppeEnhet*>(viewer.data())) return photograph->ShownKey();
    QString key;
    if (auto* pictures = dynamic_cast<IOxaPhotoUploading_ExternalObjectViewer*>(viewer.data()))
      pictures->GetCurrentObjectID(key);
    return key;
  }
  // The viewer's own action of the name, before one of a frame inside it (the photographs' frame
  // has a "Lagre" of its own).
  QAction* ownAction(const std::function<bool(QAction*)>& wanted) {
    for (QAction* candidate : viewer->findChildren<QAction*>()) {
      QObject* frame = candidate->parent();
      while (frame && !qobject_cast<TOxaObjectViewerFrame*>(frame)) frame = frame->parent();
      if (frame == viewer.data() && wanted(candidate)) return candidate;
    }
    return nullptr;
  }
  QAction* action(const char* name) {
    QAction* found = ownAction([name](QAction* a) { return a->objectName() == QLatin1String(name); });
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The viewer's "Lagre", the action of Ctrl+S (or the one the viewer has without a key).
  QAction* saveAction() {
    const char* named = saveWithoutKey<Viewer>();
    QAction* found = ownAction([named](QAction* a) {
      return named ? a->objectName() == QLatin1String(named) : a->shortcut() == QKeySequence(QKeySequence::Save);
    });
    EXPECT_NE(found, nullptr) << "no action of the viewer has Ctrl+S";
    return found;
  }
  // "Lagre" as the user gives it, from the field.
  void save(QWidget* field) {
    QAction* action = saveAction();
    ASSERT_NE(action, nullptr);
    field->setFocus();
    giveSave(action, saveWithoutKey<Viewer>() == nullptr);
  }
  // What the viewer's own session sees, its pending work included.
  QString seenByViewer(const QString& sql) {
    db::Query q(viewerSession());
    q.setSql(sql);
    q.execute();
    return q.eof() ? QString() : q.fieldAsString(0);
  }
  // The pages holding the widget in front, by a click on each tab as the user clicks it.
  void showPageOf(QWidget* widget) {
    for (auto* tabs : viewer->findChildren<QTabWidget*>()) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->widget(i)->isAncestorOf(widget) || tabs->currentIndex() == i) continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        ASSERT_EQ(tabs->currentIndex(), i);
      }
    }
  }
  GridCell detailCell() { return firstRowCell(viewer, Viewer::detailGrid, Viewer::detailField); }
  // The detail row's cell typed over as the user does: F2 in the grid, the text typed (or the
  // list's entry of that name chosen) and the cell left.
  void changeDetail(const QString& text) {
    GridCell cell = detailCell();
    ASSERT_NE(cell.view, nullptr) << Viewer::detailGrid;
    ASSERT_NO_FATAL_FAILURE(showPageOf(cell.view));
    cell.view->setFocus();
    cell.view->setCurrentIndex(cell.index);
    QTest::keyClick(cell.view, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, cell.view) << "F2 opens the cell";
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
      QTest::keyClicks(list, text);
      QTest::keyClick(list, Qt::Key_Tab);
    } else {
      auto* line = qobject_cast<QLineEdit*>(editor);
      ASSERT_NE(line, nullptr) << "the cell takes typed text";
      line->selectAll();
      QTest::keyClicks(line, text);
      QTest::keyClick(line, Qt::Key_Return);
    }
    EXPECT_TRUE(waitUntil([&] { return detailCell().text() == text; }, 5000)) << detailCell().text().toStdString();
  }
  // The rows a pick of the gesture links: the viewer's own pick's, or the photographs of a drop on
  // its thumbnail.
  static const char* pickTable(PickGesture gesture) {
    return gesture == PickGesture::PhotographsOnThumbnail ? ThumbnailPhotographs::pickTable : Viewer::pickTable;
  }
  static const char* pickColumn(PickGesture gesture) {
    return gesture == PickGesture::PhotographsOnThumbnail ? ThumbnailPhotographs::pickColumn : Viewer::pickColumn;
  }
  static QStringList makePickRows(PickGesture gesture, const QString& marker) {
    return gesture == PickGesture::PhotographsOnThumbnail ? ThumbnailPhotographs::makePickRows(marker)
                                                          : Viewer::makePickRows(marker);
  }
  static QString pickedName(PickGesture gesture, const QString& marker, int n) {
    return gesture == PickGesture::PhotographsOnThumbnail ? ThumbnailPhotographs::pickedName(marker, n)
                                                          : Viewer::pickedName(marker, n);
  }
  // The pick of the rows, as the user gives it; the server refuses the last of them.
  void pickRows(PickGesture gesture, const QStringList& ids) {
    switch (gesture) {
      case PickGesture::PlacesChosen: {
        // The place table's selection dialog, as the program runs it, hands back the places chosen.
        SetObjectSelectionDialog([ids](IOXAObjectSelector& selector) {
          EXPECT_TRUE(selector.GetMultiSelect());
          EXPECT_EQ(selector.GetTable()->NAVN().section(u'.', -1).toUpper(), QStringLiteral("STED"));
          *selector.GetSelectedIDs() = ids;
          return true;
        });
        auto* add = child<QPushButton>(viewer, "btnLeggTilSteder");
        ASSERT_NE(add, nullptr);
        ASSERT_NO_FATAL_FAILURE(showPageOf(add));
        ASSERT_TRUE(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        break;
      }
      case PickGesture::ObjectsDropped: {
        TOxaMetaData_Table* shown = Viewer::table(*user->GetMetaData());
        TOxaMetaData_Table* objects = user->GetMetaData()->FindTableByName(QStringLiteral("GJENSTAND"),
                                                                           shown->SKJEMA());
        ASSERT_NE(objects, nullptr);
        QWidget* grid = child<widgets::DataGrid>(viewer, "grdGjenstander")->view()->viewport();
        ASSERT_NO_FATAL_FAILURE(showPageOf(grid));
        ASSERT_TRUE(dropOn(grid, *rowsDrag(objects, ids)));
        break;
      }
      case PickGesture::TypesChosen: {
        // The type table's selection dialog, as the program runs it, hands back the types chosen.
        SetObjectSelectionDialog([ids](IOXAObjectSelector& selector) {
          EXPECT_TRUE(selector.GetMultiSelect());
          EXPECT_EQ(selector.GetTable()->NAVN().section(u'.', -1).toUpper(), QStringLiteral("TYPER"));
          *selector.GetSelectedIDs() = ids;
          return true;
        });
        auto* choose = child<QAbstractButton>(viewer, "btnVelgTyper");
        ASSERT_NE(choose, nullptr);
        ASSERT_NO_FATAL_FAILURE(showPageOf(choose));
        ASSERT_TRUE(choose->isEnabled());
        QTest::mouseClick(choose, Qt::LeftButton);
        break;
      }
      case PickGesture::PhotographsOnThumbnail: {
        TOxaMetaData_Table* units = user->GetMetaData()->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"),
                                                                         QStringLiteral("OXA_FELLES"));
        ASSERT_NE(units, nullptr);
        auto* thumbnail = viewer->findChild<TfraMiniBilde*>();
        ASSERT_NE(thumbnail, nullptr);
        ASSERT_NO_FATAL_FAILURE(showPageOf(thumbnail));
        ASSERT_TRUE(dropOn(thumbnail, *rowsDrag(units, ids)));
        break;
      }
      case PickGesture::None: FAIL() << "the viewer offers no pick of several rows";
    }
  }
  // The questions of a pick that links the rows. A drop on the thumbnail asks for the role of the
  // links too, none being chosen in a viewer just opened.
  static std::vector<std::pair<QString, Answer>> linkQuestions(PickGesture gesture, int rows) {
    if (gesture == PickGesture::ObjectsDropped)
      return {{QStringLiteral("Er du sikker på at du ønsker å legge til de %1 gjenstandene?").arg(rows), Answer::Yes}};
    if (gesture == PickGesture::PhotographsOnThumbnail)
      return {{QStringLiteral("Er du sikker på at du ønsker å koble de %1 fotografiene til dette kortet?").arg(rows),
               Answer::Yes},
              {QStringLiteral("Velg relasjon"), Answer::Ok}};
    return {};
  }
  // The questions of the pick, before the server's refusal is shown.
  static std::vector<std::pair<QString, Answer>> pickQuestions(PickGesture gesture, int rows) {
    auto questions = linkQuestions(gesture, rows);
    questions.push_back({kRefusedPick, Answer::Ok});
    return questions;
  }

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    caseMarker = marker + QStringLiteral("_") + QString::number(made.size());
    const QStringList keys = Viewer::makeRows(caseMarker);
    made.emplace_back(caseMarker, keys);
    const QString original = fieldValue<Viewer>(caseMarker + QStringLiteral(" 0"));
    const QString typed = fieldValue<Viewer>(caseMarker + QStringLiteral(" skrevet"));
    const QString key = keys.at(0);
    const bool detail = c.pending == Pending::Detail;
    const QString detailBefore = detail ? QString::fromUtf8(Viewer::detailBefore) : QString();
    const QString detailTyped = detail ? QString::fromUtf8(Viewer::detailTyped) : QString();
    if (detail) Viewer::makeDetail(caseMarker, key);
    // The pick's rows, the last of which the server refuses when the pick is the command.
    QStringList picked;
    const bool linked = c.pending == Pending::Link;
    if (linked) {
      picked = makePickRows(c.gesture, caseMarker);
      ASSERT_EQ(picked.size(), 2);
    }
    if (c.command == Command::Pick) {
      picked = makePickRows(c.gesture, caseMarker);
      ASSERT_EQ(picked.size(), 2);
      adminExec(QStringLiteral("create or replace function public.%1_valg() returns trigger language plpgsql as $$ "
                               "begin if new.%2 = %3 then raise exception '%4 i %', tg_table_name; end if; "
                               "return new; end $$")
                    .arg(refuse, QLatin1String(pickColumn(c.gesture)), picked.last(), kRefusedPick));
      ddlOnBusyTable(
          QStringLiteral("drop trigger if exists %1_valg on %2").arg(refuse, QLatin1String(pickTable(c.gesture))));
      ddlOnBusyTable(QStringLiteral("create trigger %1_valg before insert on %2 for each row execute function "
                                    "public.%1_valg()")
                         .arg(refuse, QLatin1String(pickTable(c.gesture))));
    }
    const bool picks = linked || c.command == Command::Pick;
    const QString pickedCount = QStringLiteral("select count(*) from %1 where %2 in (%3)")
                                    .arg(QLatin1String(picks ? pickTable(c.gesture) : ""),
                                         QLatin1String(picks ? pickColumn(c.gesture) : ""), picked.join(u','));

    TOxaMetaData_Table* table = Viewer::table(*user->GetMetaData());
    ASSERT_NE(table, nullptr);
    TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 1000), answers.seen);
    ASSERT_NE(w, nullptr);
    if constexpr (stepsByMainWindow<Viewer>()) addMainWindowSteps(w);
    showRow(w);
    ASSERT_NE(viewer, nullptr) << answers.seen.join(u'\n').toStdString();
    auto* field = child<QWidget>(viewer, Viewer::control);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return textOf(field) == original; }, 10000)) << textOf(field).toStdString();
    // A thumbnail the viewer shows takes photographs dropped on it: the traits must say so, for its
    // cases to run.
    EXPECT_EQ(viewer->findChild<TfraMiniBilde*>() != nullptr, thumbnailDrop<Viewer>() != PickGesture::None);
    auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
    ASSERT_NE(rowShown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));
    db::Session* session = viewerSession();
    ASSERT_NE(session, nullptr);
    ASSERT_FALSE(session->inTransaction()) << "showing a row leaves nothing pending";
    if (c.newFails) session->executeRaw(QStringLiteral("set oxa_test.avvis_nytt = '%1'").arg(marker).toUtf8());

    if (detail) {
      ASSERT_TRUE(waitUntil([&] { return detailCell().text() == detailBefore; }, 5000))
          << detailCell().text().toStdString();
      ASSERT_NO_FATAL_FAILURE(changeDetail(detailTyped));
    }
    if (c.pending == Pending::Field) typeOver(field, typed);
    expected = c.questions;
    if (c.command == Command::Lost && linked) {
      // Once logged on, the user is told which links went with the connection, by their names.
      expected.push_back(
          {QStringLiteral("Disse koblingene ble ikke lagret før forbindelsen til databasen ble brutt, og "
                          "gikk tapt: %1; %2.")
               .arg(pickedName(c.gesture, caseMarker, 0), pickedName(c.gesture, caseMarker, 1)),
           Answer::Ok});
    }
    if (linked) {
      ASSERT_NO_FATAL_FAILURE(pickRows(c.gesture, picked));
      ASSERT_TRUE(waitForQueued());
      ASSERT_EQ(seenByViewer(pickedCount), QStringLiteral("2")) << answers.seen.join(u'\n').toStdString();
    }
    const QString theirs = fieldValue<Viewer>(caseMarker + QStringLiteral(" endret av en annen"));
    switch (c.command) {
      case Command::Next:
        // From where the user typed: the field, or the grid.
        if (!detail) field->setFocus();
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
      case Command::Pick:
        // The user leaves the field for the pick, a line by Tab (a memo takes a Tab as text: the
        // pick's own click or drop leaves it); the work beside it is there to save before it.
        if (c.pending == Pending::Field && qobject_cast<QLineEdit*>(field)) QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return saveAction()->isEnabled(); }, 5000));
        ASSERT_NO_FATAL_FAILURE(pickRows(c.gesture, picked));
        break;
      case Command::Lost:
        // The server ends the window's session, another user saves the same row, and the user, who
        // knows nothing of either, presses Ctrl+S and logs on again as asked. A viewer may hear of
        // its pending work from the session a moment after the edit (the translation viewer
        // does), before the user's next key: "Lagre" is on by then.
        ASSERT_TRUE(waitUntil([&] { return saveAction()->isEnabled(); }, 5000));
        ASSERT_TRUE(terminateBackend(session->sessionId()));
        adminExec(Viewer::changeSql().arg(key, theirs));
        ASSERT_NO_FATAL_FAILURE(save(field));
        EXPECT_TRUE(waitUntil([&] { return expected.empty(); }, 10000)) << answers.seen.join(u'\n').toStdString();
        session = viewerSession();
        ASSERT_NE(session, nullptr);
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

    // What the row and its detail hold once the command is done, as long as the object is there.
    const QString fieldAfter = c.stored == Stored::Theirs                                 ? theirs
                               : c.pending == Pending::Field && c.stored == Stored::Typed ? typed
                                                                                          : original;
    const QString detailAfter = c.stored == Stored::Typed ? detailTyped : detailBefore;
    const QString linksAfter = linked && c.stored == Stored::Typed ? QStringLiteral("2") : QStringLiteral("0");
    if (c.command == Command::Lost) {
      // The viewer shows the server's row, and the second "Lagre" of a careful user writes nothing
      // of what was pending before the loss.
      EXPECT_TRUE(waitUntil([&] { return textOf(field) == theirs; }, 5000)) << textOf(field).toStdString();
      if (detail) {
        EXPECT_EQ(detailCell().text(), detailBefore);
      }
      if (linked) {
        EXPECT_EQ(seenByViewer(pickedCount), QStringLiteral("0"));
      }
      ASSERT_NO_FATAL_FAILURE(save(field));
      ASSERT_TRUE(waitForQueued());
    }
    if (linked) {
      EXPECT_EQ(seenByViewer(pickedCount), linksAfter);
    }
    if (c.command == Command::Pick) {
      // Nothing of the pick is left, not even pending in the viewer's transaction; the edit beside
      // it still is, and "Lagre" stores it without any of the pick.
      EXPECT_EQ(seenByViewer(pickedCount), QStringLiteral("0"));
      EXPECT_EQ(textOf(field), fieldAfter);
      if (detail) {
        EXPECT_EQ(detailCell().text(), detailAfter);
      }
      EXPECT_TRUE(answers.seen.join(u'\n').contains(kRefusedPick)) << "the refusal is shown with its text";
      QAction* save = saveAction();
      ASSERT_NE(save, nullptr);
      ASSERT_TRUE(save->isEnabled()) << "the viewer stays usable";
      save->trigger();
      ASSERT_TRUE(waitForQueued());
      EXPECT_EQ(seenByViewer(pickedCount), QStringLiteral("0"));
    }
    // Nothing is left pending that the user did not leave pending.
    EXPECT_FALSE(session->inTransaction()) << answers.seen.join(u'\n').toStdString();
    if (c.command == Command::New) {
      // A failed "Ny" shows the object left, as the server holds it, with its key.
      EXPECT_EQ(currentKey(), key);
      EXPECT_EQ(textOf(field), fieldAfter);
    }
    if (c.command == Command::Next && c.stored == Stored::Original) {
      // Back to the row: what the user declined is not there, and nothing is asked.
      field->setFocus();
      pressKey(Qt::Key_Left, Qt::AltModifier);
      EXPECT_TRUE(waitUntil(
          [&] {
            return currentKey() == key && textOf(field) == original && (!detail || detailCell().text() == detailBefore);
          },
          5000))
          << textOf(field).toStdString() << " " << (detail ? detailCell().text().toStdString() : std::string());
    }
    if (c.command == Command::Delete && c.stored != Stored::Deleted) {
      EXPECT_EQ(textOf(field), fieldAfter);
      if (detail) {
        EXPECT_EQ(detailCell().text(), detailAfter);
      }
    }

    // Closing the window asks nothing more and commits nothing more.
    w->close();
    ASSERT_TRUE(waitForQueued());
    const QString now = stored(Viewer::columnSql().arg(key));
    EXPECT_EQ(now, c.stored == Stored::Deleted ? QString() : fieldAfter);
    // The detail table holds the row as saved, and none of a deleted object's.
    if (detail) {
      EXPECT_EQ(stored(Viewer::detailSql().arg(key)), c.stored == Stored::Deleted ? QString() : detailAfter);
    }
    if (c.command == Command::Pick) {
      EXPECT_EQ(stored(pickedCount), QStringLiteral("0"));
    }
    if (linked) {
      EXPECT_EQ(stored(pickedCount), c.stored == Stored::Deleted ? QStringLiteral("0") : linksAfter);
    }
    // The other row is as it was.
    EXPECT_EQ(stored(Viewer::columnSql().arg(keys.at(1))), fieldValue<Viewer>(caseMarker + QStringLiteral(" 1")));
    for (TfrmObjektRedigering* open : TfrmObjektRedigering::OpenWindows()) delete open;
  }

  QString marker;
  // The marker of the case running, of its rows.
  QString caseMarker;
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
  // The common basic viewer, the art history's persons, the odontological viewer and the
  // translation viewer offer "Ny" only with nothing pending, and their "Slett" is an edit that
  // waits for "Lagre", as the photographs' viewer's is; the object cards have no "Slett", and the
  // photographs' viewer no "Ny" of its own. A case of the case logs, a person, an object card and a
  // photograph have no detail rows and take no pick. The photo card's persons, the photo sheet's
  // values, the art works' materials, the odontological objects' production events and the
  // strings' translations are their detail rows; the photo
  // card's places, the photo sheet's objects and the odontological types are picked several at a
  // time, which links them, the art works' persons one at a time. Photographs dropped on the
  // thumbnail are linked several at a time as well, in every viewer that shows one (the photo
  // card, the photo sheet, the works, the object cards and the odontological viewer). The other
  // cases hold for every viewer.
  const bool deletes = TypeParam::deleteAction != nullptr;
  const bool newWithEdit = deletes;
  // The object cards' "Ny" writes nothing before "Lagre": the server has nothing to refuse at it.
  const bool refusableNew = TypeParam::newTable != nullptr;
  const bool details = TypeParam::detailGrid != nullptr;
  std::vector<Case> cases = {
      {"Neste, Nei", Pending::Field, Command::Next, false, {{save, Answer::No}}, Stored::Original},
      {"Neste, Ja", Pending::Field, Command::Next, false, {{save, Answer::Yes}}, Stored::Typed},
  };
  if (refusableNew)
    cases.push_back({"Ny som feiler, ingenting ventet",
                     Pending::None,
                     Command::New,
                     true,
                     {{kRefused, Answer::Ok}},
                     Stored::Original});
  if (refusableNew && newWithEdit) {
    cases.push_back({"Ny som feiler, Nei",
                     Pending::Field,
                     Command::New,
                     true,
                     {{save, Answer::No}, {kRefused, Answer::Ok}},
                     Stored::Original});
    cases.push_back({"Ny som feiler, Ja",
                     Pending::Field,
                     Command::New,
                     true,
                     {{save, Answer::Yes}, {kRefused, Answer::Ok}},
                     Stored::Typed});
  }
  if (deletes) {
    cases.push_back({"Slett, Nei, Nei",
                     Pending::Field,
                     Command::Delete,
                     false,
                     {{save, Answer::No}, {del, Answer::No}},
                     Stored::Original});
    cases.push_back({"Slett, Ja, Nei",
                     Pending::Field,
                     Command::Delete,
                     false,
                     {{save, Answer::Yes}, {del, Answer::No}},
                     Stored::Typed});
    cases.push_back({"Slett, Nei, Ja",
                     Pending::Field,
                     Command::Delete,
                     false,
                     {{save, Answer::No}, {del, Answer::Yes}},
                     Stored::Deleted});
    cases.push_back(
        {"Slett uten noe ventende", Pending::None, Command::Delete, false, {{del, Answer::Yes}}, Stored::Deleted});
  }
  if (details) {
    cases.push_back({"Rad, Neste, Nei", Pending::Detail, Command::Next, false, {{save, Answer::No}}, Stored::Original});
    cases.push_back({"Rad, Neste, Ja", Pending::Detail, Command::Next, false, {{save, Answer::Yes}}, Stored::Typed});
  }
  if (details && deletes) {
    cases.push_back({"Rad, Slett, Nei, Nei",
                     Pending::Detail,
                     Command::Delete,
                     false,
                     {{save, Answer::No}, {del, Answer::No}},
                     Stored::Original});
    cases.push_back({"Rad, Slett, Nei, Ja",
                     Pending::Detail,
                     Command::Delete,
                     false,
                     {{save, Answer::No}, {del, Answer::Yes}},
                     Stored::Deleted});
  }
  // The viewer's own pick, and the photographs dropped on its thumbnail, each with its names.
  struct PickCases {
    PickGesture gesture;
    const char* failed;
    const char* failedByRow;
    const char* next;
    const char* nextSaved;
    const char* lostConnection;
  };
  const PickCases pickCases[] = {
      {TypeParam::pick, "Valg som feiler, så Lagre", "Valg som feiler ved endret rad, så Lagre", "Lenke, Neste, Nei",
       "Lenke, Neste, Ja", "Lenke, tapt forbindelse, Lagre"},
      {thumbnailDrop<TypeParam>(), "Foto på minibildet som feiler, så Lagre",
       "Foto på minibildet som feiler ved endret rad, så Lagre", "Foto på minibildet, Neste, Nei",
       "Foto på minibildet, Neste, Ja", "Foto på minibildet, tapt forbindelse, Lagre"},
  };
  for (const PickCases& pick : pickCases) {
    if (pick.gesture == PickGesture::None) continue;
    using Questions = std::vector<std::pair<QString, Answer>>;
    const Questions questions = TestFixture::pickQuestions(pick.gesture, 2);
    cases.push_back({pick.failed, Pending::Field, Command::Pick, false, questions, Stored::Typed, pick.gesture});
    if (details)
      cases.push_back(
          {pick.failedByRow, Pending::Detail, Command::Pick, false, questions, Stored::Typed, pick.gesture});
    Questions no = TestFixture::linkQuestions(pick.gesture, 2);
    no.push_back({save, Answer::No});
    Questions yes = TestFixture::linkQuestions(pick.gesture, 2);
    yes.push_back({save, Answer::Yes});
    cases.push_back({pick.next, Pending::Link, Command::Next, false, no, Stored::Original, pick.gesture});
    cases.push_back({pick.nextSaved, Pending::Link, Command::Next, false, yes, Stored::Typed, pick.gesture});
    // The links are no rows of the viewer's data sets: the viewer names them after the logon (the
    // case adds the words, which name the rows picked).
    Questions lost = TestFixture::linkQuestions(pick.gesture, 2);
    lost.push_back({kLogOnAgain, Answer::Yes});
    cases.push_back({pick.lostConnection, Pending::Link, Command::Lost, false, lost, Stored::Theirs, pick.gesture});
  }
  if (details && TypeParam::detailPostedAsTyped) {
    cases.push_back({"Rad, tapt forbindelse, Lagre",
                     Pending::Detail,
                     Command::Lost,
                     false,
                     {{kLogOnAgain, Answer::Yes}, {kChangesLost, Answer::Ok}},
                     Stored::Theirs});
  }
  for (const Case& c : cases) {
    this->run(c);
    if (this->HasFatalFailure()) return;
  }
}

}  // namespace
