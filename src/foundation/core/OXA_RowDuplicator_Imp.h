#pragma once
// The row duplicator: copies the values of named columns from one data set into another. It reads
// the current row, or every row, of a source into memory, and later writes the stored rows into a
// target, filling only the target fields that are still empty. The copy set-ups paste the
// registration data of one object into another with it.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa {

// One stored value of a column.
struct TOxaRowDuplicator_RowInColumn {
  QVariant value;  // not set when isNull
  bool isNull = true;
};

// A column and its stored values, one per stored row in reading order.
class TOxaRowDuplicatorColumn {
 public:
  explicit TOxaRowDuplicatorColumn(const QString& name) : m_name(name) {}
  const QString& Name() const { return m_name; }
  int RowCount() const { return int(m_rows.size()); }
  const TOxaRowDuplicator_RowInColumn& Row(int index) const { return m_rows.at(size_t(index)); }
  void AddRow(TOxaRowDuplicator_RowInColumn row) { m_rows.push_back(std::move(row)); }

 private:
  QString m_name;
  std::vector<TOxaRowDuplicator_RowInColumn> m_rows;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaRowDuplicator final : public IOxaRowDuplicator {
 public:
  // editSingleRow: a single stored row edits a non-empty browsing target instead of inserting.
  explicit TOxaRowDuplicator(bool editSingleRow) : m_editSingleRow(editSingleRow) {}

  QStringList& GetColumnNames() override { return m_columnNames; }
  void ReadCurrentRow(db::DataSet& dataSet) override;
  void ReadAllRows(db::DataSet& dataSet) override;
  int WriteTo(db::DataSet& dataSet) override { return WriteRows(dataSet); }
  // Writes the stored rows into the data set and answers how many there were.
  int WriteRows(db::DataSet& dataSet);
  void AddColumns(const QStringList& columns) override { m_columnNames += columns; }

  // The live list of names; callers may add to it.
  QStringList& ColumnNames() { return m_columnNames; }
  int RowCount() const { return m_columns.empty() ? 0 : m_columns.front()->RowCount(); }
  // The columns in name order (letter case ignored).
  int ColumnCount() const { return int(m_columns.size()); }
  const TOxaRowDuplicatorColumn& Column(int index) const { return *m_columns.at(size_t(index)); }

 private:
  void RebuildColumns();
  TOxaRowDuplicatorColumn& MustFindColumn(const QString& name);
  void ReadRow(db::DataSet& dataSet);
  // True when it started the edit or insert the row went into.
  bool InternalWriteRow(int row, db::DataSet& target, bool editFlag);

  QStringList m_columnNames;
  std::vector<std::unique_ptr<TOxaRowDuplicatorColumn>> m_columns;
  bool m_editSingleRow;
};

}  // namespace oxa
