// The constraint kinds, the constraint list, the handlers that turn typed text into constraints and
// the readers that turn stored Constraint elements back into them.
#include "OXA_QuerySystem_Imp.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySQLValues.h"
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"

#include <QtCore/QRegularExpression>
#include <QtXml/QDomElement>

namespace oxa {

// ---- Base ------------------------------------------------------------------------------------------

TOxaSimpleQueryConstraint::TOxaSimpleQueryConstraint(const IOxaTableNodePtr& node, const QString& value,
                                                     TOxaMetaData_Field* field)
    : m_field(field), m_value(value), m_node(node) {
  OXA_ASSERT(node);
  OXA_ASSERT(field);
  // The used-node list starts with the node that owns the column, so a constraint counts at least
  // its own node as used.
  m_usedNodes = std::make_shared<TOxaTableNodes>();
  m_usedNodes->Add(node);
}

// The alias is asked for on each call and not stored, so the SQL follows whatever alias the node
// has when the text is built.
QString TOxaSimpleQueryConstraint::Column() const { return m_node->GetAlias() + QLatin1Char('.') + m_field->NAVN(); }

// The layout is a contract with CreateFromDOMConstraint, which wants a matching Type attribute,
// exactly one Value and exactly one FieldRef. Renaming or doubling any of them makes stored
// queries unreadable.
void TOxaSimpleQueryConstraint::WriteXML(IOxaManualXMLWriter& writer) {
  writer.WriteStartTagWithAttributes(QStringLiteral("Constraint"), {QStringLiteral("Type"), GetTypeName()}, true,
                                     false);
  // GetValueText is used here and not m_value, because a range keeps only its lower bound in
  // m_value and must write both.
  writer.WriteElement(QStringLiteral("Value"), GetValueText(), true, false);
  WriteFieldRef(writer);
  writer.WriteEndTag(QStringLiteral("Constraint"), true, false);
}

// Node and field are stored as numbers, not names. On reading, NodeID goes through the ID mapping
// to a node in the current query, and FieldID is then looked up in that node's table.
void TOxaSimpleQueryConstraint::WriteFieldRef(IOxaManualXMLWriter& writer) {
  OXA_ASSERT(m_node && m_field);
  writer.WriteEmptyElementWithAttributes(QStringLiteral("FieldRef"),
                                         {QStringLiteral("NodeID"), QString::number(m_node->GetNodeID()),
                                          QStringLiteral("FieldID"), QString::number(m_field->FELT_ID())},
                                         true, false);
}

// ---- Kinds -------------------------------------------------------------------------------------------

QString TOxaContextConstraint::GetSQLConstraint() {
  // The stand-in's full-text search answers 100 for a hit, like the index it replaces.
  return QStringLiteral("Contains(") + Column() + QLatin1Char(',') + OxaSQLString(m_value) + QStringLiteral(")>0");
}

// Makes the comparison independent of case by folding the value, and folds the column too only
// when the field has no fixed case. With the value "ola%", an upper-case field gives LIKE 'OLA%'
// on the bare column, while a mixed-case field gives upper(column) LIKE 'OLA%'.
QString TOxaSimpleStringConstraint::GetSQLConstraint() {
  QString column = Column();
  QString value;
  switch (m_field->GetCharCase()) {
    case ecUpperCase: value = m_value.toUpper(); break;
    case ecLowerCase: value = m_value.toLower(); break;
    default:
      // A lone % matches every non-null value whatever its case, so wrapping the column in upper()
      // would add work without changing the result.
      if (m_value != QLatin1String("%")) column = QStringLiteral("upper(") + column + QLatin1Char(')');
      value = m_value.toUpper();
      break;
  }
  // Only a percent sign selects LIKE; a value with just an underscore is still compared with =.
  // The escape suffix is worked out from the folded value, the same text that goes into the
  // literal.
  if (!value.contains(QLatin1Char('%'))) return column + QStringLiteral(" = ") + OxaSQLString(value);
  return column + QStringLiteral(" LIKE ") + OxaSQLString(value) + OxaSQLLikeEscape(value);
}

QString TOxaNullConstraint::GetSQLConstraint() { return Column() + QStringLiteral(" IS NULL"); }

QString TOxaSimpleNormalConstraint::GetSQLConstraint() {
  return Column() + QStringLiteral(" = ") + OxaSQLValueForField(m_field, m_value);
}

// The upper bound comes before the lower one, and both are strings, so swapped arguments still
// compile. The lower bound goes to the base class as m_value and the upper one is kept in m_upper.
TOxaSimpleRangeConstraint::TOxaSimpleRangeConstraint(const IOxaTableNodePtr& node, const QString& upper,
                                                     const QString& lower, TOxaMetaData_Field* field)
    : TOxaInspectorEditableSimpleQueryConstraint(node, lower.trimmed(), field), m_upper(upper.trimmed()) {}

// Splits at the first "..": "10..20" gives lower 10 and upper 20, "..20" leaves the lower bound
// empty and "10.." the upper one. The whole text passed to the base class is replaced by the lower
// bound in the body.
TOxaSimpleRangeConstraint::TOxaSimpleRangeConstraint(const IOxaTableNodePtr& node, const QString& text,
                                                     TOxaMetaData_Field* field)
    : TOxaInspectorEditableSimpleQueryConstraint(node, text, field) {
  const int at = text.indexOf(QStringLiteral(".."));
  // Text without the two dots can't be split. The range handler scores 0 for such text, so it
  // loses to the normal handler before reaching this point.
  OXA_ASSERT(at >= 0);
  m_value = text.left(at).trimmed();
  m_upper = text.mid(at + 2).trimmed();
}

// Rebuilds the form that the text constructor splits, so a range survives being written and read
// again. Spaces around the bounds are gone by then: "10 .. 20" comes back as "10..20".
QString TOxaSimpleRangeConstraint::GetValueText() { return m_value + QStringLiteral("..") + m_upper; }

QString TOxaSimpleRangeConstraint::Bound(const QString& value) const { return OxaSQLValueForField(m_field, value); }

QString TOxaSimpleRangeConstraint::GetSQLConstraint() {
  const QString& lower = m_value;
  const QString& upper = m_upper;
  // With both ends open there is nothing to restrict, and the empty text means no condition.
  if (lower.isEmpty() && upper.isEmpty()) return {};
  const QString column = Column();
  if (lower.isEmpty()) return column + QStringLiteral(" <= ") + Bound(upper);
  if (upper.isEmpty()) return column + QStringLiteral(" >=") + Bound(lower);
  // BETWEEN includes both ends, in line with the <= and >= used for half-open ranges. The bounds
  // are not put in order, so 20..10 matches no rows.
  return column + QStringLiteral(" BETWEEN ") + Bound(lower) + QStringLiteral(" AND ") + Bound(upper);
}

TOxaInSubQueryConstraint::TOxaInSubQueryConstraint(const IOxaTableNodePtr& node, const QString& value,
                                                   TOxaMetaData_Field* field, bool trustedSQL)
    : TOxaSimpleQueryConstraint(node, value, field), m_trustedSQL(trustedSQL) {}

// Accepts either a list of keys or a whole subquery. The text is first tried as a list, and for a
// numeric key field "1, 2" becomes (column in (1,2)). Only when some item is not a key does
// m_trustedSQL decide whether the text may be used as SQL.
QString TOxaInSubQueryConstraint::GetSQLConstraint() {
  QString value = m_value.trimmed();
  // Blank text gives no condition at all, since an IN with nothing inside is not valid SQL.
  if (value.isEmpty()) return {};
  // A key list: each item, bare or in quotes, becomes a checked value of the key field's type.
  QString list = value;
  // One pair of outer parentheses is taken off, so "(1,2)" and "1,2" are read alike; the rebuilt
  // list gets its own pair. The original stays in value for the subquery case.
  if (list.startsWith(QLatin1Char('(')) && list.endsWith(QLatin1Char(')'))) list = list.mid(1, list.size() - 2);
  // Group 1 catches a quoted item, where a quote inside must be doubled. Group 2 catches a bare
  // item without quotes, commas or parentheses. Spaces around either form are allowed.
  static const QRegularExpression item(QStringLiteral("^\\s*(?:'((?:[^']|'')*)'|([^',()]*))\\s*$"));
  QStringList sqlItems;
  bool isList = true;
  for (const auto& raw : list.split(QLatin1Char(','))) {
    const auto match = item.match(raw);
    // An empty bare item, as in "1,,2", means the text is no key list. An empty quoted item still
    // counts, which is why the test asks whether group 1 took part and not whether it has text.
    if (!match.hasMatch() || (match.captured(2).trimmed().isEmpty() && !match.hasCaptured(1))) {
      isList = false;
      break;
    }
    // Doubled quotes are undone first, so 'it''s' becomes it's, and OxaSQLValueForField receives
    // the plain value and not text already escaped for SQL.
    const QString itemValue = match.hasCaptured(1)
                                  ? match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))
                                  : match.captured(2).trimmed();
    // A bare word that is no number is SQL, not a key.
    QString number;
    if (!match.hasCaptured(1) && !OxaParseSQLNumber(itemValue, number)) {
      isList = false;
      break;
    }
    sqlItems << OxaSQLValueForField(m_field, itemValue);
  }
  // One item that fails drops the whole list, including the items already converted. The original
  // text is then used only if m_trustedSQL is set, with parentheses added when it doesn't start
  // with one; otherwise an exception stops the query.
  if (isList) value = QLatin1Char('(') + sqlItems.join(QLatin1Char(',')) + QLatin1Char(')');
  else if (!m_trustedSQL) throw Exception(QStringLiteral("Ugyldig nøkkelliste: %1").arg(m_value));
  else if (!value.startsWith(QLatin1Char('('))) value = QLatin1Char('(') + value + QLatin1Char(')');
  return QLatin1Char('(') + Column() + QStringLiteral(" in ") + value + QLatin1Char(')');
}

