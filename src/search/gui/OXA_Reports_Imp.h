#pragma once
// Reports defined in the metadata and run on the server: the report registry of a model, the
// reports of a table with their formats and stylesheets, the menu entries that run them, and the
// run itself (the report's statement on a session of its own, then the stylesheet's transform).

#include "oxa_search_gui_export.h"
#include "OXA_MetaData.h"
#include "OXA_ObjectLists.h"
#include "OXA_Reports.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtGui/QAction>

#include <memory>

class QMenu;

namespace oxa {

class TOxaRapport;

class TOxaReportFormat final : public IOxaReportFormat {
 public:
  TOxaReportFormat(QString formatName, QString stylesheetName)
      : m_formatName(std::move(formatName)), m_stylesheetName(std::move(stylesheetName)) {}
  QString GetFormatName() override { return m_formatName; }
  QString GetStylesheetName() override { return m_stylesheetName; }

 private:
  QString m_formatName;
  QString m_stylesheetName;
};

class TOxaReportFormats final : public IOxaReportFormats {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaReportFormat> GetFormat(int index) override { return m_items.at(index); }
  void Load(std::shared_ptr<IOxaDBServices> services, const QString& sql) override;

 private:
  QList<std::shared_ptr<IOxaReportFormat>> m_items;
};

class TOxaReport final : public IOxaReport {
 public:
  explicit TOxaReport(TOxaMetaData_Table* table);
  void Read(const QString& name, const QString& title);
  QString GetName() override { return m_name; }
  QString GetTitle() override { return m_title; }
  // Read once, on first use.
  QString GetImplementation() override;
  std::shared_ptr<IOxaReportFormats> GetFormats() override;
  TOxaMetaData_Table* GetTable() override;

 private:
  QString m_name;
  QString m_title;
  QString m_implementation;
  bool m_implementationRead = false;
  TOxaMetaData_Table* m_table;
  std::shared_ptr<TOxaReportFormats> m_formats;
};

class TOxaReportsForObjectType final : public IOxaReportsForObjectType {
 public:
  explicit TOxaReportsForObjectType(TOxaMetaData_Table* table) : m_table(table) {}
  TOxaMetaData_Table* GetTable() override { return m_table; }
  void Load() override;
  int Count() override { return int(m_reports.size()); }
  std::shared_ptr<IOxaReport> GetReport(int index) override { return m_reports.at(index); }

 private:
  QList<std::shared_ptr<IOxaReport>> m_reports;
  TOxaMetaData_Table* m_table;
};

class TOxaReportStylesheet final : public IOxaReportStylesheet {
 public:
  TOxaReportStylesheet(QString name, QString displayName, QString url, bool landscape)
      : m_name(std::move(name)), m_displayName(std::move(displayName)), m_url(std::move(url)), m_landscape(landscape) {}
  QString GetName() override { return m_name; }
  QString GetDisplayName() override { return m_displayName; }
  QString GetURL() override { return m_url; }
  bool GetLandscape() override { return m_landscape; }

 private:
  QString m_name, m_displayName, m_url;
  bool m_landscape;
};

class TOxaReportStylesheets final : public IOxaReportStylesheets {
 public:
  explicit TOxaReportStylesheets(std::shared_ptr<IOxaDBServices> services) : m_services(std::move(services)) {}
  std::shared_ptr<IOxaReportStylesheet> Find(const QString& name) override;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  QList<std::shared_ptr<IOxaReportStylesheet>> m_items;
  // By lower-case name; a null entry is "none".
  QHash<QString, std::shared_ptr<IOxaReportStylesheet>> m_cache;
};

class TOxaReports final : public IOxaReports {
 public:
  TOxaReports();
  ~TOxaReports() override;
  std::shared_ptr<IOxaReportStylesheets> GetStylesheets() override { return m_stylesheets; }
  void Initialize(std::shared_ptr<IOxaDBServices> services) override;
  TOxaRapport* GetReportPackage();
  db::Session* GetSession();

 private:
  std::shared_ptr<IOxaReportStylesheets> m_stylesheets;
  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<TOxaRapport> m_package;
};

// A menu entry that runs one report in one format on the marked rows or on all rows.
class OXA_SEARCH_GUI_EXPORT TOxaReportAction : public QAction {
  Q_OBJECT
 public:
  TOxaReportAction(QObject* owner, std::shared_ptr<IOxaTableObjectIteratorProvider> provider,
                   std::shared_ptr<IOxaDBServices> services, bool allRows, std::shared_ptr<IOxaReportFormat> format,
                   std::shared_ptr<IOxaReport> report);
  // Runs the report and answers the text to show (the XHTML).
  QString Run();
  // Runs the report and shows it in the print preview.
  void Execute();
  bool AllRows() const { return m_allRows; }
  std::shared_ptr<IOxaReportStylesheet> Stylesheet() const { return m_stylesheet; }

 private:
  std::shared_ptr<IOxaReport> m_report;
  std::shared_ptr<IOxaReportFormat> m_format;
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOxaTableObjectIteratorProvider> m_provider;
  bool m_allRows;
  std::shared_ptr<IOxaReportStylesheet> m_stylesheet;
};

// The report's statement with its placeholders filled: [%ObjektIDListe%], [%Resultatobjekt%] and
// [%ObjektTypeID%], in any letter case.
OXA_SEARCH_GUI_EXPORT QString ReportStatement(const QString& implementation, int tableID);
// The ids as one array value of the server's id list type.
OXA_SEARCH_GUI_EXPORT QString ObjectIDListLiteral(const QStringList& ids);
// The report's text on the session: the statement run with the ids, answering what it wrote.
OXA_SEARCH_GUI_EXPORT QString RunReportStatement(db::Session* session, const QString& statement,
                                                 const QStringList& ids);

// The reports (marked rows first, then all rows, with a separator) under the parent menu, which
// becomes visible when there is at least one.
void AddReportMenuItems(std::shared_ptr<IOxaReportsForObjectType> reports, QMenu* parent,
                        std::shared_ptr<IOxaTableObjectIteratorProvider> provider);
// The text transformed with the named stylesheet ("Identitet": unchanged).
QString OxaTransformWithStylesheet(const QString& text, const QString& stylesheetName);

}  // namespace oxa
