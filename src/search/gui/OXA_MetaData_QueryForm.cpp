/*
 * Moves search texts between a property grid, a stored search layout and a query builder. Loading
 * a layout builds the rows and gives them their node fields and values; saving and query writing
 * commit the open editor first, then read the rows back through IOxaInspectorRow. A lookup row
 * translates between the text shown and the id searched for, so its pick list must be loaded
 * before an id can be set. The inspector needs a control from SetInspector before its other work,
 * since those methods assert on it.
 */
#include "OXA_MetaData_QueryForm.h"

#include "L1misc.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_StoredSql.h"
#include "OXA_TableNodes.h"
#include "db/DataSet.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace oxa {

using widgets::PropertyGrid;
using widgets::PropertyGridRow;

namespace {

// Suspends the control's repainting for a scope.
struct UpdateScope {
  PropertyGrid* control;
  explicit UpdateScope(PropertyGrid* c) : control(c) {
    // A null control is accepted because a pick row can fill its list while it belongs to no grid.
    if (control) control->beginUpdate();
  }
  ~UpdateScope() {
    if (control) control->endUpdate();
  }
};

// Settings other than the two handled here leave the text as typed.
PropertyGridRow::LetterCase letterCaseOf(TOxaMetaData_Field* field) {
  switch (field->GetCharCase()) {
    case ecUpperCase: return PropertyGridRow::LetterCase::Upper;
    case ecLowerCase: return PropertyGridRow::LetterCase::Lower;
    default: return PropertyGridRow::LetterCase::AsTyped;
  }
}

// Falls back to NAVN when the table has no display name, and gives an empty string for a field
// without a table, so message texts can be built without further checks.
QString tableDisplayName(TOxaMetaData_Field* field) {
  TOxaMetaData_Table* table = field->GetTable();
  if (!table) return {};
  return table->DISPLAY_NAVN().isEmpty() ? table->NAVN() : table->DISPLAY_NAVN();
}

// Visits a row before its children, at any depth, so category rows are passed to the visitor as
// well as the input rows below them.
void forEachRowDepthFirst(const QList<PropertyGridRow*>& rows, const std::function<void(PropertyGridRow*)>& visit) {
  for (PropertyGridRow* row : rows) {
    visit(row);
    forEachRowDepthFirst(row->childRows(), visit);
  }
}

}  // namespace

// ---- Rows -------------------------------------------------------------------------------------

void TOXA_dxInspectorTextRow::Focus() {
  // A row that is not in a grid has no control, and the call then does nothing.
  if (PropertyGrid* c = control()) c->setFocusedRow(this);
}

void TOXA_dxInspectorTextPickRow::Focus() {
  if (PropertyGrid* c = control()) c->setFocusedRow(this);
}

// Can be called repeatedly, unlike LoadPickList, which asserts that the list has not been loaded.
// Both the editor hook and SetSearchText of the lookup row come through here.
void TOXA_dxInspectorTextPickRow::EnsurePickListLoaded() {
  if (!m_listLoaded) LoadPickList();
}

// Runs the field's pick query and hands the result to the subclass through FillPickList. The node
// field must be set first, since the query comes from its field. Without services, or with popup
// type 0, the list stays empty and still counts as loaded.
void TOXA_dxInspectorTextPickRow::LoadPickList() {
  OXA_ASSERT(!m_listLoaded);
  m_listLoaded = true;  // a failing list is not tried again
  if (!m_services) return;
  OXA_ASSERT(m_nodeField != nullptr);
  TOxaMetaData_Field* field = m_nodeField->GetField();
  OXA_ASSERT(field != nullptr);
  if (field->GetPopupType() == 0) return;
  auto wait = TOxaWaitManager::CreateWait();
  // The list's query is kept in the metadata: it runs read-only, so that one that writes is refused.
  auto* stored = dynamic_cast<IOxaStoredSqlQueries*>(m_services.get());
  OXA_ASSERT_MSG(stored, QStringLiteral("Databasetjenestene kan ikke kjøre lagrede spørringer"));
  // The returned data set is owned here and freed when the method ends, so FillPickList must copy
  // what it wants to keep.
  std::unique_ptr<db::DataSet> ds(stored->OpenStoredDataSet(field->GetPopupQuery()));
  ds->fetchAll();
  // Repainting is suspended only while items are added, after the rows have been fetched.
  UpdateScope updates(control());
  FillPickList(*ds);
}

