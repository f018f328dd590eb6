/*
 * Gives the metadata model's tests three ways to a database: a connection that logs statements
 * before forwarding them, one that answers from tables in memory, and rows written to the real
 * test database under ids derived from the process id. For the in-memory way a FakeMetaData is
 * filled first; connection() then freezes a copy of it into an answerer, and FakeConnection turns
 * the table the answerer picks into a row cursor or a single value. The answerer chooses by
 * fragments of the statement's text, so it depends on how the statements are worded. Caught
 * notices go to one list shared by the whole process.
 */
#include "MetaDataTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "L1basis.h"
#include "OXA_Basis.h"

#include <QtCore/QRegularExpression>

#include <unistd.h>

namespace oxa::test {

void startMetaDataModules() {
  static bool started = false;
  if (!started) {
    InitL1basis();
    InitOXA_Basis();
    // Set only after both calls have returned: if one of them throws, the next call runs both
    // again.
    started = true;
  }
  // Done on every call, not just the first, so that a test which begins here does not find an
  // earlier test's notices.
  caughtNotices().clear();
  SetMetaDataNoticeSink([](const QString& text) { caughtNotices().append(text); });
}

QStringList& caughtNotices() {
  static QStringList notices;
  return notices;
}

QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    // Empty text is the answer for no error, so an error whose message is empty needs a text of
    // its own. Exceptions of other types pass through to the test.
    return e.message().isEmpty() ? QStringLiteral("(an error without text)") : e.message();
  }
  return {};
}

// RecordingConnection -----------------------------------------------------------------------------------

std::unique_ptr<IOxaMetaDataRows> RecordingConnection::OpenRows(const QString& sql) {
  // Recorded before it is passed on, here and in the methods below, so a statement that fails is
  // in the list too.
  statements.append(sql);
  return m_inner->OpenRows(sql);
}

void RecordingConnection::ExecuteSQL(const QString& sql) {
  statements.append(sql);
  m_inner->ExecuteSQL(sql);
}

qint64 RecordingConnection::SelectInteger(const QString& sql, qint64 defaultValue) {
  statements.append(sql);
  return m_inner->SelectInteger(sql, defaultValue);
}

QString RecordingConnection::SelectString(const QString& sql, const QString& defaultValue) {
  statements.append(sql);
  return m_inner->SelectString(sql, defaultValue);
}

// FakeConnection ------------------------------------------------------------------------------------------

namespace {

class FakeRows final : public IOxaMetaDataRows {
 public:
  explicit FakeRows(FakeTable table) : m_table(std::move(table)) {}
  // The cursor stands on the first row from the start, and an empty table is at its end at once.
  bool Eof() const override { return m_row >= m_table.rows.size(); }
  void Next() override { ++m_row; }
  bool HasField(const QString& name) const override { return index(name) >= 0; }
  bool IsNull(const QString& name) const override { return value(name).isNull(); }
  QString AsString(const QString& name) const override { return value(name).toString(); }
  qint64 AsInteger(const QString& name) const override {
    const QVariant v = value(name);
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // Null reads as 0, but text that is no number raises: "12" gives 12, while "J" gives the error
    // "'J' er ikke et gyldig heltall".
    if (!ok) throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(v.toString()));
    return n;
  }
  QByteArray AsBytes(const QString& name) const override { return value(name).toByteArray(); }

