/*
 * Turns a path text such as A->B.C into a chain of atoms and follows it from a table node to the
 * node at its end. The compiler splits the text into tokens and resolves each name against the
 * metadata: the first names the start table, and each later one must lead over a single foreign
 * key. A dot picks the key by its field, an arrow by the table it relates to. The node functions
 * then turn each key into a child node, found or added.
 */
#include "OXA_PathExpressions.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_QuerySystem_Imp.h"

namespace oxa {

TOXAPathExpression::TOXAPathExpression() = default;
TOXAPathExpression::~TOXAPathExpression() = default;

// The atom stays owned by the expression, so the pointer is good only as long as the expression
// lives.
TOXAPathExpressionAtom* TOXAPathExpression::GetAtom(int index) {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_atoms.at(size_t(index)).get();
}

int TOXAPathExpression::AddAtom(std::unique_ptr<TOXAPathExpressionAtom> atom) {
  OXA_ASSERT(atom);
  m_atoms.push_back(std::move(atom));
  return Count() - 1;
}

TOXAPathExpressionCompiler::TOXAPathExpressionCompiler(std::shared_ptr<IOXAMetaData> model)
    : m_model(std::move(model)) {
  OXA_ASSERT(m_model);
}

// Splits A->B.C into A, ->, B, . and C. A lone > counts as an arrow, a - without > after it
// belongs to the name, and blanks are kept as part of names.
void TOXAPathExpressionCompiler::Tokenize(const QString& text) {
  m_tokens.clear();
  QString name;
  auto flush = [&] {
    // Empty names are dropped, so two separators in a row reach Compile as neighbours and are
    // refused there.
    if (!name.isEmpty()) m_tokens << name;
    name.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('-') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('>')) {
      flush();
      m_tokens << QStringLiteral("->");
      // Skips the > of the pair, which would otherwise give a second arrow.
      ++i;
    } else if (c == QLatin1Char('.')) {
      flush();
      m_tokens << QStringLiteral(".");
    } else if (c == QLatin1Char('>')) {
      flush();
      m_tokens << QStringLiteral("->");
    } else {
      name += c;
    }
  }
  flush();
}

TOxaMetaData_Table* TOXAPathExpressionCompiler::FindTable(const QString& name, const QString& expression) {
  TOxaMetaData_Table* found = nullptr;
  for (int i = 0; i < m_model->TableCount(); ++i) {
    auto* table = m_model->GetTable(i);
    if (table->GetNameWithoutSchema().compare(name, Qt::CaseInsensitive) != 0) continue;
    // The search goes on after a match because a path gives no schema: two tables of the same name
    // in different schemas must raise, not let the first one win.
    if (found)
      RaiseInternalError(QStringLiteral("Tabellnavnet [%1] er ikke unikt.").arg(name),
                         QStringLiteral("TOxaMetaData.FindTableByName"));
    found = table;
  }
  if (!found)
    throw Exception(QStringLiteral("Fant ikke tabellnavnet: %1 referrert i sti-uttrykket: %2").arg(name, expression));
  return found;
}

