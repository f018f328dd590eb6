// Reading the model of one application from the metadata schema, and the full field rows each
// table reads on first use.
#include "OXA_MetaDataModel.h"

#include "L1DebugWindow.h"
#include "L1SqlNames.h"
#include "OXA_Basis.h"
#include "OXA_GraphicSymbols_Imp.h"
#include "OXA_DOABasis.h"
#include "OXA_Treeview.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oxa {

namespace {

TOxaNoticeSink g_noticeSink;

// A flag column holding "0" or "1"; null gives the default (as L1dbmisc::FieldAsBoolean reads a
// data-set field).
bool fieldAsBoolean(IOxaMetaDataRows& rows, const QString& column, bool defaultValue) {
  if (rows.IsNull(column)) return defaultValue;
  const QString value = rows.AsString(column);
  if (value == QLatin1String("0")) return false;
  if (value == QLatin1String("1")) return true;
  throw Exception(QStringLiteral("Forventet boolsk verdi (av type streng) i feltet: ") + column.toUpper() +
                  QStringLiteral(", men verdien var: ") + value);
}

int asInt(IOxaMetaDataRows& rows, const QString& column) { return int(rows.AsInteger(column)); }

constexpr unsigned int kBooleanOid = 16;
constexpr unsigned int kByteaOid = 17;

// The rows of one query of the access layer.
class TOxaQueryRows final : public IOxaMetaDataRows {
 public:
  TOxaQueryRows(db::Session* session, const QString& sql) : m_query(session) {
    m_query.setSql(sql);
    m_query.execute();
  }
  // Rows taken from reads sent ahead: while they are used, the answers of the later reads are
  // taken in now and then, so that the server goes on to the next read meanwhile.
  TOxaQueryRows(db::Session* session, db::Result rows) : m_query(session), m_readsAhead(session) {
    m_query.takeResult(std::move(rows));
  }
  bool Eof() const override { return m_query.eof(); }
  void Next() override {
    m_query.next();
    // Each take is a call into the kernel, most often finding nothing new: a read of thousands of
    // rows took one every 64 rows for the little that comes after it, and spent more on them than
    // on making its rows. A server that fills the connection waits a quarter of a millisecond at
    // most.
    if (m_readsAhead && ++m_stepped % 64 == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now < m_nextReceive) return;
      m_readsAhead->receiveReadsSent();
      m_nextReceive = now + kReceiveInterval;
    }
  }
  bool HasField(const QString& name) const override { return findColumn(name) >= 0; }
  bool IsNull(const QString& name) const override { return isNull(column(name)); }
  QString AsString(const QString& name) const override {
    const int col = column(name);
    const unsigned int type = m_query.fieldTypeOid(col);
    if (type == kByteaOid || type == kBooleanOid) return m_query.fieldAsString(col);
    const std::string_view text = m_query.fieldText(col);
    if (!text.data()) return {};
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  }
  // The place of a column among the rows' columns, for a reader of many rows that asks for the
  // same few columns row after row; raises as the readers by name do when it is missing.
  int ColumnOf(const QString& name) const { return column(name); }
  // As AsString of the column at that place, for a column whose texts repeat from row to row: one
  // string for every row with the same text. plain tells whether the text is a plain SQL name,
  // checked once for all rows with that text.
  QString NameAt(int col, bool* plain) const {
    const unsigned int type = m_query.fieldTypeOid(col);
    if (type == kByteaOid || type == kBooleanOid) {
      QString text = m_query.fieldAsString(col);
      *plain = IsQualifiedSqlName(text, 1);
      return text;
    }
    const std::string_view text = m_query.fieldText(col);
    if (!text.data()) {
      *plain = IsQualifiedSqlName(QString(), 1);
      return {};
    }
    // Some ten thousand field rows in a large model, most of them with a name another table's
    // field has too: each name is made and checked once, and its rows share it.
    auto known = m_names.find(text);
    if (known == m_names.end()) {
      QString made = QString::fromUtf8(text.data(), qsizetype(text.size()));
      const bool isPlain = IsQualifiedSqlName(made, 1);
      known = m_names.emplace(std::string(text), Name{std::move(made), isPlain}).first;
    }
    *plain = known->second.plain;
    return known->second.text;
  }
  qint64 AsInteger(const QString& name) const override { return IntegerAt(column(name)); }
  // As AsInteger, of the column at that place.
  qint64 IntegerAt(int col) const {
    const std::string_view text = m_query.fieldText(col);
    if (!text.data()) return 0;
    // Whole numbers as the server writes them; anything else (decimals, blanks) the query reads.
    // Some twenty thousand of them in a large model: read here, digit by digit.
    const size_t length = text.size();
    const bool negative = length > 0 && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (length > first && length - first <= 18) {
      qint64 value = 0;
      size_t i = first;
      for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
      if (i == length) return negative ? -value : value;
    }
    return m_query.fieldAsInteger(col);
  }
  QByteArray AsBytes(const QString& name) const override {
    const int col = column(name);
    const std::string_view text = m_query.fieldText(col);
    if (!text.data()) return {};
    // A bytea value comes as hex text; decoded here straight from the result.
    if (m_query.fieldTypeOid(col) == kByteaOid && text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
      QByteArray bytes;
      if (decodeHex(text.substr(2), &bytes)) return bytes;
    }
    return m_query.fieldAsBytes(col);
  }

