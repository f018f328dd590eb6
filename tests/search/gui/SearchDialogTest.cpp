// The search-and-pick dialog on places of the test database: the owner's statement with bound
// search text, searching and picking from the keyboard, automatic return on a single hit, the
// previous result shown again, custom buttons, and reading several picked rows.
#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_SearchDialog.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Turns a thrown std::exception into its text and gives an empty string when the call returns
// normally. A check with contains therefore fails if nothing was thrown, and isEmpty tells whether
// the call went through. An exception of another type passes on to the caller.
QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Each test works on rows of its own: county is a fresh name that stands in every row it inserts,
// in the search's condition and in the final delete. queries counts how often the dialog asked its
// owner for a statement, shown how often a window came up, and both add up over all calls of
// Execute within one test.
class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test in the same process, so the initialisation is done only while
    // there is no instance yet.
    if (!TL1WaitCursor::Instance()) InitL1basis();
    county = uniqueName(QStringLiteral("fylke"));
    // The rows are chosen for their number of hits: "berg" and "b" find two, "voss" and "o'n" one
    // each. The doubled apostrophe is SQL's spelling of O'Neil.
    adminExec(QStringLiteral("insert into foto.sted (stadnamn, fylke) values ('Bergen', '%1'), ('Bergsdalen', '%1'),"
                             "('Voss', '%1'), ('O''Neil', '%1')")
                  .arg(county));
    session = newSession();
    // A window nobody expects must not wait for a person who is not there.
    SetDialogResponder([this](QDialog&) { ++shown; });
    dialog = std::make_unique<TOxaSearchDialog>();
    dialog->SetSession(session.get());
    dialog->SetCaption(QStringLiteral("Finn stad"));
    dialog->OnQueryRequest = [this](QString& text, QString& sql, QVariantMap& binds) {
      ++queries;
      // text is a reference, so the trimmed value goes back to the dialog as well as into the
      // statement.
      text = text.trimmed();
      // Both sides are put in upper case and the percent sign is added last, so the match is on
      // the beginning of the name: "berg" becomes BERG% and finds Bergen and Bergsdalen. The order
      // matters to the tests, since those that pick without moving expect Bergen as the first row.
      sql = QStringLiteral("select sted_id, stadnamn, fylke from foto.sted where upper(stadnamn) like upper(:tekst) "
                           "|| '%' and fylke = :fylke order by stadnamn");
      binds[QStringLiteral("tekst")] = text;
      binds[QStringLiteral("fylke")] = county;
    };
  }
  void TearDown() override {
    // The responder holds a pointer to this fixture and must be gone before the fixture is. The
    // dialog goes before the session, because it was given only a plain pointer to it.
    SetDialogResponder({});
    dialog.reset();
    session.reset();
    adminExec(QStringLiteral("delete from foto.sted where fylke = '%1'").arg(county));
  }
  // The window answers as a person would: it is shown, active, and act does the rest.
  void respond(const std::function<void(QDialog&)>& act) {
    // act is copied into the responder, which runs later, inside Execute. What act itself captures
    // by reference must still be alive then, so call Execute in the same scope as respond.
    SetDialogResponder([this, act](QDialog& window) {
      ++shown;
      window.show();
      window.activateWindow();
      // Keyboard focus needs an active window. If it does not become active, the assertion leaves
      // only this lambda: act is skipped, and the test goes on after Execute with a failure
      // recorded.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      act(window);
      // An act that leaves the window open, as after a search without a pick, ends here as a
      // cancel, so Execute returns false instead of waiting.
      if (window.isVisible()) window.done(mrCancel);
    });
  }
  // Looks the id up by the exact name through a session of its own, so the expected value does not
  // come from the dialog or the session under test.
  int idOf(const QString& name) {
    auto s = newSession();
    db::DataSet ds(s.get());
    ds.setSql(QStringLiteral("select sted_id from foto.sted where stadnamn = :n and fylke = :f"));
    ds.setVariable(QStringLiteral("n"), name);
    ds.setVariable(QStringLiteral("f"), county);
    ds.open();
    return int(ds.fieldByName(QStringLiteral("STED_ID")).asInteger());
  }
  QString county;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOxaSearchDialog> dialog;
  int queries = 0;
  int shown = 0;
};

