// The program's start-up on the demo database, from process start to the end of its
// initialisation, which its start-up check reports on a line of its own (logged on as a demo user
// with the password from the libpq password file, roles enabled, the list session, the model of
// every collection, the viewer connections), against psql started the same way and sending the
// statements that load the model. The two take turns.
#include "BenchSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis_Imp.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Operations_Imp.h"
#include "OXA_Reports_Imp.h"
#include "OXA_Treeview_Imp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

const QString kUser = QStringLiteral("registrator");

// The services the model reads its tree-view node types through, as the program's model does:
// passes everything on and keeps the statements.
class RecordingServices final : public oxa::TOXADOADBServices {
 public:
  RecordingServices(oxa::db::Session* session, QStringList* statements)
      : TOXADOADBServices(session, false), m_statements(statements) {}
  std::unique_ptr<oxa::db::Query> OpenQuery(const QString& sql, bool withWait = true) override {
    *m_statements << sql;
    return TOXADOADBServices::OpenQuery(sql, withWait);
  }
  oxa::db::DataSet* OpenDataSet(const QString& sql) override {
    *m_statements << sql;
    return TOXADOADBServices::OpenDataSet(sql);
  }
  void ExecuteSQL(const QString& sql, bool withWait = true) override {
    *m_statements << sql;
    TOXADOADBServices::ExecuteSQL(sql, withWait);
  }
  int ExecuteSQLRowsProcessed(const QString& sql) override {
    *m_statements << sql;
    return TOXADOADBServices::ExecuteSQLRowsProcessed(sql);
  }
  int SelectInteger(const QString& sql, int defaultValue) override {
    *m_statements << sql;
    return TOXADOADBServices::SelectInteger(sql, defaultValue);
  }
  QString SelectString(const QString& sql, const QString& defaultValue = {}) override {
    *m_statements << sql;
    return TOXADOADBServices::SelectString(sql, defaultValue);
  }
  QVariant SelectValue(const QString& sql, const QVariant& defaultValue) override {
    *m_statements << sql;
    return TOXADOADBServices::SelectValue(sql, defaultValue);
  }
  QVariant SelectRow(const QString& sql) override {
    *m_statements << sql;
    return TOXADOADBServices::SelectRow(sql);
  }
  int FillStrings(const QString& sql, QStringList& strings, bool withObjects, int nullObject,
                  QList<int>* objects = nullptr) override {
    *m_statements << sql;
    return TOXADOADBServices::FillStrings(sql, strings, withObjects, nullObject, objects);
  }

 private:
  QStringList* m_statements;
};

// Passes everything on and keeps the statements, so that psql sends exactly these: those of the
// model's connection and those of its services.
class Recorder final : public oxa::IOxaMetaDataConnection {
 public:
  explicit Recorder(std::shared_ptr<oxa::IOxaMetaDataConnection> inner)
      : m_inner(std::move(inner)),
        m_services(std::make_shared<RecordingServices>(m_inner->GetSession(), &statements)) {}
  std::unique_ptr<oxa::IOxaMetaDataRows> OpenRows(const QString& sql) override {
    statements << sql;
    return m_inner->OpenRows(sql);
  }
  void ExecuteSQL(const QString& sql) override {
    statements << sql;
    m_inner->ExecuteSQL(sql);
  }
  qint64 SelectInteger(const QString& sql, qint64 d) override {
    statements << sql;
    return m_inner->SelectInteger(sql, d);
  }
  QString SelectString(const QString& sql, const QString& d) override {
    statements << sql;
    return m_inner->SelectString(sql, d);
  }
  oxa::db::Session* GetSession() override { return m_inner->GetSession(); }
  std::shared_ptr<oxa::IOxaDBServices> GetDBServices() override { return m_services; }
  std::shared_ptr<oxa::IOXADatabaseConnection> GetDatabaseConnection() override { return nullptr; }
  QStringList statements;

 private:
  std::shared_ptr<oxa::IOxaMetaDataConnection> m_inner;
  std::shared_ptr<RecordingServices> m_services;
};

QTemporaryDir* g_home = nullptr;
double g_oursToEndSeconds = 0;  // the program's runs to their end, for comparison
QString g_script;
int g_tables = 0;

