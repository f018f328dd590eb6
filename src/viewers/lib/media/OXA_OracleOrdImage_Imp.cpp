/*
 * Reads and writes one picture column with SQL built from three names that are checked once, in
 * the constructor. Each public operation that takes a key checks it, then runs statements made by
 * Prepare, which binds the key as text or integer. Writing goes through functions of the compat
 * schema, and an upload is a chain: make the picture non-null, replace its content, then read the
 * properties again. Reading selects through the accessor that the BFile switch chooses. Nothing
 * here commits, so the effects of earlier steps stay in the session's transaction when a later
 * step throws.
 */
#include "OXA_OracleOrdImage_Imp.h"

#include "L1SqlNames.h"
#include "OXA_DOABasis.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace oxa {

namespace {

// Keeps the query whose result the caller reads.
class QueryHolder : public IOxaOracleQueryHolder {
 public:
  explicit QueryHolder(std::unique_ptr<db::Query> query) : m_query(std::move(query)) {}
  db::Query* GetQuery() override { return m_query.get(); }

 private:
  std::unique_ptr<db::Query> m_query;
};

// Decides both how a key is judged valid and how it is bound, so the two cannot disagree: the text
// "12" stays text, the number 12 is bound as an integer.
bool isText(const QVariant& key) { return key.typeId() == QMetaType::QString || key.typeId() == QMetaType::QByteArray; }

}  // namespace

std::shared_ptr<IOxaOracleOrdImage> CreateOracleOrdImage(const std::shared_ptr<IOxaDBServices>& services,
                                                         const QString& tableName, const QString& keyColumn,
                                                         const QString& imageColumn) {
  return std::make_shared<TOxaOracleOrdImage>(services, tableName, keyColumn, imageColumn);
}

TOxaOracleOrdImage::TOxaOracleOrdImage(const std::shared_ptr<IOxaDBServices>& services, const QString& tableName,
                                       const QString& keyColumn, const QString& imageColumn)
    : m_services(services), m_table(tableName), m_keyColumn(keyColumn), m_imageColumn(imageColumn) {
  // Must hold before any statement is made, since Prepare takes the session from these services on
  // each call.
  OXA_ASSERT(m_services != nullptr);
  // The names are written into the statements below; they come from the caller, not only from the
  // model, so they are checked here.
  if (!IsQualifiedSqlName(m_table, 2) || !IsPlainSqlName(m_keyColumn) || !IsPlainSqlName(m_imageColumn))
    RaiseInternalError(
        QStringLiteral("Ugyldig navn på bildekolonne: %1 (%2, %3)").arg(m_table, m_keyColumn, m_imageColumn),
        QStringLiteral("TOxaOracleOrdImage"));
}

// Text only has to be non-empty and is not read as a number. For other kinds 0 passes, while -1
// and a value that does not convert to a number fail.
bool TOxaOracleOrdImage::IsValidID(const QVariant& key) {
  if (!key.isValid() || key.isNull()) return false;
  if (isText(key)) return !key.toString().isEmpty();
  bool ok = false;
  const double v = key.toDouble(&ok);
  return ok && v >= 0;
}

void TOxaOracleOrdImage::CheckID(const QVariant& key) const {
  if (!IsValidID(key)) RaiseInternalError(QStringLiteral("Manglende ID"), QStringLiteral("TOxaOracleOrdImage.CheckID"));
}

// The switch affects reading only, in SaveToFile and GetLOBLocator; the update statements never
// use it. It starts as true, so getbfile is used until SetUseBFile(false).
QString TOxaOracleOrdImage::Accessor() const {
  return m_useBFile ? QStringLiteral("getbfile") : QStringLiteral("getcontent");
}

// Returns the query unexecuted, so that a caller can declare further variables such as :content or
// :command first. The SQL given must contain :key.
std::unique_ptr<db::Query> TOxaOracleOrdImage::Prepare(const QString& sql, const QVariant& key) const {
  auto query = std::make_unique<db::Query>(MustGetDBSession(m_services.get()));
  query->setSql(sql);
  query->declareVariable(QStringLiteral("key"), isText(key) ? db::DataType::Text : db::DataType::Integer);
  query->setVariable(QStringLiteral("key"), isText(key) ? QVariant(key.toString()) : QVariant(key.toLongLong()));
  return query;
}

// Also true when no row has the key, because the query looks for a row that has both the key and a
// picture. A true answer therefore does not prove that the row exists.
bool TOxaOracleOrdImage::IsImageNull(const QVariant& key) {
  auto q = Prepare(
      QStringLiteral("select %1 from %2 where %3 is not null and %1 = :key").arg(m_keyColumn, m_table, m_imageColumn),
      key);
  q->execute();
  return q->eof() || q->fieldAsString(0).trimmed().isEmpty();
}

void TOxaOracleOrdImage::InitImageIfNull(const QVariant& key) {
  CheckID(key);
  if (!IsImageNull(key)) return;
  // Zero bytes make a picture that is empty but not null. For a key without a row the update
  // matches nothing and passes silently.
  Prepare(QStringLiteral("update %1 set %2 = compat.ordimage_from(''::bytea) where %3 = :key")
              .arg(m_table, m_imageColumn, m_keyColumn),
          key)
      ->execute();
}

// Recomputes the picture from its own stored content, so it has to run after the new content has
// been written; UploadFile calls it last.
void TOxaOracleOrdImage::SetProperties(const QVariant& key) {
  auto wait = TOxaWaitManager::CreateWait();
  Prepare(QStringLiteral("update %1 set %2 = compat.setproperties(%2) where %3 = :key")
              .arg(m_table, m_imageColumn, m_keyColumn),
          key)
      ->execute();
}

