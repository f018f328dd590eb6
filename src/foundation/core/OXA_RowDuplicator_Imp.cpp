/*
 * Copies rows between data sets by way of memory. A read builds the columns anew from the list of
 * names and adds one value to each column per row, so an index means the same row in every column.
 * A write takes the rows back by that index and fills the empty fields of the target. Names added
 * after a read have no effect on a write until the next read.
 */
#include "OXA_RowDuplicator_Imp.h"

#include "db/DataSet.h"

#include <algorithm>

namespace oxa {

namespace {
const QString kClassName = QStringLiteral("TOxaRowDuplicator");

bool lessNoCase(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
}  // namespace

std::shared_ptr<IOxaRowDuplicator> CreateRowDuplicator(bool editSingleRow) {
  return std::make_shared<TOxaRowDuplicator>(editSingleRow);
}

void TOxaRowDuplicator::RebuildColumns() {
  // Dropping the columns drops their stored rows too, so a new read replaces the earlier one.
  m_columns.clear();
  for (const QString& name : m_columnNames) {
    // A name given twice is one column: the columns must all hold the same number of rows.
    const bool known = std::any_of(m_columns.begin(), m_columns.end(), [&](const auto& c) {
      return QString::compare(c->Name(), name, Qt::CaseInsensitive) == 0;
    });
    if (!known) m_columns.push_back(std::make_unique<TOxaRowDuplicatorColumn>(name));
  }
  // MustFindColumn searches by halving and relies on this order; both must compare names the same
  // way.
  std::stable_sort(m_columns.begin(), m_columns.end(),
                   [](const auto& a, const auto& b) { return lessNoCase(a->Name(), b->Name()); });
}

TOxaRowDuplicatorColumn& TOxaRowDuplicator::MustFindColumn(const QString& name) {
  const auto it = std::lower_bound(m_columns.begin(), m_columns.end(), name,
                                   [](const auto& c, const QString& n) { return lessNoCase(c->Name(), n); });
  // The search gives the first name not less than the one sought, which may be another: with
  // ANTALL and NAVN stored, "kode" lands on NAVN and is refused here.
  if (it == m_columns.end() || QString::compare((*it)->Name(), name, Qt::CaseInsensitive) != 0)
    RaiseInternalError(QStringLiteral("Klarte ikke finne kolonne med navn: ") + name +
                           QStringLiteral(" i listen over kolonner som skal kopieres"),
                       kClassName + QStringLiteral(".MustFindColumn"));
  return **it;
}

void TOxaRowDuplicator::ReadRow(db::DataSet& dataSet) {
  // Every column gets exactly one value per row, also when a name was given twice.
  std::vector<const TOxaRowDuplicatorColumn*> done;
  for (const QString& name : m_columnNames) {
    TOxaRowDuplicatorColumn& column = MustFindColumn(name);
    if (std::find(done.begin(), done.end(), &column) != done.end()) continue;
    const db::Field& field = dataSet.fieldByName(name);
    TOxaRowDuplicator_RowInColumn row;
    row.isNull = field.isNull();
    if (!row.isNull) row.value = field.value();
    column.AddRow(std::move(row));
    done.push_back(&column);
  }
}

void TOxaRowDuplicator::ReadCurrentRow(db::DataSet& dataSet) {
  RebuildColumns();
  ReadRow(dataSet);
}

void TOxaRowDuplicator::ReadAllRows(db::DataSet& dataSet) {
  RebuildColumns();
  // Reading moves the source's cursor, so its place is kept and restored on success and on failure
  // alike, if the bookmark is still valid.
  const QByteArray bookmark = dataSet.bookmark();
  try {
    dataSet.first();
    while (!dataSet.eof()) {
      ReadRow(dataSet);
      dataSet.next();
    }
  } catch (...) {
    if (dataSet.bookmarkValid(bookmark)) dataSet.gotoBookmark(bookmark);
    throw;
  }
  if (dataSet.bookmarkValid(bookmark)) dataSet.gotoBookmark(bookmark);
}

bool TOxaRowDuplicator::InternalWriteRow(int row, db::DataSet& target, bool editFlag) {
  OXA_ASSERT(row >= 0 && row < RowCount());
  bool started = false;
  switch (target.state()) {
    case db::DataSetState::Browse:
      // An empty target has no record to edit, so it gets an insert even when editing is asked
      // for.
      if (editFlag && !target.isEmpty()) target.edit();
      else target.insert();
      started = true;
      break;
    case db::DataSetState::Edit:
    case db::DataSetState::Insert: break;
    default:
      RaiseInternalError(QStringLiteral("Datasettets tilstand tillater ikke å skrive til raden"),
                         kClassName + QStringLiteral(".InternalWriteRow"));
  }
  try {
    for (const auto& column : m_columns) {
      db::Field& field = target.fieldByName(column->Name());
      const TOxaRowDuplicator_RowInColumn& stored = column->Row(row);
      // A value already in the target wins: with A = 5 and B null there, a stored row of A = 7 and
      // B = 3 gives A = 5 and B = 3.
      if (field.isNull() && !stored.isNull) field.setValue(stored.value);
    }
  } catch (...) {
    if (started) target.cancel();
    throw;
  }
  return started;
}

int TOxaRowDuplicator::WriteRows(db::DataSet& dataSet) {
  const int rows = RowCount();
  if (rows == 1) {
    // A single row is left unposted, so the caller can still change, post or cancel it.
    InternalWriteRow(0, dataSet, m_editSingleRow);
  } else if (rows > 1) {
    for (int i = 0; i < rows; ++i) {
      // If the caller already had a record open, the first row goes into it; the later ones each
      // get an insert of their own.
      const bool started = InternalWriteRow(i, dataSet, false);
      try {
        dataSet.post();
      } catch (...) {
        // A record started here must not be left half made in the target; one the caller had
        // started stays the caller's, with what was typed in it.
        if (started && dataSet.state() == db::DataSetState::Insert) dataSet.cancel();
        throw;
      }
      // The next row needs browse mode to start its own insert; in a record still open it would
      // only fill the fields left empty.
      if (dataSet.state() != db::DataSetState::Browse)
        RaiseInternalError(QString::fromLatin1(dataSet.metaObject()->className()) + QStringLiteral(" with name: ") +
                               dataSet.objectName() +
                               QStringLiteral(" is not in browse mode after post. (We've seen this happen if a master "
                                              "dataset currently also has a post pending. (then the solution is to "
                                              "post the master before the detail))"),
                           kClassName + QStringLiteral(".WriteTo"));
    }
  }
  return rows;
}

}  // namespace oxa