// The same key does two things here: the first Enter searches and moves the focus to the grid, the
// second picks the current row. One query in all shows that the second Enter did not search again.
TEST_F(SearchDialogTest, TheUserSearchesWithEnterAndPicksTheSecondRowWithEnter) {
  QString caption;
  respond([&](QDialog&) {
    QTest::keyClicks(dialog->SearchField(), QStringLiteral("  berg"));
    EXPECT_EQ(dialog->PickButton()->text(), QStringLiteral("&Søk"));
    QTest::keyClick(dialog->SearchField(), Qt::Key_Return);
    EXPECT_EQ(dialog->SearchField()->text(), QStringLiteral("berg"));  // as the owner left it
    EXPECT_TRUE(dialog->Grid()->view()->hasFocus());
    // The caption is read while the window is open, after the search has changed it from the one
    // checked above, and compared once Execute has returned.
    caption = dialog->PickButton()->text();
    QTest::keyClick(dialog->Grid()->view(), Qt::Key_Down);
    dialog->Window()->grab().save(artifactDir() + QStringLiteral("/search-pick-dialog.png"));
    QTest::keyClick(dialog->Grid()->view(), Qt::Key_Return);
  });
  ASSERT_TRUE(dialog->Execute());
  EXPECT_EQ(caption, QStringLiteral("&Velge"));
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(dialog->GetSelectedCount(), 1);
  EXPECT_EQ(dialog->GetKeyValue(QStringLiteral("STADNAMN")).toString(), QStringLiteral("Bergsdalen"));
}

TEST_F(SearchDialogTest, WithDebugEachSearchIsTracedWithItsValues) {
  ProgramTraced traced;
  respond([&](QDialog&) {
    QTest::keyClicks(dialog->SearchField(), QStringLiteral("voss"));
    QTest::keyClick(dialog->SearchField(), Qt::Key_Return);
    EXPECT_EQ(dialog->Result()->recordCount(), 1);
    // The switch turned on between two searches: only the second is traced.
    dialog->Debug = true;
    // The first search moved the focus to the grid. Selecting all makes the typed text replace
    // "voss" instead of being added to it.
    dialog->SearchField()->setFocus();
    dialog->SearchField()->selectAll();
    QTest::keyClicks(dialog->SearchField(), QStringLiteral("berg"));
    QTest::keyClick(dialog->SearchField(), Qt::Key_Return);
    EXPECT_EQ(dialog->Result()->recordCount(), 2) << "the search runs as without the switch";
  });
  // Nothing was picked, so respond cancelled the window.
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(queries, 2);
  // The values come in the order of their names, the search text last.
  ASSERT_TRUE(waitUntil([&] { return traced.program.calls().contains(QStringLiteral("Print:  :tekst = berg")); }))
      << traced.program.calls().join(u'|').toStdString();
  // The search text is the last line traced, so once it has arrived the statement and the county
  // before it are in the list too.
  const QStringList calls = traced.program.calls();
  // The class name stands in the statement's line and not in the lines of the values, so one match
  // means one traced search.
  EXPECT_EQ(calls.filter(QStringLiteral("TOxaSearchDialog")).size(), 1) << "only the search with the switch on";
  EXPECT_TRUE(calls.contains(QStringLiteral("Print:TOxaSearchDialog.RunQuery: select sted_id, stadnamn, fylke from "
                                            "foto.sted where upper(stadnamn) like upper(:tekst) || '%' and fylke = "
                                            ":fylke order by stadnamn")))
      << calls.join(u'|').toStdString();
  EXPECT_TRUE(calls.contains(QStringLiteral("Print:  :tekst = berg"))) << calls.join(u'|').toStdString();
  EXPECT_TRUE(calls.contains(QStringLiteral("Print:  :fylke = ") + county)) << calls.join(u'|').toStdString();
}