// Needs a TEKST column. The texts are also the search texts here, so no ids are kept and the
// running number is just the item's tag.
void TOXA_dxInspectorTextPickRow_SimplePick::FillPickList(db::DataSet& ds) {
  db::Field* text = ds.findField(QStringLiteral("TEKST"));
  OXA_ASSERT(text != nullptr);
  int n = 0;
  for (ds.first(); !ds.eof(); ds.next()) addItem(text->asString(), n++);
}

// Needs the columns TEKST and ID. Each item gets its row number as tag, and m_ids and m_idTags
// grow in step with it: rows (Oslo, A7) and (Bergen, B2) give tags 0 and 1, m_ids [A7, B2] and
// m_idTags [0, 1].
void TOXA_dxInspectorTextPickRow_LookupPick::FillPickList(db::DataSet& ds) {
  clearItems();
  m_ids.clear();
  m_idTags.clear();
  db::Field* text = ds.findField(QStringLiteral("TEKST"));
  db::Field* id = ds.findField(QStringLiteral("ID"));
  OXA_ASSERT(text != nullptr);
  OXA_ASSERT(id != nullptr);
  int n = 0;
  for (ds.first(); !ds.eof(); ds.next(), ++n) {
    addItem(text->asString(), n);
    m_ids << id->asString();
    m_idTags << n;
  }
}

// Turns the shown text into its id by way of the item's tag, ignoring case. With Oslo/A7 and
// Bergen/B2 loaded, "bergen" matches the item tagged 1, m_idTags holds 1 at index 1, and B2 is
// returned. Of several equal texts the first decides. A text without a match throws, so that a
// search is not run with the condition silently dropped.
QString TOXA_dxInspectorTextPickRow_LookupPick::GetSearchText() {
  const QString shown = text();
  if (shown.isEmpty()) return {};
  const QStringList texts = items();
  const QList<int> tags = itemTags();
  for (int i = 0; i < texts.size(); ++i) {
    if (texts[i].compare(shown, Qt::CaseInsensitive) != 0) continue;
    // The id is found by tag and not by item position, so the two lists need not have the same
    // order.
    const int at = m_idTags.indexOf(tags[i]);
    if (at >= 0) return m_ids[at];
    break;
  }
  throw Exception(QStringLiteral("Kan ikke søke ved hjelp av verdien: ") + shown +
                  QStringLiteral(" fordi denne verdien ikke finnes i oppslaget"));
}

// The reverse of GetSearchText: finds the id, then shows the text of the item carrying its tag.
void TOXA_dxInspectorTextPickRow_LookupPick::SetSearchText(const QString& id) {
  // Emptying the row returns before the list is loaded, so clearing a whole form runs no pick
  // queries.
  if (id.isEmpty()) {
    setText(QString());
    return;
  }
  // The ids exist only once the list is read, so setting a value may run the query at once, before
  // the user opens the editor.
  EnsurePickListLoaded();
  int at = -1;
  // Stops at the first id that matches, ignoring case.
  for (int i = 0; i < m_ids.size() && at < 0; ++i)
    if (m_ids[i].compare(id, Qt::CaseInsensitive) == 0) at = i;
  TOxaMetaData_Field* field = m_nodeField ? m_nodeField->GetField() : nullptr;
  const QString fieldName = field ? field->GetDisplayName() : QString();
  if (at < 0) {
    // A stored search whose value has left the list: said once, and the row left empty.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                    QStringLiteral("Dette søket lette etter en spesiell verdi i feltet: ") + fieldName +
                        QStringLiteral(" i tabellen: ") + (field ? tableDisplayName(field) : QString()) +
                        QStringLiteral(", men denne verdien finnes ikke lengre i oppslaget."),
                    QMessageBox::Ok);
    // Field and table names go into the message, and plain text keeps characters such as < from
    // being read as markup.
    box.setTextFormat(Qt::PlainText);
    ExecModalDialog(box);
    setText(QString());
    return;
  }
  // An id that is known but has no item with its tag means the two lists have come apart, which is
  // an internal error and not a stale value.
  const int item = itemTags().indexOf(m_idTags[at]);
  if (item < 0)
    RaiseInternalError(QStringLiteral("Forventet å finne verdi i combobox (for feltet: ") + fieldName + u')',
                       QStringLiteral("TOXA_dxInspectorTextPickRow_LookupPick.SetSearchText"));
  setText(items().at(item));
}

