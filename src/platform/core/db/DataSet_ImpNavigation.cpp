// Moving through a data set: the current record, bookmarks and locate. Moving posts a pending
// edit first, and fetches as far as the move needs.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"

#include <algorithm>

namespace oxa::db {

// Keeps one current record number, cur, and two flags that tell whether a move ran against either
// end. A move settles a pending edit, changes cur, calls scrolled() if the record is another one,
// and sets the flags. next() and prior() step cur themselves; the other moves go through moveTo(),
// which keeps the number within the rows held and sets cur to -1 when there are none. Bookmarks
// and locate() first find a record number and then hand it to moveTo().
bool DataSet::eof() const { return d->nav.eof; }
bool DataSet::bof() const { return d->nav.bof; }
bool DataSet::isEmpty() const { return d->rows.empty(); }
int DataSet::recordCount() const { return d->rows.count(); }
int DataSet::recNo() const { return d->nav.cur; }

// Leaves bof and eof to the callers. Returns true only when cur became another record, and
// scrolled() runs only then.
bool DataSetImp::Navigation::moveTo(int record, bool fetchIfNeeded) {
  s.checkActive();
  s.checkNotOpening();
  s.ds.checkBrowseMode();
  // With 100 rows held, a readBuffer of 50 and record 250, this asks for max(50, 151) rows at
  // once; a short move still reads a full buffer.
  if (fetchIfNeeded)
    while (record >= s.rows.count() && !s.cursor.allFetched)
      s.fetchMore(std::max(s.readBuffer, record - s.rows.count() + 1));
  if (s.rows.empty()) {
    cur = -1;
    return false;
  }
  record = std::clamp(record, 0, s.rows.count() - 1);
  if (record == cur) return false;
  cur = record;
  s.scrolled();
  return true;
}

void DataSet::first() {
  d->checkActive();
  d->nav.moveTo(0, false);
  d->nav.bof = true;
  d->nav.eof = d->rows.empty();
}

void DataSet::last() {
  d->checkActive();
  checkBrowseMode();
  // Needed before recordCount() is read, which counts only the rows fetched so far.
  fetchAll();
  d->nav.moveTo(recordCount() - 1, false);
  d->nav.eof = true;
  d->nav.bof = d->rows.empty();
}

void DataSet::next() {
  d->checkActive();
  d->checkNotOpening();
  checkBrowseMode();
  DataSetImp::Navigation& nav = d->nav;
  // Rows are fetched only when cur is on the last one held; if none come, cur stays there and eof
  // tells the caller.
  if (nav.cur + 1 < recordCount() || (!d->cursor.allFetched && fetchMore(d->readBuffer) > 0)) {
    ++nav.cur;
    nav.bof = nav.eof = false;
    d->scrolled();
  } else {
    nav.eof = true;
  }
}

void DataSet::prior() {
  d->checkActive();
  d->checkNotOpening();
  checkBrowseMode();
  DataSetImp::Navigation& nav = d->nav;
  if (nav.cur > 0) {
    --nav.cur;
    nav.bof = nav.eof = false;
    d->scrolled();
  } else {
    nav.bof = true;
  }
}

int DataSet::moveBy(int distance) {
  d->checkActive();
  checkBrowseMode();
  DataSetImp::Navigation& nav = d->nav;
  const int from = nav.cur;
  int target = nav.cur + distance;
  if (distance > 0)
    while (target >= recordCount() && !d->cursor.allFetched)
      fetchMore(std::max(d->readBuffer, target - recordCount() + 1));
  // Judged before moveTo() clamps the target: from recNo 7 of 10 rows, a distance of 5 gives
  // target 12, so eof is set, cur ends at 9 and 2 is returned.
  const bool pastEnd = target >= recordCount();
  const bool beforeStart = target < 0;
  nav.moveTo(target, false);
  nav.eof = pastEnd || d->rows.empty();
  nav.bof = beforeStart || d->rows.empty();
  return nav.cur - from;
}

void DataSet::setRecNo(int record) {
  d->nav.moveTo(record, true);
  d->nav.eof = d->nav.bof = d->rows.empty();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks: the record's identity and its place, so a bookmark survives records inserted or
// removed before it.

QByteArray DataSet::bookmark() const { return d->nav.bookmark(); }

// Twelve bytes, low byte first: eight of the id, then four of the record number, so that 300 is
// stored as 2C 01 00 00. Empty without a current record.
QByteArray DataSetImp::Navigation::bookmark() const {
  if (cur < 0) return {};
  const quint64 id = Rows::idOf(s.rows.at(cur));
  QByteArray b;
  b.reserve(12);
  for (int i = 0; i < 8; ++i) b.append(char(id >> (8 * i)));
  const quint32 hint = quint32(cur);
  for (int i = 0; i < 4; ++i) b.append(char(hint >> (8 * i)));
  return b;
}

int DataSetImp::Navigation::recordOfBookmark(const QByteArray& bookmark) const {
  if (bookmark.size() != 12) return -1;
  // Byte by byte: the compiler cannot see that a 12-byte array is never the shared empty one.
  quint64 id = 0;
  // The cast to uchar keeps a byte of 0x80 or more from being sign-extended over the bytes already
  // read.
  for (int i = 7; i >= 0; --i) id = (id << 8) | uchar(bookmark.at(i));
  quint32 rawHint = 0;
  for (int i = 11; i >= 8; --i) rawHint = (rawHint << 8) | uchar(bookmark.at(i));
  const qint32 hint = qint32(rawHint);
  const int n = s.rows.count();
  if (hint >= 0 && hint < n && Rows::idOf(s.rows.at(hint)) == id) return hint;
  // Inserts and deletes move records by a few places; look near the old place first.
  for (int dist = 1; dist < n; ++dist) {
    // For a hint of 10 the order is 9, 11, 8, 12 and so on; the id alone decides a match, the hint
    // only shortens the search.
    const int a = hint - dist, b = hint + dist;
    if (a < 0 && b >= n) break;
    if (a >= 0 && a < n && Rows::idOf(s.rows.at(a)) == id) return a;
    if (b >= 0 && b < n && Rows::idOf(s.rows.at(b)) == id) return b;
  }
  return -1;
}

bool DataSet::bookmarkValid(const QByteArray& bookmark) const { return d->nav.recordOfBookmark(bookmark) >= 0; }

void DataSet::gotoBookmark(const QByteArray& bookmark) {
  const int r = d->nav.recordOfBookmark(bookmark);
  if (r < 0) throw DbError(QStringLiteral("Fant ikke posten igjen"));
  d->nav.moveTo(r, false);
  d->nav.eof = d->nav.bof = false;
}

// ---------------------------------------------------------------------------------------------
// Locate

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
  return d->nav.locate(fields, values, options);
}

// Searches from record 0, wherever the current record is, and fetches as it goes. A miss returns
// before moveTo(), so cur and both flags are not set here.
bool DataSetImp::Navigation::locate(const QString& fieldNames, const QVariantList& values,
                                    DataSet::LocateOptions options) {
  s.checkActive();
  const QStringList names = splitNames(fieldNames);
  if (names.size() != values.size()) throw DbError(QStringLiteral("Feil antall verdier for søk i datasettet"));
  std::vector<const Field*> fs;
  QStringList wanted;
  for (int i = 0; i < names.size(); ++i) {
    const Field& f = s.fields.byName(names[i]);
    fs.push_back(&f);
    QVariant v = values[i];
    // A fragment need not be a value of the field's type, so partial and case-insensitive searches
    // use the text of the value as given.
    if (!(options & (DataSet::CaseInsensitive | DataSet::PartialKey))) {
      try {
        v = normalise(v, f);
      } catch (const DbError&) {
        return false;  // no record can hold a value that is no value of the type
      }
    }
    // A null string marks a wanted null, which below matches only a null field.
    wanted << (v.isNull() || !v.isValid() ? QString() : matchText(v, f));
  }
  const Qt::CaseSensitivity cs = options & DataSet::CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
  for (int r = 0;; ++r) {
    if (r >= s.rows.count()) {
      if (s.cursor.allFetched || s.fetchMore(std::max(s.readBuffer, 100)) == 0) return false;
    }
    bool match = true;
    for (size_t i = 0; match && i < fs.size(); ++i) {
      const QVariant v = s.valueAt(r, fs[i]->index());
      const bool isNull = v.isNull() || !v.isValid();
      if (wanted[int(i)].isNull()) {
        match = isNull;
      } else if (isNull) {
        match = false;
      } else {
        const QString have = matchText(v, *fs[i]);
        match = options & DataSet::PartialKey ? have.startsWith(wanted[int(i)], cs)
                                              : have.compare(wanted[int(i)], cs) == 0;
      }
    }
    if (match) {
      moveTo(r, false);
      eof = bof = false;
      return true;
    }
  }
}

}  // namespace oxa::db