// ---- List ------------------------------------------------------------------------------------------

std::shared_ptr<IOxaQueryConstraint> TOxaQueryConstraints::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < m_items.size());
  return m_items.at(index);
}

// Joins the conditions with AND and skips empty ones, such as a range with both ends open, so no
// dangling AND appears. The result is empty when no constraint restricts anything.
QString TOxaQueryConstraints::GetSQL() {
  QStringList parts;
  for (const auto& c : m_items) {
    const QString text = c->GetSQL();
    if (!text.isEmpty()) parts << text;
  }
  return parts.join(QStringLiteral(" AND "));
}

// Returns the index of the new item. Duplicates are not looked for, so adding the same constraint
// twice repeats its condition.
int TOxaQueryConstraints::Add(const std::shared_ptr<IOxaQueryConstraint>& constraint) {
  OXA_ASSERT(constraint);
  m_items.append(constraint);
  return int(m_items.size()) - 1;
}

// Lets the registered handlers compete for the text and has the winner build the constraint. The
// result is only returned, not added to this list; that takes a separate Add.
// InitOXA_QuerySystem_Imp must have run, or there are no handlers to ask.
std::shared_ptr<IOxaQueryConstraint> TOxaQueryConstraints::CreateFromText(IOxaNodeField* nodeField,
                                                                          const QString& text) {
  OXA_ASSERT(nodeField && nodeField->GetTableNode() && nodeField->GetField());
  OXA_ASSERT(!text.isEmpty());
  auto handlers = QueryConstraintHandlers();
  OXA_ASSERT(handlers);
  auto handler = handlers->FindBestHandler(*nodeField, text);
  // The normal handler scores 10 for any text, so with the standard set registered a handler is
  // always found. This covers a handler list that is empty.
  if (!handler) throw Exception(QStringLiteral("Komponent for å håndtere søk av type: '%1' mangler.").arg(text));
  return handler->CreateConstraint(*nodeField, text);
}