 private:
  // The loader asks for the same few names row after row, mostly as the same literal: a name
  // whose text is the very text of a name asked before is found without comparing.
  int findColumn(const QString& name) const {
    for (const auto& [known, index] : m_columns)
      if (known.constData() == name.constData() && known.size() == name.size()) return index;
    for (const auto& [known, index] : m_columns)
      if (known == name) {
        // Another literal of a name asked before (the loader's parts spell their names each
        // their own): kept too, so that its next question is answered without comparing. Only
        // literals, whose text stays where it is, and which are few.
        const int found = index;
        if (!name.data_ptr().isMutable()) m_columns.emplace_back(name, found);
        return found;
      }
    const int index = m_query.fieldIndex(name);
    // The copy shares the text, which so stays as it is while the cache holds it.
    m_columns.emplace_back(name, index);
    return index;
  }
  bool isNull(int col) const { return m_query.fieldIsNull(col); }
  // The server's hex text of a bytea value (every picture of the model); false when it is not
  // whole pairs of hex digits.
  static bool decodeHex(std::string_view text, QByteArray* out) {
    const size_t length = text.size();
    if (length % 2 != 0) return false;
    // Every icon of the model passes here, two digits a byte: a table, not a test per digit.
    static constexpr auto kDigits = [] {
      std::array<int8_t, 256> digits{};
      for (int c = 0; c < 256; ++c)
        digits[size_t(c)] = int8_t(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1);
      return digits;
    }();
    out->resize(qsizetype(length / 2));
    char* to = out->data();
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    int bad = 0;
    for (size_t i = 0; i < length; i += 2) {
      const int high = kDigits[from[i]], low = kDigits[from[i + 1]];
      bad |= high | low;
      *to++ = char(unsigned(high) << 4 | unsigned(low));
    }
    return bad >= 0;
  }
  int column(const QString& name) const {
    const int index = findColumn(name);
    if (index < 0) throw db::DbError(QStringLiteral("Feltet %1 finnes ikke i resultatet").arg(name.toUpper()));
    return index;
  }

  db::Query m_query;
  static constexpr auto kReceiveInterval = std::chrono::microseconds(250);
  db::Session* m_readsAhead = nullptr;
  unsigned m_stepped = 0;
  std::chrono::steady_clock::time_point m_nextReceive;
  mutable std::vector<std::pair<QString, int>> m_columns;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Name {
    QString text;
    bool plain;
  };
  mutable std::unordered_map<std::string, Name, TextHash, std::equal_to<>> m_names;
};

// The columns of the minimal field rows: some ten thousand rows in a large model. From rows of the
// access layer they are read by their places, looked up at the first row, and each name comes with
// its check made once for all fields of that name; other rows are read by name.
class TOxaMinimalFieldRow {
 public:
  explicit TOxaMinimalFieldRow(IOxaMetaDataRows& rows) : m_rows(rows), m_query(dynamic_cast<TOxaQueryRows*>(&rows)) {}
  int TableID() {
    if (!m_query) return asInt(m_rows, QStringLiteral("TABELL_ID"));
    if (m_tableID < 0) m_tableID = m_query->ColumnOf(QStringLiteral("TABELL_ID"));
    return int(m_query->IntegerAt(m_tableID));
  }
  int FieldID() {
    if (!m_query) return asInt(m_rows, QStringLiteral("FELT_ID"));
    if (m_fieldID < 0) m_fieldID = m_query->ColumnOf(QStringLiteral("FELT_ID"));
    return int(m_query->IntegerAt(m_fieldID));
  }
  // The field's name; plain tells whether it is a plain SQL name.
  QString Name(bool* plain) {
    if (!m_query) {
      QString name = m_rows.AsString(QStringLiteral("NAVN"));
      *plain = IsQualifiedSqlName(name, 1);
      return name;
    }
    if (m_name < 0) m_name = m_query->ColumnOf(QStringLiteral("NAVN"));
    return m_query->NameAt(m_name, plain);
  }

