// Loading the metadata model of a generated application (300 tables of 30 fields, 400 foreign
// keys, ten categories, an icon of each size per table) against fetching the same rows with the
// same statements as psql sends them: one PQexec per statement, on a connection of its own. The
// two take turns, round by round.
#include "BenchSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaDataModel.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// These ids are fixed, so a run first deletes whatever an earlier one left under them; real
// metadata must stay out of these ranges.
constexpr int kApplication = 990000;
constexpr int kTables = 300;
// Must stay below 100: field ids step by 100 per table, so a hundredth field would take the id
// just before the next table's first.
constexpr int kFields = 30;
// At most twice kTables, since each table has only REF1 and REF2 for its keys to start from; key
// number 600, counted from zero, would name a REF3 that no table has.
constexpr int kForeignKeys = 400;
constexpr int kTableBase = 99000000;   // table ids kTableBase + 1 ... + 300
// Table 2, field 3 gets 990000203. The highest id, 990030030 for table 300, field 30, still fits
// an int.
constexpr int kFieldBase = 990000000;  // field ids kFieldBase + table * 100 + field
constexpr int kCategoryBase = 990000;  // categories kCategoryBase + 1 ... + 10

// Draws a bordered rectangle on a transparent square and returns its PNG bytes as a bytea literal,
// quotes included, to be pasted straight into a statement. It holds only hex digits between the
// quotes, so it needs no escaping and cannot disturb the later arg() calls.
QString pngHex(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(QRect(1, 2, size - 2, size - 4), colour);
  p.drawRect(QRect(1, 2, size - 3, size - 5));
  // The painter has to let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QStringLiteral("'\\x") + QString::fromLatin1(bytes.toHex()) + QStringLiteral("'::bytea");
}

// Used both before the inserts and after the run. The ranges come from the same constants as the
// inserts: tables 99000001 to 99000300, categories 990001 to 990010.
const QString kCleanUp = QStringLiteral(
                             "delete from oxa_metadata.skjema__tabell where tabell_id between %1 and %2;"
                             "delete from oxa_metadata.skjema__tabell_kategori where kategori_id between %3 and %4;"
                             "delete from oxa_metadata.skjema__applikasjon where applikasjon_id = %5;")
                             .arg(kTableBase + 1)
                             .arg(kTableBase + kTables)
                             .arg(kCategoryBase + 1)
                             .arg(kCategoryBase + 10)
                             .arg(kApplication);