void TOxaQueryConstraints::WriteXML(IOxaManualXMLWriter& writer) {
  writer.WriteStartTag(QStringLiteral("Constraints"), true, false);
  for (const auto& c : m_items) c->WriteXML(writer);
  writer.WriteEndTag(QStringLiteral("Constraints"), true, false);
}

// Returns the first match. The node is compared by identity, so two nodes for the same table are
// kept apart, and constraints of a kind that can't be edited in the inspector are passed over even
// when node and field fit.
std::shared_ptr<IOxaQueryConstraint> TOxaQueryConstraints::FindEditableConstraint(const IOxaTableNode* node,
                                                                                  TOxaMetaData_Field* field) {
  for (const auto& c : m_items) {
    auto* editable = dynamic_cast<IOxaInspectorEditableQueryConstraint*>(c.get());
    if (editable && editable->GetTableNode().get() == node && editable->GetField() == field) return c;
  }
  return nullptr;
}

// ---- Handlers ----------------------------------------------------------------------------------------

namespace {

// Shared by the handlers below. A constraint type used here needs a constructor taking node, text
// and field in that order.
template <class Constraint>
std::shared_ptr<IOxaQueryConstraint> MakeConstraint(IOxaNodeField& nodeField, const QString& text) {
  return std::make_shared<Constraint>(nodeField.GetTableNode(), text, nodeField.GetField());
}

// The score of 40 beats the string handler's 30, so a field that is both a context field and a
// text field gets the full-text search.
class TOxaQueryConstraintHandler_ContextConstraint final : public IOxaQueryConstraintHandler {
 public:
  int GetScore(IOxaNodeField& nf, const QString&) override { return nf.GetField()->IsContextField() ? 40 : 0; }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nf, const QString& text) override {
    return MakeConstraint<TOxaContextConstraint>(nf, text);
  }
};