// ---- Routines on single rows --------------------------------------------------------------------

IOxaInspectorRow* OXA_FindInspectorRow(PropertyGridRow* row) {
  // A row of a class without the interface gives null, while a null row is a caller's error.
  OXA_ASSERT(row != nullptr);
  return dynamic_cast<IOxaInspectorRow*>(row);
}

// For callers that require one of the inspector's own rows: a foreign row class raises an internal
// error naming the class, where OXA_FindInspectorRow returns null.
IOxaInspectorRow* OXA_GetInspectorRow(PropertyGridRow* row) {
  IOxaInspectorRow* found = OXA_FindInspectorRow(row);
  if (!found)
    RaiseInternalError(QStringLiteral("Ukjent/ubehandlet radtype: ") +
                           QString::fromLatin1(row->metaObject()->className()),
                       QStringLiteral("OXA_GetInspectorRow"));
  return found;
}

void OXA_SetInspectorRowNodeField(PropertyGridRow* row, const std::shared_ptr<IOxaNodeField>& nodeField) {
  OXA_ASSERT(nodeField != nullptr);
  OXA_GetInspectorRow(row)->SetNodeField(nodeField);
}

std::shared_ptr<IOxaNodeField> OXA_GetInspectorRowNodeField(PropertyGridRow* row) {
  return OXA_GetInspectorRow(row)->GetNodeField();
}

QString OXA_GetInspectorRowSearchText(PropertyGridRow* row) { return OXA_GetInspectorRow(row)->GetSearchText(); }

void OXA_SetInspectorRowSearchText(PropertyGridRow* row, const QString& text) {
  OXA_GetInspectorRow(row)->SetSearchText(text);
}

// False both for a foreign row class and for a row without a node field, such as a category.
bool OXA_InspectorRowHasNodeField(PropertyGridRow* row) {
  IOxaInspectorRow* found = OXA_FindInspectorRow(row);
  return found && found->GetNodeField() != nullptr;
}

void OXA_ClearInspectorSearchTexts(PropertyGrid* control) {
  OXA_ASSERT(control != nullptr);
  // Category rows are reached too and accept the empty text because they implement the same
  // interface. A foreign row class in the grid raises an error.
  forEachRowDepthFirst(control->topLevelRows(),
                       [](PropertyGridRow* row) { OXA_SetInspectorRowSearchText(row, QString()); });
}

// ---- The inspector ------------------------------------------------------------------------------

void TOxaQueryInspector::SetInspector(QObject* component) {
  // Null detaches the inspector from its control.
  if (!component) {
    m_control = nullptr;
    return;
  }
  auto* control = qobject_cast<PropertyGrid*>(component);
  // The check comes before the assignment, so a component of the wrong type throws and leaves the
  // earlier control in place.
  if (!control) throw Exception(QStringLiteral("Invalid class typecast"));
  m_control = control;
}

// Replaces the rows in the control. The root group gets no category row, so its fields land at the
// top level.
void TOxaQueryInspector::LoadFromSearchTreeLayout(IOxaSearchTreeLayout* layout) {
  OXA_ASSERT(m_control != nullptr);
  OXA_ASSERT(layout != nullptr && layout->GetRootGroup() != nullptr);
  UpdateScope updates(m_control);
  m_control->clearRows();
  AddRowsForGroup(*layout->GetRootGroup(), nullptr, false);
}