 private:
  IOxaMetaDataRows& m_rows;
  TOxaQueryRows* m_query;
  int m_tableID = -1, m_fieldID = -1, m_name = -1;
};

class TOxaSessionMetaDataConnection final : public IOxaMetaDataConnection {
 public:
  explicit TOxaSessionMetaDataConnection(db::Session* session) : m_session(session) { OXA_ASSERT(session); }

  ~TOxaSessionMetaDataConnection() override { ForgetReadsAhead(); }

  std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) override {
    if (m_readsNotTaken > 0) {
      const QByteArray text = sql.toUtf8();
      if (m_session->nextReadSentIs(text)) {
        // The last one taken leaves the session with none of this connection's: a later drop
        // would otherwise reach reads another connection sent on it, or a session gone by then.
        --m_readsNotTaken;
        return std::make_unique<TOxaQueryRows>(m_session, m_session->takeReadSent());
      }
      ForgetReadsAhead();
    }
    return std::make_unique<TOxaQueryRows>(m_session, sql);
  }
  void ReadAhead(const QStringList& sqls) override {
    ForgetReadsAhead();
    std::vector<QByteArray> texts;
    texts.reserve(size_t(sqls.size()));
    for (const QString& sql : sqls) texts.push_back(sql.toUtf8());
    m_readsNotTaken = m_session->sendReads(texts) ? int(texts.size()) : 0;
  }
  void ForgetReadsAhead() override {
    if (m_readsNotTaken == 0) return;
    m_readsNotTaken = 0;
    m_session->dropReadsSent();
  }
  void ExecuteSQL(const QString& sql) override {
    ForgetReadsAhead();
    auto wait = TOxaWaitManager::CreateWait();
    db::Query q(m_session);
    q.setSql(sql);
    q.execute();
  }
  qint64 SelectInteger(const QString& sql, qint64 defaultValue) override {
    ForgetReadsAhead();
    auto wait = TOxaWaitManager::CreateWait();
    db::Query q(m_session);
    q.setSql(sql);
    q.execute();
    if (q.eof() || q.fieldCount() == 0 || q.fieldIsNull(0)) return defaultValue;
    return q.fieldAsInteger(0);
  }
  QString SelectString(const QString& sql, const QString& defaultValue) override {
    ForgetReadsAhead();
    auto wait = TOxaWaitManager::CreateWait();
    db::Query q(m_session);
    q.setSql(sql);
    q.execute();
    if (q.eof() || q.fieldCount() == 0 || q.fieldIsNull(0)) return defaultValue;
    return q.fieldAsString(0);
  }
  db::Session* GetSession() override { return m_session; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return nullptr; }
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() override { return nullptr; }

 private:
  db::Session* m_session;
  int m_readsNotTaken = 0;  // reads sent on the session and not yet opened
};

// The names of the model go into the statements the program writes (FROM, SELECT lists, joins,
// sequences) unquoted. They are checked here, once, as the model is read; a row with a name that is
// not a plain SQL name is left out, told in the trace, and everything after may rely on the model.
// The columns are named by literals: the rows know a literal asked before by its text's place.
struct NameColumn {
  QString column;
  int parts;  // 2: "schema.name" may be written
};

// The first name of the row that fails, as "COLUMN «name»"; empty when all are plain (or empty
// where a name may be missing, every column but the first).
QString refusedName(IOxaMetaDataRows& rows, std::initializer_list<NameColumn> columns) {
  bool required = true;
  for (const NameColumn& c : columns) {
    const QString name = rows.IsNull(c.column) ? QString() : rows.AsString(c.column);
    const bool skip = name.isEmpty() && !required;
    required = false;
    if (skip) continue;
    if (!IsQualifiedSqlName(name, c.parts)) return c.column + QStringLiteral(" «") + name + QStringLiteral("»");
  }
  return {};
}

void reportRefused(const QString& what, const QString& name) {
  DebugWindow().Warning(what + QStringLiteral(" er utelatt fra metadatamodellen: ") + name +
                        QStringLiteral(" er ikke et gyldig navn (bokstaver, sifre, _ og $, høyst 63 tegn)"));
}

QString applicationSubquery(int applicationID) {
  return QStringLiteral("(select TABELL_ID from MA_SKJEMA__TABELL_FOR_APPL where APPLIKASJON_ID=%1)")
      .arg(applicationID);
}

}  // namespace

std::shared_ptr<IOxaMetaDataConnection> CreateMetaDataConnection(db::Session* session) {
  return std::make_shared<TOxaSessionMetaDataConnection>(session);
}

