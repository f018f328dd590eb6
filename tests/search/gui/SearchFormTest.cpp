/*
 * Builds search forms out of a small layout text and checks what their rows show, accept and hand
 * on. The path is layout XML to TOxaSearchTreeLayout, then through TOxaQueryInspector to rows in a
 * PropertyGrid, and from the rows' texts to constraints in TOxaQueryBuilder and back. The
 * inspector needs its grid before a layout is loaded, since loading creates the rows there. Pick
 * lists are read from the database on demand, so a list has to be loaded before its items are
 * looked at. A lookup row shows a text but searches by the id behind it.
 */
#include "QuerySystemTestSupport.h"

#include "Exception.h"
#include "L1basis.h"
#include "DbTestSupport.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem_Imp.h"
#include "OXA_SearchTreeLayout.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;
using oxa::widgets::PropertyGrid;
using oxa::widgets::PropertyGridRow;

namespace {

// Things' id, title, code (a list of texts), owner (a list of owners by id), and the owner's group.
const char* const kLayout = "<SearchTreeLayout>\n"
                            "   <DataModel>\n"
                            "      <Node ID=\"1\" TableID=\"12\">\n"
                            "         <Node ID=\"2\" TableID=\"40\">\n"
                            "         </Node>\n"
                            "      </Node>\n"
                            "   </DataModel>\n"
                            "   <CustomSearchLayout>\n"
                            "      <Group>\n"
                            "         <Field ID=\"100\" NodeID=\"1\"/>\n"
                            "         <Field ID=\"102\" NodeID=\"1\" Title=\"Tittel\">Sverd</Field>\n"
                            "         <Field ID=\"108\" NodeID=\"1\"/>\n"
                            "         <Field ID=\"104\" NodeID=\"1\"/>\n"
                            "         <Group Title=\"Eigar\">\n"
                            "            <Field ID=\"401\" NodeID=\"2\"/>\n"
                            "         </Group>\n"
                            "         <Group Title=\"Tom\">\n"
                            "         </Group>\n"
                            "      </Group>\n"
                            "   </CustomSearchLayout>\n"
                            "</SearchTreeLayout>";

// The members are declared so that destruction, which runs in reverse, removes the inspector
// before the grid it points to, and before the services and layout it was given. Keep that order
// when adding members. The demo model is held by plain pointer and is not owned here.
class QueryInspectorTest : public ::testing::Test {
 protected:
  // The order matters: the layout is read against the builder's root node, so the builder comes
  // first, and the inspector gets its services and grid before the layout fills the form. Each
  // test therefore starts with the rows of kLayout already in place, "Sverd" included.
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
    builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
    layout = std::make_unique<TOxaSearchTreeLayout>(demo->model);
    layout->LoadFromXML(builder->GetRootNode(), QString::fromUtf8(kLayout));
    // release() ends the unique pointer's hold on the new session, which from here on is reached
    // through the services, as GetSession() does further down.
    services = CreateDBServices(newSession().release(), true);
    inspector = std::make_unique<TOxaQueryInspector>(services);
    inspector->SetInspector(&control);
    inspector->LoadFromSearchTreeLayout(layout.get());
  }
  PropertyGridRow* rowCaptioned(const QString& caption) {
    for (PropertyGridRow* r : control.rows())
      if (r->caption() == caption) return r;
    return nullptr;
  }
  // The owner id whose list text is the given one.
  QString ownerId(const QString& text) {
    // The expression composes the text from two columns. In SQL, joining with null gives null, so
    // coalesce turns a missing fornavn into nothing: "A" and "B" give "A, B", while "A" alone
    // gives "A" and not null.
    return services->SelectString(
        QStringLiteral("select eier_id from eks.eier where etternavn || coalesce(', ' || fornavn, '') = '%1'")
            .arg(text));
  }
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  std::unique_ptr<TOxaSearchTreeLayout> layout;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  PropertyGrid control;
  std::unique_ptr<TOxaQueryInspector> inspector;
};