class TOxaQueryConstraintHandler_SimpleStringConstraint final : public IOxaQueryConstraintHandler {
 public:
  int GetScore(IOxaNodeField& nf, const QString&) override { return nf.GetField()->IsTextField() ? 30 : 0; }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nf, const QString& text) override {
    return MakeConstraint<TOxaSimpleStringConstraint>(nf, text);
  }
};

class TOxaQueryConstraintHandler_SimpleRangeConstraint final : public IOxaQueryConstraintHandler {
 public:
  // Text fields are left out, so two dots typed there are searched for as ordinary characters. On
  // other fields 30 beats the normal handler's 10, and "10..20" becomes a range instead of a
  // single value.
  int GetScore(IOxaNodeField& nf, const QString& text) override {
    return !nf.GetField()->IsTextField() && text.contains(QStringLiteral("..")) ? 30 : 0;
  }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nf, const QString& text) override {
    return MakeConstraint<TOxaSimpleRangeConstraint>(nf, text);
  }
};

class TOxaQueryConstraintHandler_SimpleNormalConstraint final : public IOxaQueryConstraintHandler {
 public:
  // The low fixed score makes this the fallback: it wins only when the more specific handlers
  // score 0.
  int GetScore(IOxaNodeField&, const QString&) override { return 10; }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nf, const QString& text) override {
    return MakeConstraint<TOxaSimpleNormalConstraint>(nf, text);
  }
};

class TOxaQueryConstraintHandler_NullConstraint final : public IOxaQueryConstraintHandler {
 public:
  // 45 is the highest score among the standard handlers, so #NULL works on every kind of field,
  // text and context fields included. The whole text must match; "#NULL " with a trailing space
  // does not.
  int GetScore(IOxaNodeField&, const QString& text) override {
    QString upper = text;
    // Only a to z are folded, by subtracting 32: n is 110 and becomes 78, which is N. Other
    // letters stay as they are, so none of them can turn into part of the keyword.
    for (auto& c : upper)
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return upper == QLatin1String("#NULL") ? 45 : 0;
  }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nf, const QString& text) override {
    return MakeConstraint<TOxaNullConstraint>(nf, text);
  }
};

class TOXAQueryConstraintHandlers final : public IOxaQueryConstraintHandlers {
 public:
  std::shared_ptr<IOxaQueryConstraintHandler> FindBestHandler(IOxaNodeField& nodeField, const QString& text) override {
    // Starts far below the scores in use, so even a handler scoring 0 can be picked when nothing
    // does better.
    int best = -1000;
    std::shared_ptr<IOxaQueryConstraintHandler> result;
    for (const auto& h : m_handlers) {
      const int score = h->GetScore(nodeField, text);
      // The strict comparison lets the handler registered first win a tie.
      if (score > best) {
        best = score;
        result = h;
      }
    }
    return result;
  }
  void Register(const std::shared_ptr<IOxaQueryConstraintHandler>& handler) override {
    OXA_ASSERT(handler);
    m_handlers.append(handler);
  }

 private:
  QList<std::shared_ptr<IOxaQueryConstraintHandler>> m_handlers;
};

class TOXAQueryConstraintReaders final : public IOxaQueryConstraintReaders {
 public:
  void Register(const std::shared_ptr<IOxaQueryConstraintReader>& reader) override {
    OXA_ASSERT(reader);
    // The check uses the same case-insensitive lookup as reading does, so "range" clashes with
    // "Range". Without it, the later reader would never be found.
    OXA_ASSERT_MSG(!FindByTypeName(reader->GetTypeName()),
                   QStringLiteral("Readerens type har samme navn som en annen readers type."));
    m_readers.append(reader);
  }
  std::shared_ptr<IOxaQueryConstraintReader> FindByTypeName(const QString& typeName) override {
    for (const auto& r : m_readers)
      if (r->GetTypeName().compare(typeName, Qt::CaseInsensitive) == 0) return r;
    return nullptr;
  }