void SetMetaDataNoticeSink(TOxaNoticeSink sink) { g_noticeSink = std::move(sink); }

void ShowMetaDataNotice(const QString& text) {
  if (g_noticeSink) {
    g_noticeSink(text);
  } else {
    PresentMessage(TL1MessageKind::Information, text, QCoreApplication::applicationName());
  }
}

// Reading rows ------------------------------------------------------------------------------------------------

void TOxaMetaData_Table::ReadFromDataset(IOxaMetaDataRows& rows) {
  SetTABELL_ID(asInt(rows, QStringLiteral("TABELL_ID")));
  m_displayName = rows.AsString(QStringLiteral("DISPLAY_NAVN"));
  if (m_displayName.isEmpty()) m_displayName = m_name;
  m_tableType = rows.IsNull(QStringLiteral("TABELL_TYPE")) ? quint8(255)
                                                           : quint8(asInt(rows, QStringLiteral("TABELL_TYPE")) - 1);
  m_primaryKey.SetFromText(rows.AsString(QStringLiteral("PRIMAER_NOKKEL_FELT")));
  m_normalisation = !rows.IsNull(QStringLiteral("NORMALISERING")) &&
                    rows.AsInteger(QStringLiteral("NORMALISERING")) != 0;
  m_defaultFieldLayoutID = asInt(rows, QStringLiteral("DEFAULT_FELT_OPPSETT_ID"));
  m_categoryID = asInt(rows, QStringLiteral("KATEGORI_ID"));
  m_listQuery = rows.AsString(QStringLiteral("LISTE_QUERY"));
  m_schema = rows.AsString(QStringLiteral("SKJEMA"));
  if (m_schema.isEmpty() && m_name.contains(QLatin1Char('.'))) m_schema = m_name.section(QLatin1Char('.'), 0, 0);
  m_sequence = rows.AsString(QStringLiteral("SEKVENS"));
  m_defaultSearchLayoutID = asInt(rows, QStringLiteral("DEFAULT_SOEKE_OPPSETT_ID"));
  bool ok = false;
  m_sortNumber = rows.AsString(QStringLiteral("SORTERINGSNR")).toInt(&ok);
  if (!ok) m_sortNumber = kNoSortNumber;
  m_viewerTabTitle = rows.AsString(QStringLiteral("OBJEKTVISER_FLAPP_TITTEL"));
  if (m_viewerTabTitle.isEmpty()) m_viewerTabTitle = QStringLiteral("Objektvisning");
  m_shortDescription = rows.AsString(QStringLiteral("BESKRIVELSE_KORT"));
  m_primarySearchField = rows.AsString(QStringLiteral("PRIMAER_SOEKE_FELT"));
}

void TOxaMetaData_Field::ReadFromDataset(IOxaMetaDataRows& rows) {
  m_defaultWidth = asInt(rows, QStringLiteral("DEFAULT_BREDDE"));
  m_displayName = rows.AsString(QStringLiteral("DISPLAY_NAVN"));
  m_id = asInt(rows, QStringLiteral("FELT_ID"));
  m_dataType = rows.AsString(QStringLiteral("DATA_TYPE"));
  m_ignored = rows.AsString(QStringLiteral("IGNORER")) == QLatin1String("1");
  m_dataLength = asInt(rows, QStringLiteral("DATA_LENGDE"));
  m_fieldType = L1FieldTypeNameToFieldType(m_dataType);
  m_contextField = fieldAsBoolean(rows, QStringLiteral("ER_KONTEKST_FELT"), false);
  m_includeInCopying = fieldAsBoolean(rows, QStringLiteral("INKLUDER_I_KOPIERING"), false);
  m_required = fieldAsBoolean(rows, QStringLiteral("ER_OBLIGATORISK"), false);
  m_shortDescription = rows.AsString(QStringLiteral("BESKRIVELSE_KORT"));
  const qint64 charCase = rows.AsInteger(QStringLiteral("BOKSTAV_TYPE"));
  OXA_ASSERT_MSG(charCase >= 0 && charCase <= 2, QStringLiteral("unknown charcase (BOKSTAV_TYPE)"));
  m_charCase = TEditCharCase(charCase);
  const qint64 searchType = rows.AsInteger(QStringLiteral("DEFAULT_SOEKE_TYPE"));
  OXA_ASSERT_MSG(searchType >= 0 && searchType <= 3,
                 QStringLiteral("unknown default search type. (DEFAULT_SOEKE_TYPE)"));
  m_defaultSearchType = searchType <= 1 ? 0 : quint8(searchType - 1);
  m_popupQuery = rows.AsString(QStringLiteral("POPUP_QUERY"));
  const qint64 popupType = rows.AsInteger(QStringLiteral("POPUP_TYPE"));
  OXA_ASSERT(popupType >= 0 && popupType <= 2);
  m_popupType = quint8(popupType);
  OXA_ASSERT(rows.HasField(QStringLiteral("SORTERINGSNR")));
  m_sortNumber = asInt(rows, QStringLiteral("SORTERINGSNR"));
}