// The apostrophe would end a literal if the text were pasted into the statement. Bound, it gives
// the pattern O'N%, which has one hit, and the automatic return picks it.
TEST_F(SearchDialogTest, TypedQuotesAreSearchedForAsText) {
  dialog->AutoSearch = true;
  dialog->SetAutoReturn(true);
  dialog->SetSearchText(QStringLiteral("o'n"));
  ASSERT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->GetKeyValue(QStringLiteral("STADNAMN")).toString(), QStringLiteral("O'Neil"));
}

// A backslash the user types is searched for as it stands, while the user's `%` and `_` stay
// wildcards: typed into the field and searched with Enter, as the user does.
TEST_F(SearchDialogTest, ABackslashIsSearchedForAsTypedAndTheWildcardsStay) {
  struct Case {
    const char* typed;
    QStringList found;
  };
  const Case cases[] = {
      {"berg\\v", {QStringLiteral("Berg\\Vest")}},
      {"berg\\", {QStringLiteral("Berg\\Vest")}},
      {"berg_d", {QStringLiteral("Berg_dal"), QStringLiteral("Bergsdalen")}},
      {"b%en", {QStringLiteral("Bergen"), QStringLiteral("Bergsdalen")}},
      {"\\", {}},
  };
  // The backslash is escaped twice, once for C++ and once for the E'' literal: four in the source
  // become two in the SQL and one in the stored name. The rows carry the county, so TearDown
  // removes them too.
  adminExec(QStringLiteral("insert into foto.sted (stadnamn, fylke) values (E'Berg\\\\Vest', '%1'), ('Berg_dal', '%1')")
                .arg(county));
  // Kept outside the loop because each pass replaces the dialog, and its handler goes with it.
  const TOxaQueryRequest request = dialog->OnQueryRequest;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A dialog as it first opens, each time.
    dialog = std::make_unique<TOxaSearchDialog>();
    dialog->SetSession(session.get());
    dialog->OnQueryRequest = request;
    QStringList found;
    respond([&](QDialog&) {
      dialog->SearchField()->clear();
      QTest::keyClicks(dialog->SearchField(), QString::fromUtf8(c.typed));
      QTest::keyClick(dialog->SearchField(), Qt::Key_Return);
      widgets::DataGrid* grid = dialog->Grid();
      const int column = grid->findColumnByField(QStringLiteral("STADNAMN"));
      // The names are read in the order the grid shows them, so the expected lists must follow the
      // statement's order as well.
      for (int record : grid->recordsInViewOrder(false)) found << grid->cellText(column, record);
    });
    dialog->Execute();
    EXPECT_EQ(found, c.found);
    // The handler gets the text by reference and may change the field through it, so this also
    // shows that any treatment of the backslash stays out of the field.
    EXPECT_EQ(dialog->SearchField()->text(), QString::fromUtf8(c.typed)) << "the field keeps what was typed";
  }
}

// The edge cases of picking, one row per case: what is set before Execute, what the user does in
// the window, and what the owner then reads.
struct PickCase {
  // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
  // underscores, and must be unique among the cases.
  const char* name;
  const char* searchText;
  bool autoReturn;
  // The user's part in the window; null when the window must not show.
  std::function<void(SearchDialogTest&, TOxaSearchDialog&)> act;
  // What Execute must return. When false, key is not read.
  bool picked;
  const char* key;  // STADNAMN of the first picked row
  int windowsShown;
};