// What psql runs: the roles, the model of application -1 (its tree-view node types included), the
// viewer connections.
void writeScript() {
  oxa::InitOXA_MetaData_Operations();
  oxa::InitOXA_Reports();
  oxa::InitOXA_Treeview_Imp();
  auto session = oxa::bench::newSession();
  auto recorder = std::make_shared<Recorder>(oxa::CreateMetaDataConnection(session.get()));
  auto model = oxa::TOXAMetaData::Create();
  model->BuildFromDatabaseConnection(recorder, -1);
  g_tables = model->TableCount();
  model.reset();
  oxa::FinalizeOXA_MetaData();

  QStringList script;
  script << QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()")
         << QStringLiteral("select oxa_role_admin.get_enabled_roles()");
  script << recorder->statements;
  script << QStringLiteral("select tabell_id, viewer_id, pakke_id, prioritet from app__tabell_viewer "
                           "order by tabell_id, prioritet desc");
  g_script = g_home->filePath(QStringLiteral("modell.sql"));
  QFile f(g_script);
  f.open(QIODevice::WriteOnly);
  for (const QString& statement : script) f.write(statement.toUtf8() + ";\n");
  std::fprintf(stderr, "model of %d tables; %lld statements\n", g_tables, qlonglong(script.size()));
}

QProcessEnvironment environment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PGPASSFILE"), g_home->filePath(QStringLiteral("pgpass")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.remove(QStringLiteral("PGUSER"));
  return env;
}

// Seconds from the start of the program to the line its start-up check prints at the end of its
// initialisation (or to its end, when untilLine is empty); its end is waited for and must be
// clean.
double timed(const QString& program, const QStringList& arguments, const QByteArray& untilLine,
             benchmark::State& state) {
  QProcess process;
  process.setProcessEnvironment(environment());
  if (untilLine.isEmpty()) process.setStandardOutputFile(QProcess::nullDevice());
  const auto start = Clock::now();
  process.start(program, arguments);
  double seconds = 0;
  if (!untilLine.isEmpty()) {
    QByteArray output;
    while (!output.contains(untilLine) && process.waitForReadyRead(120000)) output += process.readAllStandardOutput();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString message = program + QStringLiteral(" failed: ") +
                            QString::fromLocal8Bit(process.readAllStandardError());
    state.SkipWithError(message.toStdString().c_str());
    return 0;
  }
  const double toEnd = std::chrono::duration<double>(Clock::now() - start).count();
  if (untilLine.isEmpty()) return toEnd;
  g_oursToEndSeconds += toEnd;
  return seconds;
}

double g_oursSeconds = 0;
double g_psqlSeconds = 0;
long g_rounds = 0;

void StartupAgainstPsql(benchmark::State& state) {
  const QString database = QStringLiteral("dbname=") + qEnvironmentVariable("PGDATABASE", QStringLiteral("oxa_demo"));
  const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
  g_oursSeconds = g_psqlSeconds = g_oursToEndSeconds = 0;
  g_rounds = 0;
  for (auto _ : state) {
    const double baseline = timed(psql,
                                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                   QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), g_script,
                                   database + QStringLiteral(" user=") + kUser},
                                  {}, state);
    const double ours = timed(QStringLiteral(OXA_BENCH_PROGRAM),
                              {QStringLiteral("-u"), kUser + u'@' + database, QStringLiteral("--startup-check")},
                              QByteArrayLiteral("oppstart: ferdig"), state);
    g_psqlSeconds += baseline;
    g_oursSeconds += ours;
    ++g_rounds;
    state.SetIterationTime(ours);
  }
}

}  // namespace

BENCHMARK(StartupAgainstPsql)->UseManualTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  oxa::InitL1basis();
  oxa::InitOXA_Basis();
  oxa::SetMetaDataNoticeSink([](const QString&) {});
  QTemporaryDir home;
  g_home = &home;
  {
    // The demo user's password, as the demo database was built with it.
    QFile pass(home.filePath(QStringLiteral("pgpass")));
    pass.open(QIODevice::WriteOnly);
    pass.write(
        QStringLiteral("*:*:*:%1:%2\n").arg(kUser, qEnvironmentVariable("OXA_REGISTRATOR_PASSWORD", kUser)).toUtf8());
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  writeScript();
  oxa::bench::runRegistered(argc, argv);

  if (g_rounds == 0 || g_psqlSeconds <= 0 || g_oursSeconds <= 0) return 1;
  const double ours = g_oursSeconds / double(g_rounds);
  const double psql = g_psqlSeconds / double(g_rounds);
  std::fprintf(stderr,
               "start-up to the end of initialisation: %.1f ms (to the program's end %.1f ms); psql with the same "
               "statements: %.1f ms\n",
               ours * 1e3, g_oursToEndSeconds / double(g_rounds) * 1e3, psql * 1e3);
  oxa::bench::printMeasure("startup.initialisation", ours / psql, "ratio", 1.3);
  oxa::FinalizeOXA_Basis();
  oxa::FinalizeL1basis();
  return 0;
}