void TOxaMetaData_TableCategory::ReadFromDataset(IOxaMetaDataRows& rows) {
  m_id = asInt(rows, QStringLiteral("KATEGORI_ID"));
  m_name = rows.AsString(QStringLiteral("NAVN"));
  m_superID = asInt(rows, QStringLiteral("SUPER_KATEGORI_ID"));
}

void TOxaMetaData_ImageInfoForField::ReadFromDataset(IOxaMetaDataRows& rows) {
  m_format = rows.AsString(QStringLiteral("FORMAT"));
  m_maxWidth = asInt(rows, QStringLiteral("MAKS_BREDDE"));
  m_maxHeight = asInt(rows, QStringLiteral("MAKS_HOYDE"));
}

void TOxaMetaData_ForeignKey::ReadFromDataset(IOxaMetaDataRows& rows) {
  m_id = asInt(rows, QStringLiteral("NOKKEL_ID"));
  m_name = rows.AsString(QStringLiteral("NAVN"));
  m_displayName = rows.AsString(QStringLiteral("DISPLAY_NAVN"));
  const int fromID = asInt(rows, QStringLiteral("FRA_TABELL_ID"));
  const int toID = asInt(rows, QStringLiteral("TIL_TABELL_ID"));
  m_useInverse = rows.AsString(QStringLiteral("BRUK_INVERS")) == QLatin1String("1");
  const QString fieldPairs = rows.AsString(QStringLiteral("FELT_PAR"));

  OXA_ASSERT(m_model);
  m_fromTable = m_model->FindTableByID(fromID);
  m_toTable = m_model->FindTableByID(toID);
  if (!m_fromTable)
    throw Exception(QStringLiteral("Klarte ikke finne fra-tabell med ID: ") + QString::number(fromID) +
                    QStringLiteral(" under innlesing av fremmednøkkel: ") + m_name);
  if (!m_toTable)
    throw Exception(QStringLiteral("Klarte ikke finne til-tabell med ID: ") + QString::number(toID) +
                    QStringLiteral(" under innlesing av fremmednøkkel: ") + m_name);
  if (m_displayName.isEmpty()) m_displayName = m_toTable->DISPLAY_NAVN();

  // Names end at each "#"; the rest after the last one counts when it is not blank.
  QList<QStringView> names;
  const QStringView text(fieldPairs);
  qsizetype from = 0;
  for (qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0; hash = text.indexOf(QLatin1Char('#'), from)) {
    names.append(text.mid(from, hash - from));
    from = hash + 1;
  }
  if (!text.mid(from).trimmed().isEmpty()) names.append(text.mid(from));
  if (names.size() % 2 != 0)
    throw Exception(QStringLiteral("Fremmednøkkelen ") + m_name +
                    QStringLiteral(" har et odde antall feltnavn i FELT_PAR: ") + fieldPairs);
  for (int i = 0; i + 1 < names.size(); i += 2) {
    TOxaMetaData_Field* toField = m_toTable->FindFieldByName(names[i + 1]);
    TOxaMetaData_Field* fromField = m_fromTable->FindFieldByName(names[i]);
    std::shared_ptr<IOxaMetaData_FieldPair> pair;
    AddFieldPair(fromField, toField, pair);
    auto tail = [this]() -> QString {
      return QStringLiteral(" under innlesing av fremmednøkkel: ") + m_name + QStringLiteral(" med ID:") +
             QString::number(m_id);
    };
    if (!fromField)
      throw Exception(QStringLiteral("Fant ikke FromField: ") + names[i].toString() + QStringLiteral(" i tabell: ") +
                      m_fromTable->GetFullName() + tail());
    if (!toField)
      throw Exception(QStringLiteral("Fant ikke ToField: ") + names[i + 1].toString() + QStringLiteral(" i tabell: ") +
                      m_toTable->GetFullName() + tail());
  }
}

// Lazy reading of the full field rows ----------------------------------------------------------------------------