class SearchDialogPicks : public SearchDialogTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(SearchDialogPicks, AnswersAsTheUserChose) {
  const PickCase& c = GetParam();
  dialog->AutoSearch = true;
  dialog->SetAutoReturn(c.autoReturn);
  dialog->SetSearchText(QString::fromUtf8(c.searchText));
  // Without an act the responder only counts, so a window that comes up unexpectedly shows as 1
  // against the expected 0.
  if (c.act) respond([&](QDialog&) { c.act(*this, *dialog); });
  else SetDialogResponder([this](QDialog&) { ++shown; });
  EXPECT_EQ(dialog->Execute(), c.picked);
  EXPECT_EQ(shown, c.windowsShown);
  if (c.picked) {
    EXPECT_EQ(dialog->GetKeyValue(QStringLiteral("STADNAMN")).toString(), QString::fromUtf8(c.key));
  } else {
    // With nothing picked there is no first row, so reading a key value throws the index error
    // instead of giving an empty value.
    EXPECT_EQ(dialog->GetSelectedCount(), 0);
    EXPECT_TRUE(
        errorOf([&] { dialog->GetKeyValue(QStringLiteral("STADNAMN")); }).contains(QStringLiteral("Ugyldig indeks")));
  }
}

// The click handler belongs to the dialog and not to the button, so a second call with an answer
// replaces the first one's handler. Without an answer no handler is set, and the button's
// ModalResult alone decides what the click does.
TOxaSearchDialogCustomButton* addButton(TOxaSearchDialog& d, const char* caption, int modalResult,
                                        std::optional<TOxaSearchDialogAction> answer) {
  TOxaSearchDialogCustomButton* button = d.AddCustomButton();
  button->SetCaption(QString::fromUtf8(caption));
  button->ModalResult = modalResult;
  if (answer)
    d.OnCustomButtonClick = [answer](TOxaSearchDialog*, TOxaSearchDialogCustomButton*, TOxaSearchDialogAction& a) {
      a = *answer;
    };
  return button;
}