 private:
  int index(const QString& name) const {
    for (int i = 0; i < m_table.columns.size(); ++i)
      if (QString::compare(m_table.columns[i], name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QVariant value(const QString& name) const {
    const int i = index(name);
    // Checked before the end of the rows, so a wrong column name is reported as such even when the
    // result is empty.
    if (i < 0) throw Exception(QStringLiteral("Feltet %1 finnes ikke i resultatet").arg(name.toUpper()));
    if (Eof()) throw Exception(QStringLiteral("Ingen rad"));
    // value(i) gives an invalid QVariant beyond the row's end, so a row may leave out its last
    // columns and they read as null.
    return m_table.rows[m_row].value(i);
  }

  FakeTable m_table;
  int m_row = 0;
};

}  // namespace

std::unique_ptr<IOxaMetaDataRows> FakeConnection::OpenRows(const QString& sql) {
  statements.append(sql);
  return std::make_unique<FakeRows>(m_answerer(sql));
}

qint64 FakeConnection::SelectInteger(const QString& sql, qint64 defaultValue) {
  statements.append(sql);
  const FakeTable t = m_answerer(sql);
  // No row, a row without columns and a null first value all give the default. Text that is no
  // number gives 0 here, where AsInteger would raise.
  if (t.rows.isEmpty() || t.rows.first().isEmpty() || t.rows.first().first().isNull()) return defaultValue;
  return t.rows.first().first().toLongLong();
}

QString FakeConnection::SelectString(const QString& sql, const QString& defaultValue) {
  statements.append(sql);
  const FakeTable t = m_answerer(sql);
  if (t.rows.isEmpty() || t.rows.first().isEmpty() || t.rows.first().first().isNull()) return defaultValue;
  return t.rows.first().first().toString();
}

void FakeMetaData::addTable(int id, const QString& name, const QString& display, int category,
                            const QVariant& sortNumber, const QString& key) {
  // The schema is what stands before the first dot: "EKS.TING" gives "EKS". Without a dot, or with
  // one in first place, it stays null.
  const int dot = int(name.indexOf(QLatin1Char('.')));
  // Values are matched to the columns of tables by position, so the two lists must change
  // together. Empty texts and category 0 are stored as null.
  tables.rows.append({id, name, display.isEmpty() ? QVariant() : QVariant(display), 1,
                      key.isEmpty() ? QVariant() : QVariant(key), 0, QVariant(), category == 0 ? QVariant() : category,
                      QVariant(), dot > 0 ? QVariant(name.left(dot)) : QVariant(), QVariant(), QVariant(), sortNumber,
                      QVariant(), QVariant(), QVariant()});
}

void FakeMetaData::addField(int id, int tableID, const QString& name, const QString& type) {
  minimalFields.rows.append({id, tableID, name});
  // The id serves as sort number too, so fields sort by id. The order follows the columns of
  // fullFields.
  fullFields.rows.append({id, tableID, name, name.toLower(), 50, type, 10, "0", "0", "0", "0", 0, 0, QVariant(),
                          QVariant(), 0, QVariant(), id});
}

std::shared_ptr<FakeConnection> FakeMetaData::connection() {
  // A copy, so the connection may outlive this object, and rows added after this call do not reach
  // it.
  const FakeMetaData copy = *this;
  return std::make_shared<FakeConnection>([copy](const QString& sql) -> FakeTable {
    for (const auto& [fragment, table] : copy.extra)
      if (sql.contains(fragment)) return table;
    // The first fragment found decides, and case counts. The WHERE in this one keeps statements on
    // MA_SKJEMA__TABELL_KATEGORI from matching it.
    if (sql.contains(QLatin1String("FROM MA_SKJEMA__TABELL WHERE"))) return copy.tables;
    if (sql.contains(QLatin1String("f.FELT_ID, f.TABELL_ID, f.NAVN"))) return copy.minimalFields;
    if (sql.contains(QLatin1String("FROM SKJEMA__FELT WHERE TABELL_ID="))) {
      // Takes what follows the last equals sign: "TABELL_ID=12" gives 12. Further text after the
      // number would make it 0.
      const int id = sql.section(QLatin1Char('='), -1).toInt();
      FakeTable t{copy.fullFields.columns, {}};
      for (const QVariantList& r : copy.fullFields.rows)
        if (r[1].toInt() == id) t.rows.append(r);
      return t;
    }
    if (sql.contains(QLatin1String("FROM SKJEMA__FREMMED_NOKKEL"))) return copy.foreignKeys;
    if (sql.contains(QLatin1String("MA_SKJEMA__TABELL_KATEGORI"))) return copy.categories;
    if (sql.contains(QLatin1String("SKJEMA__BILDE_FELT.*"))) return copy.imageFields;
    if (sql.contains(QLatin1String("OXA__IMAGE_FORMAT"))) return copy.formats;
    if (sql.contains(QLatin1String("OXA__IMAGE T"))) return copy.images;
    if (sql.contains(QLatin1String("ikon_lite lobColumn"))) return copy.smallIcons;
    if (sql.contains(QLatin1String("ikon_stort lobColumn"))) return copy.largeIcons;
    // An unknown statement is no error: it gives no rows, so the Select methods return their
    // defaults.
    return FakeTable{{"X"}, {}};
  });
}

// TestApplication ------------------------------------------------------------------------------------------

TestApplication::TestApplication() : m_base(10000000 + int(getpid() % 1000000) * 100) {
  // Process 1234 gets base 10123400 and ids up to 10123499. The deletes clear what a process with
  // the same base may have left; categories first let go of their parents, so that none is held by
  // another when they are deleted.
  exec(QStringLiteral("delete from oxa_metadata.skjema__tabell where tabell_id between {0} and {99};"
                      "update oxa_metadata.skjema__tabell_kategori set super_kategori_id = null "
                      " where kategori_id between {0} and {99};"
                      "delete from oxa_metadata.skjema__tabell_kategori where kategori_id between {0} and {99};"
                      "delete from oxa_metadata.skjema__applikasjon where applikasjon_id = {A};"
                      "insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn) values ({A}, 'test {A}');"));
}

TestApplication::~TestApplication() {
  try {
    exec(QStringLiteral("delete from oxa_metadata.skjema__tabell where tabell_id between {0} and {99};"
                        "update oxa_metadata.skjema__tabell_kategori set super_kategori_id = null "
                        " where kategori_id between {0} and {99};"
                        "delete from oxa_metadata.skjema__tabell_kategori where kategori_id between {0} and {99};"
                        "delete from oxa_metadata.skjema__applikasjon where applikasjon_id = {A};"));
  } catch (...) {
  }
}

void TestApplication::exec(const QString& sql) const {
  QString text = sql;
  text.replace(QStringLiteral("{A}"), QString::number(m_base));
  // One or two digits only: with base 10123400, {7} becomes 10123407, while {100} stays as it is.
  static const QRegularExpression placeholder(QStringLiteral("\\{(\\d{1,2})\\}"));
  QString out;
  qsizetype last = 0;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    out += QString::number(idOf(m.captured(1).toInt()));
    last = m.capturedEnd();
  }
  // The text after the last placeholder, or all of it when there was none.
  out += text.mid(last);
  adminExec(out);
}

}  // namespace oxa::test