void TOxaOracleOrdImage::UploadFile(const QVariant& key, const QString& fileName) {
  CheckID(key);
  auto wait = TOxaWaitManager::CreateWait();
  InitImageIfNull(key);
  // Declared before the query that is given it as a stream, so the file is destroyed after the
  // query and is still open during execute.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Kan ikke åpne fila %1: %2").arg(fileName, file.errorString()));
  // The content is replaced whole, so nothing of a longer earlier picture is left.
  auto q = Prepare(QStringLiteral("update %1 set %2 = compat.ordimage_from(:content) where %3 = :key")
                       .arg(m_table, m_imageColumn, m_keyColumn),
                   key);
  q->declareVariable(QStringLiteral("content"), db::DataType::Blob);
  q->setVariableFromStream(QStringLiteral("content"), file);
  q->execute();
  SetProperties(key);
}

// The insert fills the key column only, so the table's other columns must accept null or have
// defaults. The picture starts out as whatever the column defaults to, and UploadFile makes it
// non-null before the content is set.
void TOxaOracleOrdImage::InsertRowAndUploadFile(const QVariant& key, const QString& fileName) {
  CheckID(key);
  Prepare(QStringLiteral("insert into %1 (%2) values (:key)").arg(m_table, m_keyColumn), key)->execute();
  UploadFile(key, fileName);
}

void TOxaOracleOrdImage::SaveToFile(const QVariant& key, const QString& fileName) {
  CheckID(key);
  auto wait = TOxaWaitManager::CreateWait();
  // Saving can thus write to the table: a null picture is first turned into an empty one.
  InitImageIfNull(key);
  auto q = Prepare(QStringLiteral("select %1(T.%2) lobColumn from %3 T where %4 = :key")
                       .arg(Accessor(), m_imageColumn, m_table, m_keyColumn),
                   key);
  q->execute();
  // After the step above, this mainly catches a key that has no row, or an accessor that answers
  // null.
  if (q->eof() || q->fieldIsNull(0))
    throw Exception(QStringLiteral("Klarte ikke lagre bildet til fil fordi bildet=NULL.\r\nFil: ") + fileName +
                    QStringLiteral("\r\n(ID=") + QString::number(key.toLongLong()) + u')');
  const QByteArray content = q->fieldAsBytes(0);
  // QSaveFile writes to a temporary file and replaces the target only on commit. A short or failed
  // write stops the chain before commit, which leaves an existing file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    throw Exception(QStringLiteral("Kan ikke skrive fila %1: %2").arg(fileName, file.errorString()));
}

// The result replaces the picture in the same column, so the earlier content is gone once the
// statement has run.
void TOxaOracleOrdImage::Process(const QVariant& key, const QString& command) {
  CheckID(key);
  auto wait = TOxaWaitManager::CreateWait();
  auto q = Prepare(QStringLiteral("update %1 set %2 = compat.process(%2, :command) where %3 = :key")
                       .arg(m_table, m_imageColumn, m_keyColumn),
                   key);
  q->declareVariable(QStringLiteral("command"), db::DataType::Text);
  q->setVariable(QStringLiteral("command"), command);
  q->execute();
}

void TOxaOracleOrdImage::UploadFileAndProcess(const QVariant& key, const QString& fileName, const QString& command) {
  // The upload must come first, as Process works on the stored content.
  UploadFile(key, fileName);
  Process(key, command);
}

void TOxaOracleOrdImage::ProcessCopy(const QVariant& key, const QString& command, const QString& destImageColumn) {
  CheckID(key);
  auto wait = TOxaWaitManager::CreateWait();
  // The temporary object does two things: its constructor checks destImageColumn, which is written
  // into the statement below, and it makes a null destination an empty picture. The source column
  // is only read.
  TOxaOracleOrdImage(m_services, m_table, m_keyColumn, destImageColumn).InitImageIfNull(key);
  auto q = Prepare(QStringLiteral("update %1 set %2 = compat.process(%3, :command) where %4 = :key")
                       .arg(m_table, destImageColumn, m_imageColumn, m_keyColumn),
                   key);
  q->declareVariable(QStringLiteral("command"), db::DataType::Text);
  q->setVariable(QStringLiteral("command"), command);
  q->execute();
}

std::unique_ptr<QIODevice> TOxaOracleOrdImage::GetLOBLocator(qint64 key, std::shared_ptr<IOxaOracleQueryHolder>& holder,
                                                             bool forUpdate) {
  CheckID(key);
  auto wait = TOxaWaitManager::CreateWait();
  auto q = Prepare(QStringLiteral("select %1(T.%2) lobColumn from %3 T where %4 = :key%5")
                       .arg(Accessor(), m_imageColumn, m_table, m_keyColumn,
                            forUpdate ? QStringLiteral(" for update") : QString()),
                   key);
  q->execute();
  // Taken before the move, since q is empty afterwards. The holder owns the query from there on,
  // and replaces whatever the caller's holder pointed to.
  auto* query = q.get();
  holder = std::make_shared<QueryHolder>(std::move(q));
  // A key without a row gives an empty buffer that has not been opened, not a null pointer; the
  // holder is set in this case too.
  if (query->eof()) return std::make_unique<QBuffer>();
  return query->fieldAsStream(0);
}

}  // namespace oxa