TEST_F(QueryInspectorTest, RowsFollowTheLayoutAndTheFieldsPickLists) {
  const QList<PropertyGridRow*> top = control.topLevelRows();
  // The nested owner field is not counted here: kLayout has four fields directly in its outer
  // group, at indexes 0 to 3, followed by "Eigar" at 4 and "Tom" at 5. The other tests address
  // rows by these same indexes.
  ASSERT_EQ(top.size(), 6) << "four fields, then one category per group";
  QStringList kinds;
  // className() includes the namespace. Splitting on ':' and taking section -1 keeps what follows
  // the last colon, so "oxa::TOXA_dxInspectorTextRow" becomes "TOXA_dxInspectorTextRow".
  for (PropertyGridRow* r : top) kinds << QString::fromLatin1(r->metaObject()->className()).section(u':', -1);
  // The field decides the kind of row: 100 and 102 give plain text rows, 108 a simple pick list
  // and 104 a lookup. The last two entries are the groups, which are text rows as well and differ
  // by being categories.
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("TOXA_dxInspectorTextRow"), QStringLiteral("TOXA_dxInspectorTextRow"),
                                QStringLiteral("TOXA_dxInspectorTextPickRow_SimplePick"),
                                QStringLiteral("TOXA_dxInspectorTextPickRow_LookupPick"),
                                QStringLiteral("TOXA_dxInspectorTextRow"), QStringLiteral("TOXA_dxInspectorTextRow")}));
  // The layout's title is just "Tittel"; the " (%)" is a marker added to the caption when the row
  // is made. The row's text comes from the content of the Field element.
  EXPECT_EQ(top[1]->caption(), QStringLiteral("Tittel (%)"));
  EXPECT_EQ(top[1]->text(), QStringLiteral("Sverd"));
  EXPECT_TRUE(top[4]->isCategory());
  EXPECT_EQ(top[4]->caption(), QStringLiteral("Eigar"));
  EXPECT_EQ(top[4]->childRows().size(), 1);
  EXPECT_TRUE(top[5]->isCategory());
  EXPECT_TRUE(top[5]->childRows().isEmpty()) << "a group without fields is a category row alone";
  // A group's title runs across the form; a field's row has its caption and its value apart.
  for (int i = 0; i < top.size(); ++i)
    EXPECT_EQ(top[i]->item()->isFirstColumnSpanned(), i >= 4) << top[i]->caption().toStdString();
  EXPECT_EQ(top[2]->letterCase(), PropertyGridRow::LetterCase::Upper) << "the code is typed in upper case";
}

TEST_F(QueryInspectorTest, TextsBecomeConstraintsAndComeBack) {
  PropertyGridRow* id = control.topLevelRows()[0];
  PropertyGridRow* title = control.topLevelRows()[1];
  PropertyGridRow* owner = control.topLevelRows()[3];
  auto* lookup = dynamic_cast<TOXA_dxInspectorTextPickRow_LookupPick*>(owner);
  ASSERT_NE(lookup, nullptr);
  // The items are filled by this call and not when the row is created, so reading items() before
  // it would find an empty list.
  lookup->EnsurePickListLoaded();
  ASSERT_FALSE(lookup->items().isEmpty());
  const QString ownerText = lookup->items().first();
  // The text is set in upper case while the expected id is looked up with the list's own spelling,
  // so the match has to ignore case and give the id instead of the typed text.
  owner->setText(ownerText.toUpper());  // compared without regard to case
  EXPECT_EQ(OXA_GetInspectorRowSearchText(owner), ownerId(ownerText));
  id->setText(QStringLiteral("   "));  // blanks are a search text
  inspector->WriteToQuery(builder.get());
  // The three are the id row with its blanks, the title row with the layout's "Sverd" and the
  // owner row. The code row is empty and adds nothing, which is why four fields do not give four
  // constraints.
  EXPECT_EQ(builder->GetConstraints()->Count(), 3);

  TOxaQueryInspector other(services);
  PropertyGrid otherControl;
  other.SetInspector(&otherControl);
  other.LoadFromSearchTreeLayout(layout.get());
  // Loading the layout has already put "Sverd" in this row. Emptying it first means the text found
  // after ReadFromQuery must have come from the query.
  otherControl.topLevelRows()[1]->setText(QString());
  other.ReadFromQuery(builder.get());
  EXPECT_EQ(otherControl.topLevelRows()[1]->text(), QStringLiteral("Sverd"));
  // The constraint carries the owner's id, so the row has to translate it back through its list.
  // The text returns in the list's spelling, not in the upper case that was set on the first form.
  EXPECT_EQ(otherControl.topLevelRows()[3]->text(), ownerText) << "the id shows as its text";

  title->setText(QString());
  id->setText(QString());
  owner->setText(QString());
  // Writing a second time replaces what the form wrote before: the count goes from 3 to 0 instead
  // of staying at 3.
  inspector->WriteToQuery(builder.get());
  EXPECT_EQ(builder->GetConstraints()->Count(), 0) << "empty rows add nothing";
  // Reading a query without constraints empties rows that held texts from the earlier read; a row
  // without a constraint does not keep its old text.
  other.ReadFromQuery(builder.get());
  for (PropertyGridRow* r : otherControl.rows()) EXPECT_TRUE(r->text().isEmpty()) << r->caption().toStdString();
}