// Adds the group's fields first and then its subgroups, recursively. With asCategory the group
// gets a row of its own, and what follows is placed under it.
void TOxaQueryInspector::AddRowsForGroup(IOxaSearchTreeLayout_FieldGroup& group, PropertyGridRow* parent,
                                         bool asCategory) {
  if (asCategory) {
    auto* category = new TOXA_dxInspectorTextRow;
    m_control->addRow(category, parent);
    category->setCaption(group.GetDisplayTitle());
    category->setCategory(true);
    // From here on, fields and subgroups hang under the new category: a group B inside a group A
    // becomes a category within A's category.
    parent = category;
  }
  for (const auto& layoutField : group.GetFields()) {
    std::shared_ptr<IOxaNodeField> nodeField = layoutField->GetNodeField();
    OXA_ASSERT(nodeField != nullptr);
    TOxaMetaData_Field* field = nodeField->GetField();
    OXA_ASSERT(field != nullptr);
    PropertyGridRow* row = nullptr;
    // The field's popup type chooses the row class: 0 plain text, 1 texts standing for ids, 2
    // texts that may be typed over. Other values assert.
    switch (field->GetPopupType()) {
      case 0: row = new TOXA_dxInspectorTextRow; break;
      case 1: row = new TOXA_dxInspectorTextPickRow_LookupPick(m_services); break;
      case 2: row = new TOXA_dxInspectorTextPickRow_SimplePick(m_services); break;
      default: OXA_ASSERT_MSG(false, QStringLiteral("Ukjent POPUP_TYPE"));
    }
    m_control->addRow(row, parent);
    row->setCaption(layoutField->GetDisplayTitle());
    row->setLetterCase(letterCaseOf(field));
    row->setHint(field->BESKRIVELSE_KORT());
    // The node field must be in place before the search text: a lookup row given an id loads its
    // list at once, with the query found through this node field.
    OXA_GetInspectorRow(row)->SetNodeField(nodeField);
    if (layoutField->HasValue()) OXA_GetInspectorRow(row)->SetSearchText(layoutField->GetValue());
  }
  for (const auto& sub : group.GetGroups()) AddRowsForGroup(*sub, parent, true);
}

// Empties the layout's root and rebuilds it from the rows, so earlier content of the layout does
// not survive.
void TOxaQueryInspector::SaveToSearchTreeLayout(IOxaSearchTreeLayout* layout) {
  OXA_ASSERT(m_control != nullptr);
  OXA_ASSERT(layout != nullptr && layout->GetRootGroup() != nullptr);
  m_control->postEditor();  // what is being typed counts
  auto root = layout->GetRootGroup();
  root->Clear();
  SaveRowsToGroup(nullptr, *root);
}

// The counterpart of AddRowsForGroup: a category becomes a subgroup titled by its caption, other
// rows become fields. A null parent stands for the top level.
void TOxaQueryInspector::SaveRowsToGroup(PropertyGridRow* parent, IOxaSearchTreeLayout_FieldGroup& group) {
  const QList<PropertyGridRow*> rows = parent ? parent->childRows() : m_control->topLevelRows();
  for (PropertyGridRow* row : rows) {
    if (row->isCategory()) {
      auto sub = group.AddGroup();
      sub->SetTitle(row->caption());
      SaveRowsToGroup(row, *sub);
      continue;
    }
    auto layoutField = group.AddField();
    OXA_ASSERT(layoutField != nullptr);
    std::shared_ptr<IOxaNodeField> nodeField = OXA_GetInspectorRowNodeField(row);
    OXA_ASSERT(nodeField != nullptr && nodeField->GetField() != nullptr);
    TOxaMetaData_Field* field = nodeField->GetField();
    layoutField->SetNodeField(nodeField);
    // A title is stored only when the caption differs from the field's own name with marker;
    // otherwise it stays empty. The marker is cut off first: with marker "*", the caption "Owner
    // *" is saved as "Owner".
    QString title;
    if (row->caption() != field->GetDisplayNameWithMarker()) {
      title = row->caption().trimmed();
      const QString marker = field->GetMarker();
      if (!marker.isEmpty() && title.endsWith(marker)) title = title.left(title.size() - marker.size()).trimmed();
    }
    layoutField->SetTitle(title);
    // For a lookup row this is the id and not the text shown, which is what loading passes back to
    // SetSearchText.
    layoutField->SetValue(OXA_GetInspectorRowSearchText(row));
  }
}