// Builds the whole application as one string of set-based inserts, rows that others refer to
// first: application and categories, then tables, then their fields and keys. Clean-up comes
// first, so that rows of a broken-off run do not collide with the same ids.
void setUpApplication() {
  auto s = oxa::bench::newSession();
  QString sql = kCleanUp;
  sql += QStringLiteral("insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn) values (%1, 'Benk');")
             .arg(kApplication);
  sql += QStringLiteral("insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn) "
                        "select %1 + g, 'Kategori ' || g from generate_series(1, 10) g;")
             .arg(kCategoryBase);
  // The categories are dealt out in turn, 30 tables to each: table 1 goes to 990002, table 10 to
  // 990001. Both icons go in through one arg() call, which fills %3 and %4 together and leaves %5
  // for the table count.
  sql +=
      QStringLiteral(
          "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt,"
          " kategori_id, skjema, sekvens, sorteringsnr, beskrivelse_kort, primaer_soeke_felt, ikon_lite, ikon_stort) "
          "select %1 + g, 'BENK.T' || lpad(g::text, 3, '0'), 'Tabell ' || g, 1 + mod(g, 2), 'ID', %2 + 1 + mod(g, 10),"
          " 'BENK', 'BENK.T' || g || '_SEQ', mod(g, 7), 'Tabell nummer ' || g, 'C03', %3, %4 "
          "from generate_series(1, %5) g;")
          .arg(kTableBase)
          .arg(kCategoryBase)
          .arg(pngHex(16, QColor(0x30, 0x70, 0xc0)), pngHex(32, QColor(0x30, 0x70, 0xc0)))
          .arg(kTables);
  sql += QStringLiteral("insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) "
                        "select %1, %2 + g from generate_series(1, %3) g;")
             .arg(kApplication)
             .arg(kTableBase)
             .arg(kTables);
  // The cross join gives 9,000 fields. The first three of each table are the numbers ID, REF1 and
  // REF2, which the foreign keys below join on; the rest are text, C04 to C30.
  sql += QStringLiteral(
             "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, default_bredde, data_type,"
             " data_lengde, sorteringsnr) "
             "select %1 + t * 100 + f, %2 + t,"
             " case f when 1 then 'ID' when 2 then 'REF1' when 3 then 'REF2' else 'C' || lpad(f::text, 2, '0') end,"
             " 'Felt ' || f, 80, case when f <= 3 then 'NUMBER' else 'VARCHAR2' end, 22, f "
             "from generate_series(1, %3) t, generate_series(1, %4) f;")
             .arg(kFieldBase)
             .arg(kTableBase)
             .arg(kTables)
             .arg(kFields);
  // Key k runs from table 1 + k mod 300 to table 1 + (7k + 3) mod 300. Key 5 goes from table 6 to
  // table 39 over REF1; key 305 joins the same two tables over REF2, because k / 300 is an integer
  // division. So the first 100 tables have two keys each, no table points at itself, and every
  // fifth key is marked for inverse use.
  sql +=
      QStringLiteral(
          "insert into oxa_metadata.skjema__fremmed_nokkel (nokkel_id, navn, display_navn, fra_tabell_id,"
          " til_tabell_id, bruk_invers, felt_par) "
          "select %1 + k, 'BENK_FK_' || lpad(k::text, 3, '0'), null, %1 + 1 + mod(k, %2), %1 + 1 + mod(k * 7 + 3, %2),"
          " case when mod(k, 5) = 0 then '1' else '0' end, 'REF' || (1 + k / %2) || '#ID#' "
          "from generate_series(0, %3 - 1) k;")
          .arg(kTableBase)
          .arg(kTables)
          .arg(kForeignKeys);
  s->executeRaw(sql.toUtf8());
  // A model is loaded long after its tables were made, when the server's statistics know their
  // rows; fresh from the inserts they do not, and the server's own analyse, coming at some moment
  // of the run, would change the plans of both sides halfway.
  s->executeRaw("analyze oxa_metadata.skjema__tabell, oxa_metadata.skjema__tabell_for_appl, oxa_metadata.skjema__felt, "
                "oxa_metadata.skjema__fremmed_nokkel, oxa_metadata.skjema__tabell_kategori, "
                "oxa_metadata.skjema__bilde_felt");
}

void tearDownApplication() {
  auto s = oxa::bench::newSession();
  s->executeRaw(kCleanUp.toUtf8());
}

// Passes everything on and keeps the statements, so the baseline sends exactly these.
class Recorder final : public oxa::IOxaMetaDataConnection {
 public:
  explicit Recorder(std::shared_ptr<oxa::IOxaMetaDataConnection> inner) : m_inner(std::move(inner)) {}
  // Only statements that open rows are kept, in the order they were sent; the baseline accepts
  // nothing but row results. What goes through the other calls is not replayed.
  std::unique_ptr<oxa::IOxaMetaDataRows> OpenRows(const QString& sql) override {
    statements.push_back(sql.toStdString());
    return m_inner->OpenRows(sql);
  }
  void ExecuteSQL(const QString& sql) override { m_inner->ExecuteSQL(sql); }
  qint64 SelectInteger(const QString& sql, qint64 d) override { return m_inner->SelectInteger(sql, d); }
  QString SelectString(const QString& sql, const QString& d) override { return m_inner->SelectString(sql, d); }
  oxa::db::Session* GetSession() override { return m_inner->GetSession(); }
  // Not handed on, unlike the calls above: a model loading through the recorder gets null from
  // these two.
  std::shared_ptr<oxa::IOxaDBServices> GetDBServices() override { return nullptr; }
  std::shared_ptr<oxa::IOXADatabaseConnection> GetDatabaseConnection() override { return nullptr; }
  std::vector<std::string> statements;

 private:
  std::shared_ptr<oxa::IOxaMetaDataConnection> m_inner;
};

std::vector<std::string> g_statements;
int g_loadedTables = 0;
int g_loadedKeys = 0;