// The two directions fail differently. A text that is missing from the list stops the writing of
// the query with an exception, while an id that is missing from it is reported in a message box
// and leaves the row empty.
TEST_F(QueryInspectorTest, LookupValuesOutsideTheList) {
  PropertyGridRow* owner = control.topLevelRows()[3];
  owner->setText(QStringLiteral("Ingen slik eigar"));
  EXPECT_EQ(errorOf([&] { inspector->WriteToQuery(builder.get()); }),
            QStringLiteral(
                "Kan ikke søke ved hjelp av verdien: Ingen slik eigar fordi denne verdien ikke finnes i oppslaget"));

  QStringList shown;
  // The responder has to be in place before the id is set, because the message box appears inside
  // that call and would otherwise wait for a user. It collects the box texts and ends the dialog
  // as accepted.
  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) shown << box->text();
    d.setResult(QDialog::Accepted);
  });
  OXA_SetInspectorRowSearchText(owner, QStringLiteral("987654"));
  // The responder holds references to locals of this test, so it is taken out again before they go
  // out of scope.
  SetDialogResponder({});
  EXPECT_TRUE(owner->text().isEmpty());
  ASSERT_EQ(shown.size(), 1);
  // What stands between the fixed start and the fixed end, after "feltet: ", is left open by these
  // two checks.
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Dette søket lette etter en spesiell verdi i feltet: ")));
  EXPECT_TRUE(shown[0].endsWith(QStringLiteral(", men denne verdien finnes ikke lengre i oppslaget.")));
}

TEST_F(QueryInspectorTest, SavedLayoutLoadsBackTheSame) {
  PropertyGridRow* owner = control.topLevelRows()[3];
  auto* lookup = dynamic_cast<TOXA_dxInspectorTextPickRow_LookupPick*>(owner);
  lookup->EnsurePickListLoaded();
  const QString ownerText = lookup->items().last();
  owner->setText(ownerText);
  control.topLevelRows()[2]->setText(QStringLiteral("ABC"));
  // The surrounding blanks are deliberate input: the stored title below is "Nummer", so saving
  // trims the caption.
  control.topLevelRows()[0]->setCaption(QStringLiteral("  Nummer  "));
  control.topLevelRows()[1]->setCaption(QStringLiteral("Namn på tingen (%)"));

  TOxaSearchTreeLayout saved(demo->model);
  saved.LoadFromXML(builder->GetRootNode(), QString::fromUtf8(kLayout));
  inspector->SaveToSearchTreeLayout(&saved);
  auto root = saved.GetRootGroup();
  // The target was loaded with the same layout before saving, so it already had four fields and
  // two groups. Finding 4 and 2 afterwards, and not 8 and 4, shows that saving replaces the
  // content and does not add to it.
  ASSERT_EQ(root->GetFields().size(), 4);
  EXPECT_EQ(root->GetField(0)->GetTitle(), QStringLiteral("Nummer"));
  EXPECT_EQ(root->GetField(1)->GetTitle(), QStringLiteral("Namn på tingen")) << "the marker is not part of the title";
  EXPECT_TRUE(root->GetField(2)->GetTitle().isEmpty())
      << "a caption left as the field's name with marker stores no title";
  EXPECT_EQ(root->GetField(3)->GetValue(), ownerId(ownerText)) << "a lookup row stores the id";
  ASSERT_EQ(root->GetGroups().size(), 2);
  EXPECT_EQ(root->GetGroup(0)->GetTitle(), QStringLiteral("Eigar"));

  PropertyGrid again;
  TOxaQueryInspector reloaded(services);
  reloaded.SetInspector(&again);
  reloaded.LoadFromSearchTreeLayout(&saved);
  // rows() includes nested rows, unlike topLevelRows(): four fields, two groups and the one field
  // under "Eigar" make 7 in both grids.
  ASSERT_EQ(again.rows().size(), control.rows().size());
  for (int i = 0; i < again.rows().size(); ++i) {
    SCOPED_TRACE(i);
    // Captions are compared trimmed because the first form still has "  Nummer  " while the
    // reloaded one has the stored "Nummer".
    EXPECT_EQ(again.rows()[i]->caption().trimmed(), control.rows()[i]->caption().trimmed());
    // For the owner row this closes the circle: the text was saved as an id and is turned back
    // into the same text on loading.
    EXPECT_EQ(again.rows()[i]->text(), control.rows()[i]->text());
  }
}

