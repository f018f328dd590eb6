/*
 * Reads report definitions from the metadata tables, offers them as menu actions and runs the
 * chosen one. A table's reports are loaded with their formats, while the SQL of a report and the
 * stylesheets are read on first use and then kept. An action collects the object ids, fills in the
 * report's statement, runs it on a connection of its own, transforms the result with the format's
 * stylesheet and opens a print preview. InitOXA_Reports must run before a model can create these
 * parts, and the registry must be initialized with services before a stylesheet can be applied.
 */
#include "OXA_Reports_Imp.h"

#include "F_OXA_HTMLPrint.h"
#include "L1DebugWindow.h"
#include "L1String.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_OraclePackage_OxaRapport.h"
#include "OXA_QuerySQLValues.h"
#include "OXA_SessionPool.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QMenu>

namespace oxa {

namespace {

// Takes ownership of the raw pointer from OpenDataSet, so the data set is freed also when reading
// it throws.
std::unique_ptr<db::DataSet> openDataSet(IOxaDBServices& services, const QString& sql) {
  return std::unique_ptr<db::DataSet>(services.OpenDataSet(sql));
}

// Needs a current model whose registry is a TOxaReports. Callers use the reference at once and do
// not keep it.
TOxaReports& currentReports() {
  auto model = GetCurrentMetaData();
  OXA_ASSERT(model);
  auto* reports = dynamic_cast<TOxaReports*>(model->GetReports().get());
  OXA_ASSERT(reports);
  return *reports;
}

}  // namespace

// ---- Formats, reports, the reports of a table --------------------------------------------------------

void TOxaReportFormats::Load(std::shared_ptr<IOxaDBServices> services, const QString& sql) {
  OXA_ASSERT(services);
  auto ds = openDataSet(*services, sql);
  for (; !ds->eof(); ds->next())
    m_items.append(std::make_shared<TOxaReportFormat>(ds->fieldByName(QStringLiteral("FORMATNAVN")).asString(),
                                                      ds->fieldByName(QStringLiteral("STYLESHEETNAVN")).asString()));
}

// The format list exists from the start, so GetFormats works before anything is loaded. The table
// is kept as a plain pointer and must outlive the report.
TOxaReport::TOxaReport(TOxaMetaData_Table* table) : m_table(table), m_formats(std::make_shared<TOxaReportFormats>()) {}

void TOxaReport::Read(const QString& name, const QString& title) {
  m_name = name;
  m_title = title;
}

QString TOxaReport::GetImplementation() {
  // A flag marks the text as read, so an empty implementation is not queried again. It is set
  // after the query, so one that throws is tried again on the next call.
  if (!m_implementationRead) {
    auto services = GetTable()->GetDBServices();
    OXA_ASSERT(services);
    m_implementation = services->SelectString(
        QStringLiteral("select implementasjon from oxa_metadata.rapport__rapport where rapportnavn=") +
        OxaSQLString(m_name));
    m_implementationRead = true;
  }
  return m_implementation;
}

std::shared_ptr<IOxaReportFormats> TOxaReport::GetFormats() {
  OXA_ASSERT(m_formats);
  return m_formats;
}

TOxaMetaData_Table* TOxaReport::GetTable() {
  OXA_ASSERT(m_table);
  return m_table;
}

// Runs one query for the reports and one more for each report's formats: three reports take four
// queries. The implementation is not read here but by GetImplementation when a report is run.
void TOxaReportsForObjectType::Load() {
  auto services = m_table->GetDBServices();
  OXA_ASSERT(services);
  auto ds = openDataSet(*services,
                        QStringLiteral(
                            "select t.rapportnavn, t.tittel from oxa_metadata.rapport__rapport t, "
                            "oxa_metadata.rapport__rapport_objekttype rop where t.rapportnavn=rop.rapportnavn "
                            "and rop.tabell_id=") +
                            QString::number(m_table->TABELL_ID()));
  for (; !ds->eof(); ds->next()) {
    auto report = std::make_shared<TOxaReport>(m_table);
    report->Read(ds->fieldByName(QStringLiteral("RAPPORTNAVN")).asString(),
                 ds->fieldByName(QStringLiteral("TITTEL")).asString());
    m_reports.append(report);
    report->GetFormats()->Load(
        services, QStringLiteral("select f.formatnavn, rf.stylesheetnavn from oxa_metadata.rapport__rapport_med_format "
                                 "rf, oxa_metadata.rapport__format f  where rf.rapportnavn= ") +
                      OxaSQLString(report->GetName()) +
                      QStringLiteral(" and rf.formatnavn=f.formatnavn order by f.sorteringsnr"));
  }
}

// ---- Stylesheets and the registry -----------------------------------------------------------------------

std::shared_ptr<IOxaReportStylesheet> TOxaReportStylesheets::Find(const QString& name) {
  // The cache key is in lower case to match the comparison in the SQL, so "Standard" and
  // "STANDARD" share one entry.
  const QString key = name.toLower();
  if (m_cache.contains(key)) return m_cache.value(key);
  OXA_ASSERT(m_services);
  auto ds = openDataSet(*m_services,
                        QStringLiteral("select display_navn, url, landskap from oxa_metadata.rapport__stylesheet where "
                                       "lower(navn)=lower(") +
                            OxaSQLString(name) + QLatin1Char(')'));
  std::shared_ptr<IOxaReportStylesheet> found;
  // Only the first row is used. The stylesheet keeps the name as the caller spelled it, and
  // landscape is on only when LANDSKAP reads "1".
  if (!ds->eof()) {
    found = std::make_shared<TOxaReportStylesheet>(name, ds->fieldByName(QStringLiteral("DISPLAY_NAVN")).asString(),
                                                   ds->fieldByName(QStringLiteral("URL")).asString(),
                                                   ds->fieldByName(QStringLiteral("LANDSKAP")).asString() ==
                                                       QLatin1String("1"));
    m_items.append(found);
  }
  // A name that was not found is cached as null too, so asking again costs no query; a stylesheet
  // added to the table later is not seen by this registry.
  m_cache.insert(key, found);
  return found;
}

TOxaReports::TOxaReports() = default;
TOxaReports::~TOxaReports() = default;

void TOxaReports::Initialize(std::shared_ptr<IOxaDBServices> services) {
  // A model read over a bare session has no services and so no reports.
  if (!services) return;
  // The registry is initialized once only. Replacing the package would leave callers of
  // GetReportPackage with a dangling pointer.
  OXA_ASSERT(!m_package);
  m_services = services;
  m_stylesheets = std::make_shared<TOxaReportStylesheets>(services);
  m_package = std::make_unique<TOxaRapport>(MustGetDBSession(services.get()));
}

// Asserts when Initialize was not called or got no services. The registry keeps ownership of the
// package.
TOxaRapport* TOxaReports::GetReportPackage() {
  OXA_ASSERT(m_package);
  return m_package.get();
}

db::Session* TOxaReports::GetSession() {
  OXA_ASSERT(m_package && m_package->GetSession());
  return m_package->GetSession();
}

// ---- Running ---------------------------------------------------------------------------------------------

QString ReportStatement(const QString& implementation, int tableID) {
  QString statement = implementation;
  auto replace = [&statement](const QString& name, const QString& by) {
    statement.replace(QStringLiteral("[%") + name + QStringLiteral("%]"), by, Qt::CaseInsensitive);
  };
  // The names after the colons must agree with the variables declared in RunReportStatement.
  replace(QStringLiteral("ObjektIDListe"), QStringLiteral(":ObjektIDListe"));
  replace(QStringLiteral("Resultatobjekt"), QStringLiteral(":ResultatObjekt"));
  replace(QStringLiteral("ObjektTypeID"), QString::number(tableID));
  return statement;
}

// Writes the ids as one quoted list in braces: the ids 17 and a"b give {"17","a\"b"}, and no ids
// give {}. The quotes keep a comma inside an id from splitting it.
QString ObjectIDListLiteral(const QStringList& ids) {
  QStringList items;
  for (QString id : ids)
    items
        << QLatin1Char('"') +
               id.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
               QLatin1Char('"');
  return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Returns RESULTATBUFFER from the first row of the result, or an empty string when there is no row
// or no such column.
QString RunReportStatement(db::Session* session, const QString& statement, const QStringList& ids) {
  OXA_ASSERT(session);
  db::Query query(session);
  query.setSql(statement);
  // The statement is kept in the database and run as the user who asks for the report: it reads
  // only, and one that writes is refused instead of being run again as a change.
  query.setStatementReadOnly(true);
  // The writer starts empty; the list is one array value, typed by the routine it is given to.
  query.declareVariable(QStringLiteral("ResultatObjekt"), db::DataType::Text);
  query.declareVariable(QStringLiteral("ObjektIDListe"), db::DataType::Unknown);
  query.setVariable(QStringLiteral("ResultatObjekt"), QString());
  query.setVariable(QStringLiteral("ObjektIDListe"), ObjectIDListLiteral(ids));
  {
    // The marks bracket the run whether it ends well or not.
    const TL1TraceScope mark("executing report query");
    query.execute();
  }
  if (query.eof() || query.fieldIndex(QStringLiteral("RESULTATBUFFER")) < 0) return {};
  return query.fieldAsString(QStringLiteral("RESULTATBUFFER"));
}

QString OxaTransformWithStylesheet(const QString& text, const QString& stylesheetName) {
  // The name "Identitet" stands for no transformation and returns before the registry is used, so
  // it needs no stylesheet row and no current model.
  if (L1String::SameTextCI(stylesheetName, QStringLiteral("Identitet"))) return text;
  const TL1TraceScope mark(QStringLiteral("OxaTransformWithStylesheet: ") + stylesheetName);
  TOxaReports& reports = currentReports();
  auto stylesheet = reports.GetStylesheets() ? reports.GetStylesheets()->Find(stylesheetName) : nullptr;
  if (!stylesheet)
    throw Exception(QStringLiteral("Intern feil, fant ikke stylesheet for denne rapporten: ") + stylesheetName);
  // The transformation runs in the registry's own package, on the session it was initialized with,
  // and not on the connection the report ran on.
  return reports.GetReportPackage()->APPLY_STYLESHEET1(text, stylesheet->GetURL());
}

TOxaReportAction::TOxaReportAction(QObject* owner, std::shared_ptr<IOxaTableObjectIteratorProvider> provider,
                                   std::shared_ptr<IOxaDBServices> services, bool allRows,
                                   std::shared_ptr<IOxaReportFormat> format, std::shared_ptr<IOxaReport> report)
    : QAction(owner),
      m_report(std::move(report)),
      m_format(std::move(format)),
      m_services(std::move(services)),
      m_provider(std::move(provider)),
      m_allRows(allRows) {
  // The constructor parameters have been moved into the members, so the body has to use the
  // members.
  OXA_ASSERT(m_report && m_services && m_provider && m_format);
  setEnabled(true);
  // The registry may have no stylesheets. The action is still created, and its text then shows the
  // stylesheet name taken from the format.
  if (auto stylesheets = currentReports().GetStylesheets())
    m_stylesheet = stylesheets->Find(m_format->GetStylesheetName());
  const QString bracket = m_stylesheet && !m_stylesheet->GetDisplayName().isEmpty() ? m_stylesheet->GetDisplayName()
                                                                                    : m_format->GetStylesheetName();
  // For a report "Owners" in format XHTML with a stylesheet displayed as "Plain", the text over
  // all rows is "Owners  [Plain, XHTML]  (alle)".
  setText(m_report->GetTitle() + QStringLiteral("  [") + bracket + QStringLiteral(", ") + m_format->GetFormatName() +
          QStringLiteral("]  ") + (m_allRows ? QStringLiteral("(alle)") : QStringLiteral("(markerte)")));
  // Execute throws for an unsupported format or an unknown stylesheet, and Qt does not support
  // exceptions leaving a slot, so the call goes through RunHandled. With the action as context,
  // the connection ends when the action is destroyed.
  connect(this, &QAction::triggered, this, [this] { RunHandled([this] { Execute(); }); });
}

// Returns the finished text without showing it; Execute adds the preview.
QString TOxaReportAction::Run() {
  const TL1TraceScope mark("Execute report");
  // A session of its own: the report's work stays apart from the window's transaction. A ready
  // one, as a window takes: logged on before it was asked for, and given back when the report is
  // done.
  auto clone = TakeWindowConnection(*m_services);
  const QString statement = ReportStatement(m_report->GetImplementation(), m_report->GetTable()->TABELL_ID());
  // The iterator is asked for when the report is run, not when the menu is built, and m_allRows
  // chooses between all rows and the marked ones.
  auto iterator = m_provider->GetIterator(m_allRows);
  OXA_ASSERT(iterator);
  QStringList ids;
  for (iterator->First(); !iterator->Eof(); iterator->Next()) ids << iterator->CurrentObjectID();
  // It reads the table's objects: its session has the table's roles, as the table's window has;
  // the clone has only the program's own.
  EnableRolesForMetaTable(*CreateMetaDataConnection(MustGetDBSession(clone.get())), m_report->GetTable());
  const QString result = RunReportStatement(MustGetDBSession(clone.get()), statement, ids);
  // XHTML, in any letter case, is the one format that gets past this point; others end in an
  // exception telling the user.
  if (!L1String::SameTextCI(m_format->GetFormatName(), QStringLiteral("XHTML")))
    throw Exception(QStringLiteral("Rapportsystemet er ikke ferdig i denne versjonen av applikasjonen, formatet: ") +
                    m_format->GetFormatName() +
                    QStringLiteral(" er ennå ikke støttet. Muligens hjelper det å oppgradere til nyere versjon av "
                                   "applikasjonen."));
  // A format without a stylesheet name gives the raw result of the query.
  const QString text = m_format->GetStylesheetName().isEmpty()
                           ? result
                           : OxaTransformWithStylesheet(result, m_format->GetStylesheetName());
  return text;
}

void TOxaReportAction::Execute() {
  const QString text = Run();
  auto args = CreateHTMLPrintArgs();
  args->SetHTML(text);
  args->SetTopMargin(0.5);
  // Without a stylesheet the print arguments keep the orientation they were created with.
  if (m_stylesheet) args->SetOrientation(m_stylesheet->GetLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
  HTMLPrintPreview(args);
}

void AddReportMenuItems(std::shared_ptr<IOxaReportsForObjectType> reports, QMenu* parent,
                        std::shared_ptr<IOxaTableObjectIteratorProvider> provider) {
  OXA_ASSERT(reports);
  OXA_ASSERT(parent);
  // Without reports the menu is left as it is, its visibility included.
  if (reports->Count() == 0) return;
  parent->menuAction()->setVisible(true);
  auto services = reports->GetTable()->GetDBServices();
  // QMenu does not take ownership of an action added this way, so each action is given a parent
  // that deletes it: the menu's own parent, or else the menu.
  QObject* owner = parent->parent() ? parent->parent() : parent;
  // Adds the actions for marked rows first, then a separator, then the same ones for all rows. Two
  // reports with two formats each give four actions on either side of the separator.
  for (const bool allRows : {false, true}) {
    if (allRows) parent->addSeparator();
    for (int r = 0; r < reports->Count(); ++r) {
      auto report = reports->GetReport(r);
      auto formats = report->GetFormats();
      for (int f = 0; f < formats->Count(); ++f)
        parent->addAction(new TOxaReportAction(owner, provider, services, allRows, formats->GetFormat(f), report));
    }
  }
}

// The metadata model creates its report parts through these makers, so it needs no direct
// knowledge of the classes here.
void InitOXA_Reports() {
  MetaDataPartMakers().CreateReports = [] { return std::make_shared<TOxaReports>(); };
  MetaDataPartMakers().CreateReportsForObjectType = [](TOxaMetaData_Table& table) {
    return std::make_shared<TOxaReportsForObjectType>(&table);
  };
}

// Clears both makers, so that none of the functions set by InitOXA_Reports can be called
// afterwards.
void FinalizeOXA_Reports() {
  MetaDataPartMakers().CreateReports = nullptr;
  MetaDataPartMakers().CreateReportsForObjectType = nullptr;
}

}  // namespace oxa