void TOxaMetaData_Table::ReadFieldMetaData() {
  const QString mark = QStringLiteral("Leser felt-metadata for tabell: ") + GetFullName();
  DebugWindow().xBegin(mark);
  // Marked first, so that a read that fails is not tried again at every access.
  m_fieldsRead = true;
  auto rows = GetConnection().OpenRows(
      QStringLiteral("SELECT FELT_ID, TABELL_ID, NAVN, DISPLAY_NAVN, DEFAULT_BREDDE, DATA_TYPE, DATA_LENGDE, IGNORER, "
                     "ER_KONTEKST_FELT, INKLUDER_I_KOPIERING, ER_OBLIGATORISK, BOKSTAV_TYPE, DEFAULT_SOEKE_TYPE, "
                     "MIME_TYPE, POPUP_QUERY, POPUP_TYPE, BESKRIVELSE_KORT, SORTERINGSNR FROM SKJEMA__FELT WHERE "
                     "TABELL_ID=") +
      QString::number(m_id));
  ReadFieldsFromDataset(*rows);
  DebugWindow().xEnd(mark);
}

void TOxaMetaData_Table::ReadFieldsFromDataset(IOxaMetaDataRows& rows) {
  for (; !rows.Eof(); rows.Next()) {
    TOxaMetaData_Field* field = FindFieldByID(asInt(rows, QStringLiteral("FELT_ID")));
    // A field left out as the model was read (its name is no SQL name) stays out.
    if (!field && !IsPlainSqlName(rows.AsString(QStringLiteral("NAVN")))) continue;
    if (!field)
      RaiseInternalError(QStringLiteral("Felt under innlesing av tabell: ") + GetFullName() +
                         QStringLiteral(" ble ikke funnet"));
    field->ReadFromDataset(rows);
  }
}

// The build -----------------------------------------------------------------------------------------------------