// Makes one constraint for each row with a search text, replacing the constraints already in the
// builder.
void TOxaQueryInspector::WriteToQuery(IOxaQueryBuilder* builder) {
  OXA_ASSERT(builder != nullptr);
  OXA_ASSERT(m_control != nullptr);
  // Commits the open editor, so the field being edited is part of the query.
  m_control->postEditor();
  builder->SetPreparationLevel(1);
  // At level 1 already, the level change empties nothing; the rows must replace what is there.
  auto constraints = builder->GetConstraints();
  constraints->Clear();
  for (PropertyGridRow* row : m_control->rows()) {
    const QString text = OXA_GetInspectorRowSearchText(row);
    // The test must come before the node field is asserted, since category rows are created
    // without one.
    if (text.isEmpty()) continue;  // blanks are a search text; nothing is not
    std::shared_ptr<IOxaNodeField> nodeField = OXA_GetInspectorRowNodeField(row);
    OXA_ASSERT(nodeField != nullptr);
    auto constraint = constraints->CreateFromText(nodeField.get(), text);
    OXA_ASSERT(constraint != nullptr);
    constraints->Add(constraint);
  }
}

// Shows the builder's constraints in the existing rows; it adds no rows.
void TOxaQueryInspector::ReadFromQuery(IOxaQueryBuilder* builder) {
  OXA_ASSERT(builder != nullptr);
  auto constraints = builder->GetConstraints();
  OXA_ASSERT(constraints != nullptr);
  OXA_ASSERT(m_control != nullptr);
  UpdateScope updates(m_control);
  for (PropertyGridRow* row : m_control->rows()) {
    IOxaInspectorRow* iface = OXA_GetInspectorRow(row);
    std::shared_ptr<IOxaNodeField> nodeField = iface->GetNodeField();
    if (!nodeField) continue;
    IOxaTableNodePtr node = nodeField->GetTableNode();
    OXA_ASSERT(node != nullptr);
    OXA_ASSERT(nodeField->GetField() != nullptr);
    auto constraint = constraints->FindEditableConstraint(node.get(), nodeField->GetField());
    // The cast gives null both when no constraint was found and when it cannot be shown as text.
    // The row is then emptied, so no text from an earlier query remains.
    auto* editable = dynamic_cast<IOxaInspectorEditableQueryConstraint*>(constraint.get());
    iface->SetSearchText(editable ? editable->GetValueText() : QString());
  }
}

// Compares by object identity: another node field object for the same table node and field does
// not match. FindRowByTableNodeAndField covers that case.
IOxaInspectorRow* TOxaQueryInspector::FindRow(IOxaNodeField* nodeField, bool mustExist) {
  OXA_ASSERT(m_control != nullptr);
  for (PropertyGridRow* row : m_control->rows())
    if (IOxaInspectorRow* iface = OXA_FindInspectorRow(row); iface && iface->GetNodeField().get() == nodeField)
      return iface;
  if (mustExist) RaiseInternalError(QStringLiteral("Klarte ikke finne inspector-rad for node"));
  return nullptr;
}

// Matches on table node and field together, since the same field may appear under several nodes of
// a query.
IOxaInspectorRow* TOxaQueryInspector::FindRowByTableNodeAndField(IOxaTableNode* node, TOxaMetaData_Field* field,
                                                                 bool mustExist) {
  OXA_ASSERT(m_control != nullptr);
  for (PropertyGridRow* row : m_control->rows()) {
    IOxaInspectorRow* iface = OXA_FindInspectorRow(row);
    if (!iface) continue;
    auto nodeField = iface->GetNodeField();
    if (nodeField && nodeField->GetTableNode().get() == node && nodeField->GetField() == field) return iface;
  }
  if (mustExist) RaiseInternalError(QStringLiteral("Klarte ikke finne inspector-rad for node"));
  return nullptr;
}

// A node field without a row raises an error. For a lookup row the text passed in must be the id.
void TOxaQueryInspector::SetSearchText(IOxaNodeField* nodeField, const QString& text) {
  FindRow(nodeField, true)->SetSearchText(text);
}

QString TOxaQueryInspector::GetSearchText(IOxaNodeField* nodeField) {
  OXA_ASSERT(m_control != nullptr);
  // Without this, the row would still give the text it had before the current edit.
  m_control->postEditor();
  return FindRow(nodeField, true)->GetSearchText();
}

}  // namespace oxa