 private:
  QList<std::shared_ptr<IOxaQueryConstraintReader>> m_readers;
};

// The pointer is empty until InitOXA_QuerySystem_Imp fills it. It is returned by reference so that
// init and finalize can replace it, and as a function-local static it exists from the first call,
// whatever the order of static initialisation.
std::shared_ptr<IOxaQueryConstraintReaders>& ReadersRef() {
  static std::shared_ptr<IOxaQueryConstraintReaders> readers;
  return readers;
}
std::shared_ptr<IOxaQueryConstraintHandlers>& HandlersRef() {
  static std::shared_ptr<IOxaQueryConstraintHandlers> handlers;
  return handlers;
}

QDomElement OnlyElementBelow(const QDomElement& element, const QString& name, const QString& error,
                             const QString& where) {
  // elementsByTagName looks through all descendants, not just direct children, so a nested element
  // of the same name counts too. None and more than one are both errors.
  const QDomNodeList found = element.elementsByTagName(name);
  if (found.size() != 1) RaiseInternalError(error, where);
  return found.at(0).toElement();
}

}  // namespace

std::shared_ptr<IOxaQueryConstraintReaders> QueryConstraintReaders() { return ReadersRef(); }
std::shared_ptr<IOxaQueryConstraintHandlers> QueryConstraintHandlers() { return HandlersRef(); }

// Lets other units add constraint kinds of their own. It works only between
// InitOXA_QuerySystem_Imp and FinalizeOXA_QuerySystem, since there is no registry outside that
// span.
void OxaRegisterConstraintReader(const std::shared_ptr<IOxaQueryConstraintReader>& reader) {
  OXA_ASSERT(reader);
  if (!ReadersRef())
    RaiseInternalError(QStringLiteral("Prosjektet må ha med (use) Oxa_QuerySystem_Imp på et tidligere tidspunkt"),
                       QStringLiteral("OxaRegisterConstraintReader"));
  ReadersRef()->Register(reader);
}

// Needs the same order of calls as the reader registration. A handler added here comes after the
// standard ones, so it must score higher than they do to win; an equal score is not enough.
void OxaRegisterConstraintHandler(const std::shared_ptr<IOxaQueryConstraintHandler>& handler) {
  OXA_ASSERT(handler);
  if (!HandlersRef())
    RaiseInternalError(QStringLiteral("Prosjektet må ha med (use) Oxa_QuerySystem_Imp på et tidligere tidspunkt"),
                       QStringLiteral("OxaRegisterConstraintHandler"));
  HandlersRef()->Register(handler);
}

// Builds both registries from scratch. Running it again discards whatever was added through the
// two register functions, so it belongs before them.
void InitOXA_QuerySystem_Imp() {
  ReadersRef() = std::make_shared<TOXAQueryConstraintReaders>();
  auto& readers = *ReadersRef();
  readers.Register(std::make_shared<TOxaConstraintReader<TOxaSimpleRangeConstraint>>(
      QStringLiteral("Range"), QStringLiteral("TOxaSimpleRangeConstraintReader")));
  readers.Register(std::make_shared<TOxaConstraintReader<TOxaContextConstraint>>(
      QStringLiteral("Context"), QStringLiteral("TOxaSimpleContextConstraintReader")));
  readers.Register(std::make_shared<TOxaConstraintReader<TOxaSimpleStringConstraint>>(
      QStringLiteral("String"), QStringLiteral("TOxaSimpleStringConstraintReader")));
  // This kind has a reader but no handler: typed text never produces it. It comes from
  // CreateInSubQueryConstraint or from a stored query.
  readers.Register(std::make_shared<TOxaConstraintReader<TOxaInSubQueryConstraint>>(
      QStringLiteral("InSubQuery"), QStringLiteral("TOxaInSubQueryConstraintReader")));
  readers.Register(std::make_shared<TOxaConstraintReader<TOxaSimpleNormalConstraint>>(
      QStringLiteral("Normal"), QStringLiteral("TOxaSimpleNormalConstraintReader")));
  readers.Register(
      std::make_shared<TOxaConstraintReader<TOxaNullConstraint>>(QStringLiteral("NULL"),
                                                                 QStringLiteral("TOxaNullConstraintReader")));

  // The order matters only for equal scores, where the earlier handler wins.
  HandlersRef() = std::make_shared<TOXAQueryConstraintHandlers>();
  auto& handlers = *HandlersRef();
  handlers.Register(std::make_shared<TOxaQueryConstraintHandler_ContextConstraint>());
  handlers.Register(std::make_shared<TOxaQueryConstraintHandler_SimpleStringConstraint>());
  handlers.Register(std::make_shared<TOxaQueryConstraintHandler_SimpleRangeConstraint>());
  handlers.Register(std::make_shared<TOxaQueryConstraintHandler_SimpleNormalConstraint>());
  handlers.Register(std::make_shared<TOxaQueryConstraintHandler_NullConstraint>());
}