TEST_F(QueryInspectorTest, FindingRowsAndClearing) {
  auto nodeField = OXA_GetInspectorRowNodeField(control.topLevelRows()[1]);
  // The second argument decides what a miss does: with true an exception is raised, with false the
  // result is null. Both outcomes are shown further down with a node field that belongs to another
  // layout.
  EXPECT_EQ(inspector->FindRow(nodeField.get(), true), OXA_GetInspectorRow(control.topLevelRows()[1]));
  EXPECT_EQ(inspector->FindRowByTableNodeAndField(nodeField->GetTableNode().get(), nodeField->GetField(), true),
            OXA_GetInspectorRow(control.topLevelRows()[1]));
  EXPECT_EQ(inspector->GetSearchText(nodeField.get()), QStringLiteral("Sverd"));
  inspector->SetSearchText(nodeField.get(), QStringLiteral("Skjold"));
  EXPECT_EQ(control.topLevelRows()[1]->text(), QStringLiteral("Skjold"));
  // Rows are found by the node field object itself: an equal one of another layout is no match.
  TOxaSearchTreeLayout otherLayout(demo->model);
  otherLayout.LoadFromXML(builder->GetRootNode(), QString::fromUtf8(kLayout));
  auto stranger = otherLayout.GetRootGroup()->GetField(1)->GetNodeField();
  EXPECT_EQ(inspector->FindRow(stranger.get(), false), nullptr);
  EXPECT_TRUE(errorOf([&] {
                inspector->FindRow(stranger.get(), true);
              }).contains(QStringLiteral("Klarte ikke finne inspector-rad for node")));

  OXA_ClearInspectorSearchTexts(&control);
  for (PropertyGridRow* r : control.rows()) EXPECT_TRUE(r->text().isEmpty());

  // A bare PropertyGridRow is none of the row classes the inspector makes. Asking for its
  // inspector row raises an error naming the class, whereas asking whether it has a node field
  // simply answers false, so the latter can be used as a check beforehand.
  auto* foreign = new PropertyGridRow;
  control.addRow(foreign);
  EXPECT_TRUE(errorOf([&] {
                OXA_GetInspectorRow(foreign);
              }).contains(QStringLiteral("Ukjent/ubehandlet radtype: oxa::widgets::PropertyGridRow")));
  EXPECT_FALSE(OXA_InspectorRowHasNodeField(foreign));
}

TEST_F(QueryInspectorTest, TheEditorOffersTheListAndWhatIsTypedCounts) {
  control.resize(400, 300);
  control.show();
  PropertyGridRow* code = control.topLevelRows()[2];
  control.setCurrentItem(code->item(), 1);
  // Column 1 holds the value, and opening its editor is what makes the combo box a child of the
  // grid. Nothing has loaded the list before this point.
  control.editItem(code->item(), 1);
  auto* combo = control.findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isEditable()) << "a simple list may be typed over";
  // The expected entries are counted directly in the table with distinct and not null, so a code
  // used by several things counts once. Three different codes, for example, would give four
  // entries with the empty choice.
  const QStringList codes = firstColumn(*demo->session,
                                        QStringLiteral(
                                            "select distinct kode from eks.ting where kode is not null order by kode"));
  EXPECT_EQ(combo->count(), codes.size() + 1) << "the list is read when the editor opens, with an empty choice first";
  combo->setCurrentText(QStringLiteral("TYPED"));
  // The typed text has not been committed to the row by leaving the cell; the search text is
  // nevertheless taken from the editor that is still open.
  EXPECT_EQ(inspector->GetSearchText(OXA_GetInspectorRowNodeField(code).get()), QStringLiteral("TYPED"))
      << "the open editor's text counts";

  PropertyGridRow* owner = control.topLevelRows()[3];
  control.setCurrentItem(owner->item(), 1);
  control.editItem(owner->item(), 1);
  QComboBox* list = nullptr;
  // The first row's combo box may still be a child of the grid at this point, so the search looks
  // for one that is visible and not editable instead of taking the first it finds.
  for (auto* c : control.findChildren<QComboBox*>())
    if (c->isVisible() && !c->isEditable()) list = c;
  ASSERT_NE(list, nullptr) << "an id list offers only its texts";
}

