// Building the SQL of a search: a query over a node tree five levels deep (a chain of five tables
// linked by foreign keys, in an application of the benchmark's own) with ten constraints typed
// into fields at every level, made through the handler registry, then the statement text. The
// baseline is the same statement text joined from ready-made pieces, to show what the builder's
// bookkeeping costs on top of producing the text itself.
#include "BenchSupport.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem_Imp.h"
#include "L1basis.h"
#include "db/Session.h"

#include <QtCore/QStringList>

#include <cstdio>

namespace {

// Both setUpApplication and tearDownApplication delete by this id and by the table id range below,
// so neither may overlap ids that hold real metadata.
constexpr int kApp = 9900;
constexpr int kBase = 990000;  // table ids kBase+1..kBase+5, fields kBase+10*t+f

// Writes metadata rows and creates no BENK tables, since BuildSql makes its statement text without
// executing it. The deletes come first so that rows left by an interrupted run do not collide with
// the inserts.
void setUpApplication() {
  auto s = oxa::bench::newSession();
  QString sql = QStringLiteral(
                    "delete from oxa_metadata.skjema__applikasjon where applikasjon_id = %1; "
                    "delete from oxa_metadata.skjema__tabell where tabell_id between %2 and %3; "
                    "insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn) values (%1, 'Benk');")
                    .arg(kApp)
                    .arg(kBase + 1)
                    .arg(kBase + 5);
  for (int t = 1; t <= 5; ++t) {
    const int id = kBase + t;
    sql += QStringLiteral(
               "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, "
               "primaer_nokkel_felt, skjema) values (%1, 'BENK.NIVAA%2', 'Nivå %2', 1, 'ID', 'BENK');"
               "insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (%3, %1);")
               .arg(id)
               .arg(t)
               .arg(kApp);
    // Field ids are kBase * 10 + t * 10 + f, so NAVN (f = 2) at level 3 gets 9900000 + 30 + 2 =
    // 9900032.
    sql += QStringLiteral("insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, "
                          "popup_type, sorteringsnr) values "
                          "(%1, %2, 'ID', 'Id', 'NUMBER', 0, 1), (%3, %2, 'NAVN', 'Namn', 'VARCHAR2', 0, 2), "
                          "(%4, %2, 'AAR', 'År', 'NUMBER', 0, 3), (%5, %2, 'NESTE_ID', 'Neste', 'NUMBER', 1, 4);")
               .arg(kBase * 10 + t * 10 + 1)
               .arg(id)
               .arg(kBase * 10 + t * 10 + 2)
               .arg(kBase * 10 + t * 10 + 3)
               .arg(kBase * 10 + t * 10 + 4);
  }
  // Four links join five tables: each NESTE_ID points to the ID one level down, as 990001 to
  // 990002, and level 5 has no outgoing link, which ends the chain.
  for (int t = 1; t < 5; ++t)
    sql += QStringLiteral(
               "insert into oxa_metadata.skjema__fremmed_nokkel (nokkel_id, navn, fra_tabell_id, til_tabell_id, "
               "felt_par) values (%1, 'BENK_%2', %3, %4, 'NESTE_ID#ID#');")
               .arg(kBase + t)
               .arg(t)
               .arg(kBase + t)
               .arg(kBase + t + 1);
  s->executeRaw(sql.toUtf8());
}

void tearDownApplication() {
  auto s = oxa::bench::newSession();
  s->executeRaw(QStringLiteral("delete from oxa_metadata.skjema__applikasjon where applikasjon_id = %1; "
                               "delete from oxa_metadata.skjema__tabell where tabell_id between %2 and %3")
                    .arg(kApp)
                    .arg(kBase + 1)
                    .arg(kBase + 5)
                    .toUtf8());
}

// The root pointer is looked up in the model, so it must not be used once the model is released.
struct Setup {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::TOXAMetaData> model;
  oxa::TOxaMetaData_Table* root = nullptr;
};

// Built on the first call, which BuildSql makes ahead of its timed loop, so reading the model is
// not measured. The rows from setUpApplication must be in the database by then.
Setup& setup() {
  static Setup s;
  if (!s.model) {
    s.session = oxa::bench::newSession();
    s.model = oxa::TOXAMetaData::Create();
    s.model->BuildFromDatabaseConnection(oxa::CreateMetaDataConnection(s.session.get()), kApp);
    s.root = s.model->FindTableByID(kBase + 1);
  }
  return s;
}

// Texts for the name field and for the year field of each level.
const QStringList kNameTexts = {QStringLiteral("Ols%"), QStringLiteral("o'Neil"), QStringLiteral("#NULL"),
                                QStringLiteral("Hansen"), QStringLiteral("%sen")};
const QStringList kYearTexts = {QStringLiteral("1900..1950"), QStringLiteral("1850"), QStringLiteral("#NULL"),
                                QStringLiteral("..2000"), QStringLiteral("1800..")};

void BuildSql(benchmark::State& state) {
  auto& s = setup();
  oxa::TOxaQueryBuilder builder(s.model, s.root);
  auto nodes = builder.GetTableNodes();
  // An error set before the loop makes it run no rounds, so GetItem is not asked for a node that
  // is missing.
  if (nodes->Count() != 5) state.SkipWithError("the chain did not expand to five levels");
  size_t length = 0;
  for (auto _ : state) {
    builder.SetPreparationLevel(1);
    auto constraints = builder.GetConstraints();
    // The remainder picks the node and its text, the quotient the field: i = 7 gives node 2, field
    // 1 + 1 = 2 (the year) and the third year text, #NULL.
    for (int i = 0; i < 10; ++i) {
      auto node = nodes->GetItem(i % 5);
      oxa::TOxaNodeField nodeField(node, node->GetTable()->GetField(1 + (i / 5)));
      const QStringList& texts = i < 5 ? kNameTexts : kYearTexts;
      constraints->Add(constraints->CreateFromText(&nodeField, texts.at(i % 5)));
    }
    length += size_t(builder.GetSQL().size());
  }
  benchmark::DoNotOptimize(length);
}

// The conditions are made before the loop, so a round costs just the joining. Ten values of i give
// each level twice, as i = 1 and i = 6 both name NIVAA2. The percent sign in 'OLS%' is followed by
// a quote, not a digit, so arg leaves it alone.
void JoinPieces(benchmark::State& state) {
  QStringList where;
  for (int i = 0; i < 10; ++i) where << QStringLiteral("upper(NIVAA%1.NAVN) LIKE 'OLS%'").arg(i % 5 + 1);
  size_t length = 0;
  for (auto _ : state) {
    QString sql = QStringLiteral("SELECT NIVAA1.ID FROM BENK.NIVAA5 NIVAA5, BENK.NIVAA4 NIVAA4, BENK.NIVAA3 NIVAA3, "
                                 "BENK.NIVAA2 NIVAA2, BENK.NIVAA1 NIVAA1 WHERE ");
    sql += where.join(QStringLiteral(" AND "));
    length += size_t(sql.size());
  }
  benchmark::DoNotOptimize(length);
}

// The minimum times become part of the benchmark names that main looks up, so a change here needs
// the same change there.
BENCHMARK(BuildSql)->MinTime(1.0);
BENCHMARK(JoinPieces)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  oxa::InitL1basis();
  oxa::InitOXA_Basis();
  oxa::SetMetaDataNoticeSink([](const QString&) {});
  oxa::InitOXA_QuerySystem_Imp();
  // Must precede the run, because BuildSql reads the model from these rows.
  setUpApplication();
  oxa::bench::runRegistered(argc, argv);
  const double build = oxa::bench::nanosPerIteration("BuildSql/min_time:1.000");
  const double baseline = oxa::bench::nanosPerIteration("JoinPieces/min_time:0.500");
  // The model goes before its metadata rows are deleted, and while the session it was built
  // through is still open.
  setup().model.reset();
  tearDownApplication();
  // The console reporter leaves a colour reset pending; the measure lines start lines of their own.
  std::printf("\n");
  // Nanoseconds divided by 1000 give microseconds: 40000 ns is reported as 40 us.
  oxa::bench::printMeasure("query.build_sql", build / 1000.0, "us", 50);
  oxa::bench::printMeasure("query.build_sql_vs_text_only", build / baseline, "ratio", 100);
  return 0;
}
