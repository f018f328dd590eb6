#pragma once
// What the tests of the metadata model share: the modules started as the program starts them,
// notices caught instead of shown, a connection that records the statements it passes on, a
// connection that answers from rows given in the test (for metadata the stand-in's constraints do
// not allow), and a small application of the test's own in the database.

#include "OXA_MetaDataModel.h"

#include "db/Session.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <ostream>

// Readable values in the tests' failure messages (shared with BasicsTestSupport.h).
#ifndef OXA_TEST_PRINTS_QSTRING
#define OXA_TEST_PRINTS_QSTRING
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif

namespace oxa::test {

// Starts the modules the model uses (once per process) and catches the loader's notices.
void startMetaDataModules();
QStringList& caughtNotices();

// The message of the error the call raises; empty when it raises none.
QString errorOf(const std::function<void()>& call);

// Passes everything on to another connection and records the statements.
class RecordingConnection final : public IOxaMetaDataConnection {
 public:
  explicit RecordingConnection(std::shared_ptr<IOxaMetaDataConnection> inner) : m_inner(std::move(inner)) {}
  std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) override;
  void ReadAhead(const QStringList& sqls) override { m_inner->ReadAhead(sqls); }
  void ForgetReadsAhead() override { m_inner->ForgetReadsAhead(); }
  void ExecuteSQL(const QString& sql) override;
  qint64 SelectInteger(const QString& sql, qint64 defaultValue) override;
  QString SelectString(const QString& sql, const QString& defaultValue) override;
  db::Session* GetSession() override { return m_inner->GetSession(); }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_inner->GetDBServices(); }
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() override { return m_inner->GetDatabaseConnection(); }

  QStringList statements;

 private:
  std::shared_ptr<IOxaMetaDataConnection> m_inner;
};

// Rows given in the test.
struct FakeTable {
  QStringList columns;
  QList<QVariantList> rows;
};

// Answers each statement with the table the answerer gives for it; records the statements.
class FakeConnection final : public IOxaMetaDataConnection {
 public:
  using Answerer = std::function<FakeTable(const QString& sql)>;
  explicit FakeConnection(Answerer answerer) : m_answerer(std::move(answerer)) {}
  std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) override;
  void ExecuteSQL(const QString& sql) override { statements.append(sql); }
  qint64 SelectInteger(const QString& sql, qint64 defaultValue) override;
  QString SelectString(const QString& sql, const QString& defaultValue) override;
  db::Session* GetSession() override { return nullptr; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return nullptr; }
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() override { return nullptr; }

  QStringList statements;

 private:
  Answerer m_answerer;
};

// The rows of the demo metadata as the fake answers them: an application of tables with fields,
// keys and categories, each given as rows in the columns of the loader's statements.
struct FakeMetaData {
  FakeTable tables{{"TABELL_ID", "NAVN", "DISPLAY_NAVN", "TABELL_TYPE", "PRIMAER_NOKKEL_FELT", "NORMALISERING",
                    "DEFAULT_FELT_OPPSETT_ID", "KATEGORI_ID", "LISTE_QUERY", "SKJEMA", "SEKVENS",
                    "DEFAULT_SOEKE_OPPSETT_ID", "SORTERINGSNR", "OBJEKTVISER_FLAPP_TITTEL", "BESKRIVELSE_KORT",
                    "PRIMAER_SOEKE_FELT"},
                   {}};
  FakeTable minimalFields{{"FELT_ID", "TABELL_ID", "NAVN"}, {}};
  FakeTable fullFields{{"FELT_ID", "TABELL_ID", "NAVN", "DISPLAY_NAVN", "DEFAULT_BREDDE", "DATA_TYPE", "DATA_LENGDE",
                        "IGNORER", "ER_KONTEKST_FELT", "INKLUDER_I_KOPIERING", "ER_OBLIGATORISK", "BOKSTAV_TYPE",
                        "DEFAULT_SOEKE_TYPE", "MIME_TYPE", "POPUP_QUERY", "POPUP_TYPE", "BESKRIVELSE_KORT",
                        "SORTERINGSNR"},
                       {}};
  FakeTable foreignKeys{{"NOKKEL_ID", "NAVN", "DISPLAY_NAVN", "FRA_TABELL_ID", "TIL_TABELL_ID", "BRUK_INVERS",
                         "FELT_PAR", "IGNORER"},
                        {}};
  FakeTable categories{{"KATEGORI_ID", "NAVN", "SUPER_KATEGORI_ID", "BESKRIVELSE"}, {}};
  FakeTable imageFields{{"FELT_ID", "FORMAT", "MAKS_BREDDE", "MAKS_HOYDE"}, {}};
  FakeTable formats{{"NAME", "HEIGHT", "WIDTH"}, {{"16x16", 16, 16}, {"32x32", 32, 32}}};
  FakeTable images{{"NAME", "FORMAT", "LOBCOLUMN"}, {}};
  FakeTable smallIcons{{"TABELL_ID", "LOBCOLUMN"}, {}};
  FakeTable largeIcons{{"TABELL_ID", "LOBCOLUMN"}, {}};
  // Answers for other statements, by a fragment of their text; looked at first.
  QList<QPair<QString, FakeTable>> extra;

  // A table row with the usual values; tests change what they look at.
  void addTable(int id, const QString& name, const QString& display = {}, int category = 0,
                const QVariant& sortNumber = QVariant(), const QString& key = {});
  // A field with its minimal and full row.
  void addField(int id, int tableID, const QString& name, const QString& type = QStringLiteral("VARCHAR2"));

  // The connection that answers from these rows.
  std::shared_ptr<FakeConnection> connection();
};

// A small application of the test's own in the test database, with ids no other test process
// uses; removed again when the object goes.
class TestApplication {
 public:
  TestApplication();
  ~TestApplication();
  int id() const { return m_base; }
  // An id of this application's own range (offset below 100).
  int idOf(int offset) const { return m_base + offset; }
  // Runs SQL with {A} replaced by the application id and {N} by idOf(N) for N of one or two digits.
  void exec(const QString& sql) const;

 private:
  int m_base;
};

}  // namespace oxa::test