// Afterwards the two accessors return null, and registering raises an error until init runs again.
// A reader or handler still held elsewhere lives on through its shared pointer.
void FinalizeOXA_QuerySystem() {
  ReadersRef().reset();
  HandlersRef().reset();
}

// ---- Reading ------------------------------------------------------------------------------------------

std::shared_ptr<IOxaQueryConstraint> TOxaSimpleQueryConstraintReader::CreateFromDOMConstraint(
    const QDomElement& element, IOxaInternalIDMapping* mapping) {
  OXA_ASSERT(!element.isNull() && mapping);
  const QString where = ClassName() + QStringLiteral(".CreateFromDOMConstraint");
  const QString type = OXA_XDom::GetAttributeValue(element, QStringLiteral("Type"), QString());
  // Guards against an element being handed to the wrong reader, which would otherwise build a
  // constraint of another kind from the same value. Case is ignored, as in FindByTypeName.
  if (type.compare(GetTypeName(), Qt::CaseInsensitive) != 0)
    RaiseInternalError(
        QStringLiteral("Uoverenstemmelse med typename. Var: %1, skulle ha vært: %2").arg(type, GetTypeName()), where);
  const QDomElement valueElement = OnlyElementBelow(element, QStringLiteral("Value"),
                                                    QStringLiteral("Ikke entyding <Value> element i <Constraint>"),
                                                    where);
  const QString value = OXA_XDom::GetElementText(valueElement);
  const QDomElement ref = OnlyElementBelow(element, QStringLiteral("FieldRef"),
                                           QStringLiteral("Ikke entyding <FieldRef> element i <Constraint>"), where);
  // A missing attribute reads as -1, which the two checks below turn into an error that names the
  // attribute.
  const int nodeID = OxaStrToInt(OXA_XDom::GetAttributeValue(ref, QStringLiteral("NodeID"), QStringLiteral("-1")));
  const int fieldID = OxaStrToInt(OXA_XDom::GetAttributeValue(ref, QStringLiteral("FieldID"), QStringLiteral("-1")));
  if (nodeID == -1) RaiseInternalError(QStringLiteral("Manglende NodeID i <FieldRef> element"), where);
  if (fieldID == -1) RaiseInternalError(QStringLiteral("Manglende FieldID i <FieldRef> element"), where);
  // The stored number belongs to the query as it was saved, so the mapping translates it to a node
  // in the current one. Other negative numbers skip the mapping and end in the same error as an
  // unknown node.
  auto node = nodeID < 0 ? nullptr : mapping->GetNode(nodeID);
  if (!node) throw Exception(QStringLiteral("Klarte ikke avbilde nodeID=%1 til gjeldende node").arg(nodeID));
  // The field is sought in the mapped node's own table, so a field ID from another table is
  // rejected here.
  auto* field = node->GetTable()->FindFieldByID(fieldID);
  if (!field)
    RaiseInternalError(QStringLiteral("Klarte ikke finne felt med ID=%1 i tabellnoden: %2")
                           .arg(fieldID)
                           .arg(node->GetTable()->NAVN()));
  auto constraint = CreateConstraint(node, field, value);
  OXA_ASSERT(constraint);
  return constraint;
}

// Gives callers this constraint without exposing its class. With trustedSQL false, text that is no
// key list makes GetSQLConstraint throw when the SQL is built, not here.
std::shared_ptr<IOxaQueryConstraint> CreateInSubQueryConstraint(const IOxaTableNodePtr& node, const QString& value,
                                                                TOxaMetaData_Field* field, bool trustedSQL) {
  return std::make_shared<TOxaInSubQueryConstraint>(node, value, field, trustedSQL);
}

}  // namespace oxa