INSTANTIATE_TEST_SUITE_P(
    Picking, SearchDialogPicks,
    ::testing::Values(
        PickCase{"AutoReturnOnASingleHitShowsNoWindow", "voss", true, nullptr, true, "Voss", 0},
        PickCase{"ASingleHitWithoutAutoReturnIsShown", "voss", false,
                 [](SearchDialogTest&, TOxaSearchDialog& d) { QTest::keyClick(d.Grid()->view(), Qt::Key_Return); },
                 true, "Voss", 1},
        PickCase{"CancelPicksNothing", "berg", true,
                 [](SearchDialogTest&, TOxaSearchDialog& d) { QTest::keyClick(d.Grid()->view(), Qt::Key_Escape); },
                 false, "", 1},
        PickCase{"NoHitsLeavesPickDisabled", "ingen slik stad", true,
                 [](SearchDialogTest&, TOxaSearchDialog& d) {
                   // Without hits the focus stays in the search field, so the grid is given it by
                   // hand. Otherwise Enter would search again instead of trying to pick.
                   EXPECT_TRUE(d.SearchField()->hasFocus());
                   d.Grid()->view()->setFocus();
                   EXPECT_FALSE(d.PickButton()->isEnabled());
                   QTest::keyClick(d.Grid()->view(), Qt::Key_Return);
                   EXPECT_TRUE(d.Window()->isVisible());
                 },
                 false, "", 1},
        PickCase{"CustomButtonWithOkCloses", "berg", false,
                 [](SearchDialogTest&, TOxaSearchDialog& d) {
                   // The click picks the grid's current row, which is the first one, as Enter
                   // would.
                   QTest::mouseClick(addButton(d, "&Ny", mrOk, std::nullopt)->Button(), Qt::LeftButton);
                 },
                 true, "Bergen", 1},
        PickCase{"CustomButtonWithAnotherResultClosesWithIt", "berg", false,
                 [](SearchDialogTest&, TOxaSearchDialog& d) {
                   // The window closes with 7, which is not mrOk, so Execute returns false and
                   // nothing counts as picked although a row was current.
                   QTest::mouseClick(addButton(d, "&Ny", 7, std::nullopt)->Button(), Qt::LeftButton);
                   EXPECT_EQ(d.ModalResult(), 7);
                 },
                 false, "", 1},
        PickCase{"CustomButtonHandlerSearchesAndReturnsOnOneHit", "berg", true,
                 [](SearchDialogTest&, TOxaSearchDialog& d) {
                   // The button itself has mrNone, so the search comes from the handler's answer
                   // alone. "vo" has one hit, and with automatic return the window closes during
                   // the click, still as the single window shown.
                   TOxaSearchDialogCustomButton* b = addButton(d, "&Voss", mrNone, daSearch);
                   d.SearchField()->setText(QStringLiteral("vo"));
                   QTest::mouseClick(b->Button(), Qt::LeftButton);
                 },
                 true, "Voss", 1},
        PickCase{"CustomButtonHandlerMayKeepTheWindowOpen", "berg", false,
                 [](SearchDialogTest&, TOxaSearchDialog& d) {
                   // The handler's daNone takes precedence over the button's mrOk. The window
                   // stays, and the Enter below does the picking.
                   QTest::mouseClick(addButton(d, "&Ny", mrOk, daNone)->Button(), Qt::LeftButton);
                   EXPECT_TRUE(d.Window()->isVisible());
                   QTest::keyClick(d.Grid()->view(), Qt::Key_Return);
                 },
                 true, "Bergen", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchDialogTest, WithoutANewSearchTextThePreviousResultIsShownAgain) {
  dialog->AutoSearch = true;
  dialog->SetSearchText(QStringLiteral("berg"));
  int rows = 0;
  // Escape picks nothing but leaves the result in the dialog for the next Execute.
  respond([&](QDialog&) { QTest::keyClick(dialog->Grid()->view(), Qt::Key_Escape); });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(queries, 1);
  respond([&](QDialog&) {
    rows = dialog->Result()->recordCount();
    QTest::keyClick(dialog->Grid()->view(), Qt::Key_Return);
  });
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(queries, 1);  // no new search
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(dialog->GetKeyValue(QStringLiteral("STADNAMN")).toString(), QStringLiteral("Bergen"));
  // A new text searches again.
  dialog->SetSearchText(QStringLiteral("voss"));
  respond([&](QDialog&) { QTest::keyClick(dialog->Grid()->view(), Qt::Key_Escape); });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(dialog->GetSelectedCount(), 0);  // the earlier pick does not answer for this one
}

TEST_F(SearchDialogTest, SeveralPickedRowsAreReadByIndex) {
  // AutoSearch stays on for all three calls of Execute, yet only a text set since the last search
  // makes it ask for a statement.
  dialog->AutoSearch = true;
  dialog->SetMultiSelect(true);
  dialog->SetSearchText(QStringLiteral("b"));
  dialog->Headers.push_back({QStringLiteral("STADNAMN"), QStringLiteral("Stad")});
  dialog->HiddenFields.push_back({QStringLiteral("FYLKE")});
  respond([&](QDialog&) {
    widgets::DataGrid* grid = dialog->Grid();
    EXPECT_EQ(grid->columnCaption(grid->findColumnByField(QStringLiteral("STADNAMN"))), QStringLiteral("Stad"));
    EXPECT_FALSE(grid->columnVisible(grid->findColumnByField(QStringLiteral("FYLKE"))));
    QTreeView* view = grid->view();
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // The first row is already selected when the window opens, and a click with Ctrl adds the
    // second to it. visualRect gives viewport coordinates, so the click must go to the viewport
    // and not to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    QTest::keyClick(view, Qt::Key_Return);
  });
  ASSERT_TRUE(dialog->Execute());
  ASSERT_EQ(dialog->GetSelectedCount(), 2);
  QStringList picked;
  for (int i = 0; i < 2; ++i) picked << dialog->GetSelectedValue(i, QStringLiteral("STADNAMN")).toString();
  // The test does not depend on the order in which the picked rows are numbered.
  picked.sort();
  EXPECT_EQ(picked, (QStringList{QStringLiteral("Bergen"), QStringLiteral("Bergsdalen")}));
  // The field name is found in lower case too. Both rows have the same county, so the index does
  // not affect the value.
  EXPECT_EQ(dialog->GetSelectedValue(1, QStringLiteral("fylke")).toString(), county);  // hidden fields too
  // Two rows are picked, so the valid indexes are 0 and 1. The first index past the end and a
  // negative one give the same error.
  EXPECT_TRUE(errorOf([&] {
                dialog->GetSelectedValue(2, QStringLiteral("STADNAMN"));
              }).contains(QStringLiteral("Ugyldig indeks")));
  EXPECT_TRUE(errorOf([&] {
                dialog->GetSelectedValue(-1, QStringLiteral("STADNAMN"));
              }).contains(QStringLiteral("Ugyldig indeks")));
  EXPECT_TRUE(errorOf([&] {
                dialog->GetKeyValue(QStringLiteral("UKJENT"));
              }).contains(QStringLiteral("Ukjent nøkkelfelt, [UKJENT]")));
}

TEST_F(SearchDialogTest, ADatabaseErrorReachesTheCallerAndTheDialogStillWorks) {
  dialog->AutoSearch = true;
  dialog->SetSearchText(QStringLiteral("berg"));
  // Kept so that the working handler can be put back after the failing one.
  auto good = dialog->OnQueryRequest;
  dialog->OnQueryRequest = [](QString&, QString& sql, QVariantMap&) {
    sql = QStringLiteral("select * from finst_ikkje");
  };
  EXPECT_FALSE(errorOf([&] { dialog->Execute(); }).isEmpty());
  dialog->OnQueryRequest = good;
  // The new text makes the dialog search again, on the same session where the statement just
  // failed.
  dialog->SetSearchText(QStringLiteral("voss"));
  dialog->SetAutoReturn(true);
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->GetKeyValue(QStringLiteral("STED_ID")).toInt(), idOf(QStringLiteral("Voss")));
}

// The window is never shown here: the positions are read from the laid-out widgets. QRect's
// right() and bottom() give the last pixel inside, so 1 is added to reach the edge before a gap is
// counted.
TEST_F(SearchDialogTest, TheLayoutFollowsTheButtonPosition) {
  TOxaSearchDialogCustomButton* extra = dialog->AddCustomButton();
  extra->SetCaption(QStringLiteral("&Ny"));
  EXPECT_EQ(extra->ButtonName(), QStringLiteral("Button0"));
  QDialog* w = dialog->Window();
  // Below: cancel at the right edge, pick left of it, the custom button 7 further left.
  EXPECT_EQ(dialog->CancelButton()->geometry().right() + 1, w->width() - 10);
  EXPECT_EQ(dialog->PickButton()->geometry().right() + 1 + 2, dialog->CancelButton()->x());
  EXPECT_EQ(extra->Button()->geometry().right() + 1 + 7, dialog->PickButton()->x());
  EXPECT_EQ(dialog->CancelButton()->geometry().bottom(), dialog->AutoReturnBox()->geometry().bottom());
  // Now the buttons stand above each other from the grid's lower edge upwards, with the same gaps
  // of 2 and 7 as they had side by side.
  dialog->SetButtonPosition(bpRight);
  EXPECT_EQ(dialog->CancelButton()->geometry().bottom(), dialog->Grid()->geometry().bottom());
  EXPECT_EQ(dialog->PickButton()->geometry().bottom() + 1 + 2, dialog->CancelButton()->y());
  EXPECT_EQ(extra->Button()->geometry().bottom() + 1 + 7, dialog->PickButton()->y());
  // The column of buttons takes its room from the search field, 105 pixels in all: a window 500
  // wide leaves the field 395.
  EXPECT_EQ(dialog->SearchField()->width(), w->width() - 20 - 75 - 10);
  extra->SetVisible(false);
  // isVisibleTo asks whether the widget would show if the window did. isVisible would be false for
  // every widget here, as the window itself is hidden.
  EXPECT_FALSE(extra->Button()->isVisibleTo(w));
  // The grouping box shows only with a key field.
  EXPECT_FALSE(dialog->GroupingBox()->isVisibleTo(w));
  dialog->SetKeyField(QStringLiteral("STED_ID"));
  EXPECT_TRUE(dialog->GroupingBox()->isVisibleTo(w));
}

}  // namespace