// A pick list's query is kept in the metadata and runs as the user who opens the search form: one
// that writes, itself or through a routine it calls, is refused and writes nothing.
TEST_F(QueryInspectorTest, APickListQueryThatWritesIsRefusedAndWritesNothing) {
  const QString table = uniqueName(QStringLiteral("plukk_skriv"));
  // The function inserts and returns the new row in one statement, so a plain select from it
  // writes as a side effect. The doubled dollar signs quote its body, and arg() fills in the table
  // name at each %1.
  adminExec(QStringLiteral("create table %1 (n integer);"
                           "create function %1_fn() returns setof integer language sql as "
                           "$$ insert into %1 values (2) returning n $$;")
                .arg(table));
  TOxaMetaData_Field* field = demo->model->FindFieldByID(104);
  ASSERT_NE(field, nullptr);
  const QString original = field->GetPopupQuery();  // the table's full rows are read now, not later
  ASSERT_FALSE(original.isEmpty());
  // The field's row as the metadata would give it with another query.
  auto giveQuery = [&](const QString& query) {
    QString quoted = query;
    // The query is placed inside a quoted SQL text, so its own quotes must be doubled: 'Skriv '
    // becomes ''Skriv '' there and arrives in the dataset as it was. Without this the statement
    // would end at the first inner quote.
    quoted.replace(u'\'', QStringLiteral("''"));
    auto rows = CreateMetaDataConnection(services->GetSession())
                    ->OpenRows(
                        QStringLiteral("select felt_id, tabell_id, navn, display_navn, default_bredde, data_type, "
                                       "data_lengde, ignorer, er_kontekst_felt, inkluder_i_kopiering, "
                                       "er_obligatorisk, bokstav_type, default_soeke_type, mime_type, '%1' as "
                                       "popup_query, popup_type, beskrivelse_kort, sorteringsnr from "
                                       "oxa_metadata.skjema__felt where felt_id = 104")
                            .arg(quoted));
    // The field object in memory takes on the selected row, with the given query in place of the
    // stored one. The metadata table itself is not changed.
    field->ReadFromDataset(*rows);
  };
  // A new form reads its lists anew.
  auto ownerRow = [&](TOxaQueryInspector& form, PropertyGrid& grid) {
    form.SetInspector(&grid);
    form.LoadFromSearchTreeLayout(layout.get());
    return dynamic_cast<TOXA_dxInspectorTextPickRow_LookupPick*>(grid.topLevelRows()[3]);
  };
  // The first query is an ordinary select whose write is hidden in the function; the second
  // carries the insert in its own text. Refusing both takes more than looking at the first word of
  // the statement.
  for (const QString& writer :
       {QStringLiteral("select n id, 'Skriv ' || n tekst from %1_fn() n").arg(table),
        QStringLiteral("with ny as (insert into %1 values (1) returning n) select n id, 'Skriv ' || n tekst from ny")
            .arg(table)}) {
    SCOPED_TRACE(writer.toStdString());
    giveQuery(writer);
    TOxaQueryInspector form(services);
    PropertyGrid grid;
    auto* owner = ownerRow(form, grid);
    ASSERT_NE(owner, nullptr);
    QString error;
    // The exception is caught here so that the state after the refusal can be checked in the same
    // pass: no items, no transaction left open and no row in the table.
    try {
      owner->EnsurePickListLoaded();
    } catch (const Exception& e) {
      error = e.message();
    }
    EXPECT_FALSE(error.isEmpty()) << "the list is refused";
    EXPECT_TRUE(owner->items().isEmpty());
    EXPECT_FALSE(services->GetSession()->inTransaction());
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("0"));
  }
  // The list's own query reads as before.
  giveQuery(original);
  TOxaQueryInspector form(services);
  PropertyGrid grid;
  auto* owner = ownerRow(form, grid);
  ASSERT_NE(owner, nullptr);
  owner->EnsurePickListLoaded();
  EXPECT_FALSE(owner->items().isEmpty());
  // The function is dropped by name because its body is stored as text: dropping the table alone
  // would leave it behind.
  adminExec(QStringLiteral("drop table %1; drop function %1_fn()").arg(table));
}

TEST_F(QueryInspectorTest, WithoutDatabaseServicesPickListsStayEmpty) {
  // Null services are a permitted state of the form: loading a pick list then gives no items and
  // no error, and what is typed still counts as the search text.
  TOxaQueryInspector bare(nullptr);
  PropertyGrid bareControl;
  bare.SetInspector(&bareControl);
  bare.LoadFromSearchTreeLayout(layout.get());
  auto* simple = dynamic_cast<TOXA_dxInspectorTextPickRow*>(bareControl.topLevelRows()[2]);
  ASSERT_NE(simple, nullptr);
  simple->EnsurePickListLoaded();
  EXPECT_TRUE(simple->items().isEmpty());
  simple->setText(QStringLiteral("typed"));
  EXPECT_EQ(OXA_GetInspectorRowSearchText(simple), QStringLiteral("typed"));
}

}  // namespace