void TOXAMetaData::BuildFromDatabaseConnection(std::shared_ptr<IOxaMetaDataConnection> connection, int applicationID) {
  OXA_ASSERT(connection);
  DebugWindow().xBegin(QStringLiteral("TOXAMetaData.BuildFromDatabaseConnection"));
  // A model is built once; the meta controller makes a new model for every load. A second build
  // would leave keys and categories pointing at freed tables.
  if (m_built)
    RaiseInternalError(QStringLiteral("Metadatamodellen er allerede bygget."),
                       QStringLiteral("TOXAMetaData.BuildFromDatabaseConnection"));
  m_built = true;

  m_applicationID = applicationID;
  const QString subquery = applicationSubquery(applicationID);
  m_connection = connection;
  // Tables made with AddTable before the build go.
  m_categories.clear();
  m_tables.clear();
  TableIDsChanged();

  const QString tablesSql =
      QStringLiteral("SELECT TABELL_ID, NAVN, DISPLAY_NAVN, TABELL_TYPE, PRIMAER_NOKKEL_FELT, NORMALISERING, "
                     "DEFAULT_FELT_OPPSETT_ID, KATEGORI_ID, LISTE_QUERY, SKJEMA, SEKVENS, DEFAULT_SOEKE_OPPSETT_ID,  "
                     "SORTERINGSNR, OBJEKTVISER_FLAPP_TITTEL, BESKRIVELSE_KORT, PRIMAER_SOEKE_FELT FROM "
                     "MA_SKJEMA__TABELL WHERE TABELL_ID IN (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE "
                     "APPLIKASJON_ID = %1) ORDER BY TABELL_ID")
          .arg(applicationID);
  const QString categoriesSql = QStringLiteral("SELECT * FROM MA_SKJEMA__TABELL_KATEGORI");
  const QString fieldsSql =
      QStringLiteral("SELECT f.FELT_ID, f.TABELL_ID, f.NAVN  FROM SKJEMA__FELT f WHERE f.tabell_id IN (SELECT "
                     "tabell_id FROM MA_SKJEMA__TABELL_FOR_APPL a WHERE a.applikasjon_id=%1) ORDER BY f.tabell_id, "
                     "f.SORTERINGSNR, f.DISPLAY_NAVN")
          .arg(applicationID);
  const QString keysSql =
      QStringLiteral("SELECT * FROM SKJEMA__FREMMED_NOKKEL WHERE ((%1<>'1' or %2 is null) and FRA_TABELL_ID in ")
          .arg(QStringLiteral("IGNORER"), QStringLiteral("IGNORER")) +
      subquery + QStringLiteral("  AND TIL_TABELL_ID IN ") + subquery + QStringLiteral(")");
  const QString imageFieldsSql =
      QStringLiteral("SELECT SKJEMA__BILDE_FELT.* FROM SKJEMA__BILDE_FELT,SKJEMA__FELT,MA_SKJEMA__TABELL_FOR_APPL "
                     "WHERE MA_SKJEMA__TABELL_FOR_APPL.APPLIKASJON_ID=%1 AND "
                     "MA_SKJEMA__TABELL_FOR_APPL.TABELL_ID=SKJEMA__FELT.TABELL_ID AND SKJEMA__FELT.FELT_ID = "
                     "SKJEMA__BILDE_FELT.FELT_ID")
          .arg(applicationID);
  auto loader = std::dynamic_pointer_cast<IOxaGraphicSymbolLoader>(m_provider);
  OXA_ASSERT(loader);
  // The reads of the model are sent at once, in the order they are used, and the server works on
  // the later ones (the field rows take it longest) while the first are made into the model: what
  // needs only the tables comes first. Each read of the model is still a statement of its own.
  connection->ReadAhead(QStringList{tablesSql, categoriesSql} + loader->Statements(applicationID) +
                        QStringList{fieldsSql, keysSql, imageFieldsSql});
  const auto letGo = qScopeGuard([&connection] { connection->ForgetReadsAhead(); });

  // Tables.
  {
    auto rows = connection->OpenRows(tablesSql);
    DebugWindow().xBegin(QStringLiteral("CreateTablesFromDataset"));
    CreateTablesFromDataset(*rows);
    DebugWindow().xEnd(QStringLiteral("CreateTablesFromDataset"));
  }

  // Every category, whatever the application.
  {
    auto rows = connection->OpenRows(categoriesSql);
    CreateTableCategoriesFromDataset(*rows);
  }
  BuildCategoryHierarchy();

  // Graphic symbols and table icons, which need the tables only.
  DebugWindow().xBegin(QStringLiteral("TOXAMetaData.ReadGraphicSymbols"));
  loader->LoadFromDatabase(*connection, *this);
  DebugWindow().xEnd(QStringLiteral("TOXAMetaData.ReadGraphicSymbols"));

  // The minimal field rows of every table, in one query.
  {
    DebugWindow().xBegin(QStringLiteral("CreateMinimalFields"));
    auto rows = connection->OpenRows(fieldsSql);
    CreateMinimalFields(*rows);
    DebugWindow().xEnd(QStringLiteral("CreateMinimalFields"));
  }

  // Foreign keys between tables of the application.
  {
    DebugWindow().xBegin(QStringLiteral("CreateForeignKeysFromDataset"));
    auto rows = connection->OpenRows(keysSql);
    CreateForeignKeysFromDataset(*rows);
    DebugWindow().xEnd(QStringLiteral("CreateForeignKeysFromDataset"));
  }
  ConnectForeignKeysToTables();

  // Picture fields.
  {
    auto rows = connection->OpenRows(imageFieldsSql);
    ReadImageFields(*rows);
  }
  // What follows reads through the session in ways of its own.
  connection->ForgetReadsAhead();

  // Operations.
  if (m_operationSystem) m_operationSystem->LoadFromDatabase(connection, *this, applicationID);

  // Tree-view node types, reports.
  if (m_treeViewSystem) {
    auto services = connection->GetDBServices();
    // A connection over a bare session has no services of its own: the node types are read
    // through services over that session.
    if (!services && connection->GetSession()) services = CreateDBServices(connection->GetSession(), false);
    m_treeViewSystem->LoadFromDatabase(services);
  }
  if (m_reports) m_reports->Initialize(connection->GetDBServices());
  DebugWindow().xEnd(QStringLiteral("TOXAMetaData.BuildFromDatabaseConnection"));
}

void TOXAMetaData::CreateTablesFromDataset(IOxaMetaDataRows& rows) {
  for (; !rows.Eof(); rows.Next()) {
    const QString refused = refusedName(rows, {{QStringLiteral("NAVN"), 2},
                                               {QStringLiteral("SKJEMA"), 1},
                                               {QStringLiteral("SEKVENS"), 2},
                                               {QStringLiteral("PRIMAER_NOKKEL_FELT"), 1},
                                               {QStringLiteral("PRIMAER_SOEKE_FELT"), 1}});
    if (!refused.isEmpty()) {
      const int id = asInt(rows, QStringLiteral("TABELL_ID"));
      reportRefused(QStringLiteral("Tabellen %1 (ID %2)").arg(rows.AsString(QStringLiteral("NAVN"))).arg(id), refused);
      continue;
    }
    TOxaMetaData_Table* table = AddTable(rows.AsString(QStringLiteral("NAVN")));
    table->ReadFromDataset(rows);
  }
}