std::shared_ptr<IOXAPathExpression> TOXAPathExpressionCompiler::Compile(const QString& text) {
  OXA_ASSERT(m_model);
  // A new expression each time, so results handed out by earlier calls do not change. Empty text
  // gives one without atoms, which GetNodeForPathExpression takes as the start node itself.
  m_expression = std::make_shared<TOXAPathExpression>();
  Tokenize(text);
  enum State { Start, AfterDot, AfterArrow, AfterName } state = Start;
  const QString keysText = QStringLiteral("Det må finnes nøyaktig én fremmednøkkel mellom tabellene: ");
  for (const auto& token : m_tokens) {
    if (token == QLatin1String(".") || token == QLatin1String("->")) {
      if (state == AfterDot || state == AfterArrow)
        throw Exception(QStringLiteral("Syntax feil i Sti-uttrykk: ") + text);
      // With no table to start from an arrow leads nowhere; a leading dot is refused at the name.
      if (state == Start && token == QLatin1String("->"))
        throw Exception(
            QStringLiteral("Ugyldig sti-uttrykk, \"->\" kan ikke være første tegn i sti-uttrykket. (%1)").arg(text));
      state = token == QLatin1String(".") ? AfterDot : AfterArrow;
      continue;
    }
    auto atom = std::make_unique<TOXAPathExpressionAtom>(token);
    auto* raw = atom.get();
    const int count = m_expression->AddAtom(std::move(atom)) + 1;
    // count includes the atom just added, so the one before it is at count - 2. Its table is where
    // this step starts.
    TOxaMetaData_Table* previous = count >= 2 ? m_expression->GetAtom(count - 2)->GetTable() : nullptr;
    switch (state) {
      case Start:
        OXA_ASSERT(count == 1);
        raw->SetTable(FindTable(token, text));
        break;
      case AfterDot: {
        if (count < 2)
          throw Exception(
              QStringLiteral("Ugyldig sti-uttrykk, \".\" kan ikke være første tegn i sti-uttrykket. (%1)").arg(text));
        OXA_ASSERT(previous);
        auto* field = previous->FindFieldByName(token);
        if (!field)
          throw Exception(QStringLiteral("Ugyldig sti-uttrykk: Feltet \"%1\" finnes ikke i tabellen: \"%2\".\r\n\r\n"
                                         "Sti-uttrykket var: %3")
                              .arg(token, previous->NAVN(), text));
        auto* key = m_model->FindForeignKeyOfField(field);
        if (!key)
          throw Exception(QStringLiteral("Feltet %1 i sti-uttrykket: %2 synes ikke å være et \"singulært\" "
                                         "fremmednøkkelfelt, som det må være for å brukes i sti-uttrykk.")
                              .arg(field->NAVN(), text));
        OXA_ASSERT(key->GetFromTable() == previous);
        // The atom takes the table the key leads to, not the one holding the field, so the next
        // step goes on from there.
        raw->SetField(field, key->GetToTable());
        raw->SetForeignKey(key);
        break;
      }
      case AfterArrow:
      case AfterName: {
        auto* table = FindTable(token, text);
        raw->SetTable(table);
        if (state == AfterName) break;  // a name right after a name cannot happen: names are separated
        OXA_ASSERT(previous);
        // An arrow names only the table, so exactly one key must relate the two. With none or
        // several the path is refused; a dot with the key's field can tell several apart.
        auto keys = previous->GetForeignKeysToRelatedTable(table);
        const int n = keys ? keys->Count() : 0;
        if (n == 0)
          throw Exception(keysText + QStringLiteral("%1 og %2 , men ingen ble funnet. Sti-uttrykk: %3")
                                         .arg(previous->NAVN(), table->NAVN(), text));
        if (n > 1) {
          const QString message = keysText + QStringLiteral("%1 og %2 , men istedet ble: %3 funnet. Sti-uttrykk: %4")
                                                 .arg(previous->NAVN(), table->NAVN())
                                                 .arg(n)
                                                 .arg(text);
          DebugWindow().Print(message);
          // Lists the competing keys in the debug window, since the exception gives only their
          // number.
          for (int k = 0; k < n; ++k) DebugWindow().Print(keys->GetForeignKey(k)->Describe());
          throw Exception(message);
        }
        raw->SetForeignKey(keys->GetForeignKey(0));
        break;
      }
    }
    // Reached for names only; separators set their own state and continue above.
    state = AfterName;
  }
  return m_expression;
}

// With reuse, a child already standing for this foreign key is returned, so paths with a common
// beginning share nodes. Without it each call adds another child, even for the same key. The first
// atom of a compiled path has no key and must not be passed.
IOxaTableNodePtr GetChildNodeForAtom(const IOxaTableNodePtr& node, TOXAPathExpressionAtom* atom, bool reuse) {
  OXA_ASSERT(node && atom && atom->GetForeignKey());
  if (reuse) {
    if (auto child = node->GetChildNodes()->FindByForeignKey(atom->GetForeignKey())) return child;
  }
  return node->AddChildNodeForForeignKey(atom->GetForeignKey());
}

IOxaTableNodePtr GetNodeForPathExpression(const IOxaTableNodePtr& node, IOXAPathExpression* expression, bool reuse) {
  OXA_ASSERT(node && expression);
  if (expression->Count() == 0) return node;
  // Compares table objects, so the path must start at this node's table and be compiled from the
  // same metadata.
  OXA_ASSERT(expression->GetAtom(0)->GetTable() == node->GetTable());
  IOxaTableNodePtr current = node;
  // Starts at 1, as atom 0 is the given node. A path of three atoms takes two steps and returns
  // the second child.
  for (int i = 1; i < expression->Count(); ++i) current = GetChildNodeForAtom(current, expression->GetAtom(i), reuse);
  return current;
}

IOxaTableNodePtr GetNodeForPath(const IOxaTableNodePtr& node, const QString& path, bool reuse) {
  OXA_ASSERT(node);
  TOXAPathExpressionCompiler compiler(node->GetMetaData());
  auto expression = compiler.Compile(path);
  OXA_ASSERT(expression);
  // The whole path has been compiled before any node is added, so a faulty path raises with the
  // tree unchanged.
  return GetNodeForPathExpression(node, expression.get(), reuse);
}

}  // namespace oxa
