#pragma once
// Path expressions: a short text naming a table reached from a start table, such as
// TING.EIER_ID (follow a foreign-key field) or TING->EIER (follow the one key between two tables).
// The compiler turns the text into atoms; the node functions walk or grow a node tree along them.

#include "oxa_search_core_export.h"
#include "OXA_TableNodes.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace oxa {

class TOXAPathExpressionAtom;

class IOXAPathExpression {
 public:
  virtual ~IOXAPathExpression() = default;
  virtual int Count() = 0;
  virtual TOXAPathExpressionAtom* GetAtom(int index) = 0;
  // The expression owns the atom from now on.
  virtual int AddAtom(std::unique_ptr<TOXAPathExpressionAtom> atom) = 0;
};

class IOxaPathExpressionCompiler {
 public:
  virtual ~IOxaPathExpressionCompiler() = default;
  virtual std::shared_ptr<IOXAPathExpression> Compile(const QString& text) = 0;
};

class TOXAPathExpression final : public IOXAPathExpression {
 public:
  TOXAPathExpression();
  ~TOXAPathExpression() override;
  int Count() override { return int(m_atoms.size()); }
  TOXAPathExpressionAtom* GetAtom(int index) override;
  int AddAtom(std::unique_ptr<TOXAPathExpressionAtom> atom) override;

 private:
  std::vector<std::unique_ptr<TOXAPathExpressionAtom>> m_atoms;
};

class OXA_SEARCH_CORE_EXPORT TOXAPathExpressionCompiler final : public IOxaPathExpressionCompiler {
 public:
  explicit TOXAPathExpressionCompiler(std::shared_ptr<IOXAMetaData> model);
  std::shared_ptr<IOXAPathExpression> Compile(const QString& text) override;

 private:
  void Tokenize(const QString& text);
  TOxaMetaData_Table* FindTable(const QString& name, const QString& expression);

  std::shared_ptr<IOXAMetaData> m_model;
  std::shared_ptr<IOXAPathExpression> m_expression;
  QStringList m_tokens;
};

// The node the expression leads to from the node: with no atoms the node itself; otherwise the first
// atom must name the node's table and each further atom gives a child (an existing one of the same
// key when reuse is on).
IOxaTableNodePtr GetNodeForPathExpression(const IOxaTableNodePtr& node, IOXAPathExpression* expression, bool reuse);
OXA_SEARCH_CORE_EXPORT IOxaTableNodePtr GetNodeForPath(const IOxaTableNodePtr& node, const QString& path, bool reuse);
IOxaTableNodePtr GetChildNodeForAtom(const IOxaTableNodePtr& node, TOXAPathExpressionAtom* atom, bool reuse);

}  // namespace oxa