void TOXAMetaData::CreateMinimalFields(IOxaMetaDataRows& rows) {
  // The rows come ordered by table: one lookup per table, not per row.
  TOxaMetaData_Table* table = nullptr;
  TOxaMinimalFieldRow row(rows);
  int skippedTableID = 0;
  for (; !rows.Eof(); rows.Next()) {
    const int tableID = row.TableID();
    if (tableID == skippedTableID) continue;
    if (!table || table->TABELL_ID() != tableID) {
      table = FindTableByID(tableID);
      if (!table) {
        // A table left out for its names (told already), or one an administrator added after the
        // tables were read: it comes with the next load, and a program starting meanwhile must not
        // fail on it.
        DebugWindow().Warning(QStringLiteral("Felt for meta-tabell med ID %1 hoppet over: tabellen er ikke i "
                                             "modellen")
                                  .arg(tableID));
        skippedTableID = tableID;
        continue;
      }
    }
    bool plain = false;
    const QString name = row.Name(&plain);
    if (!plain) {
      reportRefused(QStringLiteral("Feltet med ID %1 i tabellen %2").arg(row.FieldID()).arg(table->GetFullName()),
                    QStringLiteral("NAVN «") + name + QStringLiteral("»"));
      continue;
    }
    TOxaMetaData_Field* field = table->AddField(name);
    field->SetFELT_ID(row.FieldID());
  }
}

void TOXAMetaData::CreateForeignKeysFromDataset(IOxaMetaDataRows& rows) {
  for (; !rows.Eof(); rows.Next()) {
    auto key = std::make_unique<TOxaMetaData_ForeignKey>(this);
    try {
      key->ReadFromDataset(rows);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      ShowMetaDataNotice(QStringLiteral("Fremmednøkkel fra metadatabasen ignorert pga. problem under innlesing:") +
                         QStringLiteral("\r\n\r\n") + e.message());
      continue;
    }
    AddForeignKey(std::move(key));
  }
}

void TOXAMetaData::CreateTableCategoriesFromDataset(IOxaMetaDataRows& rows) {
  OXA_ASSERT(m_categories.empty());
  for (; !rows.Eof(); rows.Next()) {
    auto category = std::make_unique<TOxaMetaData_TableCategory>();
    category->ReadFromDataset(rows);
    m_categories.push_back(std::move(category));
  }
  for (const auto& category : m_categories)
    if (category->SUPER_KATEGORI_ID() != 0)
      category->SetParent(
          CategoryByID(category->SUPER_KATEGORI_ID(), QStringLiteral("TOXAMetaData.CreateTableCategoriesFromDataset")));
}

void TOXAMetaData::BuildCategoryHierarchy() {
  OXA_ASSERT(m_root->SubCategoryCount() == 0);
  for (const auto& category : m_categories) {
    if (category->SUPER_KATEGORI_ID() <= 0) {
      m_root->AddSubCategory(category.get());
    } else {
      TOxaMetaData_TableCategory* parent = CategoryByID(category->SUPER_KATEGORI_ID(),
                                                        QStringLiteral("TOXAMetaData.BuildCategoryHierarchy"));
      category->SetParent(parent);
      parent->AddSubCategory(category.get());
    }
  }
  for (const TableEntry& e : m_tables) {
    const int categoryID = e.table->KATEGORI_ID();
    if (categoryID == 0) continue;
    TOxaMetaData_TableCategory* category = FindCategoryByID(categoryID);
    if (!category)
      RaiseInternalError(
          QStringLiteral("Udefinert kategory (id=%1) for tabellen \"%2\"").arg(categoryID).arg(e.table->NAVN()));
    category->AddTable(e.table.get());
  }
  for (const auto& category : m_categories) category->SortTables();
}

void TOXAMetaData::ConnectForeignKeysToTables() {
  for (const KeyEntry& e : m_foreignKeys) {
    TOxaMetaData_ForeignKey* key = e.foreignKey.get();
    OXA_ASSERT(key->GetFromTable() && key->GetToTable());
    key->GetFromTable()->AddRelatedForeignKey(key->GetToTable(), key);
    key->GetToTable()->AddRelatedForeignKey(key->GetFromTable(), key);
  }
}

void TOXAMetaData::ReadImageFields(IOxaMetaDataRows& rows) {
  for (; !rows.Eof(); rows.Next()) {
    const int fieldID = asInt(rows, QStringLiteral("FELT_ID"));
    TOxaMetaData_Field* field = FindFieldByID(fieldID);
    if (!field) {
      ShowMetaDataNotice(
          QStringLiteral("Feil oppstått under lesing av BildeFelt info fra metadatabasen. Fant ikke felt med ID=") +
          QString::number(fieldID));
      continue;
    }
    field->CreateImageInfo()->ReadFromDataset(rows);
  }
}

}  // namespace oxa