// One untimed load through the recorder. It has to come before the benchmark runs, as the baseline
// replays g_statements and would otherwise send nothing. The counts are kept for the check at the
// end of main.
void recordStatements() {
  auto session = oxa::bench::newSession();
  auto recorder = std::make_shared<Recorder>(oxa::CreateMetaDataConnection(session.get()));
  auto model = oxa::TOXAMetaData::Create();
  model->BuildFromDatabaseConnection(recorder, kApplication);
  g_statements = recorder->statements;
  g_loadedTables = model->TableCount();
  g_loadedKeys = model->ForeignKeyCount();
  oxa::FinalizeOXA_MetaData();
}

// Seconds of both sides: first() is the libpq baseline, second() the model load, in the order the
// round is given them.
oxa::bench::InTurns g_turns;

// PQexec returns with the complete result in client memory, so the time covers fetching all rows
// but no conversion of their values. A failed statement marks the benchmark as failed, though the
// rest of the round is still sent.
double psqlRound(PGconn* c, benchmark::State& state) {
  const auto start = Clock::now();
  long rows = 0;
  for (const std::string& sql : g_statements) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) state.SkipWithError(PQresultErrorMessage(r));
    rows += PQntuples(r);
    PQclear(r);
  }
  const auto end = Clock::now();
  benchmark::DoNotOptimize(rows);
  return std::chrono::duration<double>(end - start).count();
}

double loadRound(const std::shared_ptr<oxa::IOxaMetaDataConnection>& connection, benchmark::State& state) {
  const auto start = Clock::now();
  auto model = oxa::TOXAMetaData::Create();
  model->BuildFromDatabaseConnection(connection, kApplication);
  // The clock stops here, before the check and the freeing below.
  const auto end = Clock::now();
  if (model->TableCount() != kTables) state.SkipWithError("not every table");
  // The program keeps the newest model and its symbols until a newer one comes; freeing them is
  // no part of loading the next.
  model.reset();
  oxa::FinalizeOXA_MetaData();
  oxa::FinalizeOXA_GraphicSymbols();
  return std::chrono::duration<double>(end - start).count();
}

void LoadAgainstPsql(benchmark::State& state) {
  auto session = oxa::bench::newSession();
  auto connection = oxa::CreateMetaDataConnection(session.get());
  // Both connections are opened once, ahead of the rounds, so neither side has a logon in its
  // time.
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  // The library calls this again with more rounds until they last long enough; the last call counts.
  g_turns = {};
  for (auto _ : state) {
    double ours = 0;
    // The assignment inside the lambda hands the load's seconds to the round and keeps them for
    // the library as well.
    g_turns.round([&] { return psqlRound(c, state); }, [&] { return ours = loadRound(connection, state); });
    // Only the load counts towards the minimum time of five seconds; the baseline's share makes
    // the real run longer.
    state.SetIterationTime(ours);
  }
  PQfinish(c);
}

}  // namespace

BENCHMARK(LoadAgainstPsql)->UseManualTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  oxa::InitL1basis();
  oxa::InitOXA_Basis();
  oxa::SetMetaDataNoticeSink([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
  setUpApplication();
  recordStatements();
  oxa::bench::runRegistered(argc, argv);
  tearDownApplication();

  // Seconds to nanoseconds, which the lines below divide by 1e6 to print milliseconds.
  const double psql = g_turns.first() * 1e9, ours = g_turns.second() * 1e9;
  // No measure is printed unless both sides have a time and the recorded load found all 300 tables
  // and 400 keys; a model that skipped some would look fast for the wrong reason.
  if (psql <= 0 || ours <= 0 || g_loadedTables != kTables || g_loadedKeys != kForeignKeys) {
    std::fprintf(stderr, "tables %d, keys %d\n", g_loadedTables, g_loadedKeys);
    return 1;
  }
  std::fprintf(stderr, "model of %d tables, %d keys: %.1f ms; the %zu statements through libpq: %.1f ms\n",
               g_loadedTables, g_loadedKeys, ours / 1e6, g_statements.size(), psql / 1e6);
  // Below 1 the model loads faster than its bare statements: 90 ms against 100 ms gives 0.9.
  oxa::bench::printMeasure("metadata.load", ours / psql, "ratio", 1.1);
  oxa::FinalizeOXA_Basis();
  oxa::FinalizeL1basis();
  return 0;
}
