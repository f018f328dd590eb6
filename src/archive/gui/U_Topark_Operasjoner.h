#pragma once
// The archive's two operations on its document table, run from the operation menus of the
// search-and-browse window on the marked documents (ids are document numbers, DOKNR):
//   "Topark_VisDokumenterForSammeSak": the documents of the first marked document's case, as a
//     list in a window of its own (the case picked when the document is in several);
//   "Topark_TellFysiskeDokumenterOgSider": the number of distinct documents and their pages.
// Both work on the database services of the window that runs them (IOxaOperationArguments).
//
// For the packages of the document viewers: add ToparkOperasjonsHandlere() to the package
// (AddOperationHandler), so that the host attaches them to every operation of those names when
// the package registers; a viewer may also attach them for its table with RegisterToparkOperations
// when it connects.

#include "oxa_archive_gui_export.h"
#include "OXA_MetaData.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;
class TTopark;

inline constexpr const char* kToparkVisDokumenterForSammeSak = "Topark_VisDokumenterForSammeSak";
inline constexpr const char* kToparkTellFysiskeDokumenterOgSider = "Topark_TellFysiskeDokumenterOgSider";

// Base of both: the services of the running window, else those the handler was made with (a
// precondition fails when there are none).
class TToparkOperationBase : public TOxaOperationBase {
 public:
  explicit TToparkOperationBase(std::shared_ptr<IOxaDBServices> services = nullptr) : m_services(std::move(services)) {}

 protected:
  std::shared_ptr<IOxaDBServices> ServicesFor(IOxaOperationArguments& arguments) const;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
};

class TOperation_VisDokumenterForSammeSak final : public TToparkOperationBase {
 public:
  using TToparkOperationBase::TToparkOperationBase;
  void Execute(std::shared_ptr<IOxaOperationArguments> arguments) override;
};

class TOperation_TellFysiskeDokumenterOgSider final : public TToparkOperationBase {
 public:
  using TToparkOperationBase::TToparkOperationBase;
  void Execute(std::shared_ptr<IOxaOperationArguments> arguments) override;
};

// One run of the count.
class OXA_ARCHIVE_GUI_EXPORT TOperationJob_TellFysiskeDokumenterOgSider {
 public:
  TOperationJob_TellFysiskeDokumenterOgSider(std::shared_ptr<IOxaDBServices> services,
                                             std::shared_ptr<IOxaOperationArguments> arguments);
  ~TOperationJob_TellFysiskeDokumenterOgSider();
  // Counts every object of the arguments, then shows the result.
  void Run();
  // Counts a document once, however it is written ("12" and "012" are one); an id that is no
  // whole number raises.
  void CountDocument(const QString& dokNr);
  void ShowResult();
  // "Antall unike fysiske dokumenter: N\r\n\r\nAntall sider på disse: M"
  QString ResultText() const;
  int Antall() const { return m_antall; }
  int Sider() const { return m_sider; }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOxaOperationArguments> m_arguments;
  QSet<qint64> m_counted;
  int m_antall = 0;
  int m_sider = 0;
  std::unique_ptr<TTopark> m_topark;
};

// A document number as the operations take it: a whole number above 0 (blanks around it allowed);
// anything else raises "Ugyldig dokumentnummer: " and the text.
qint64 ToparkDokNr(const QString& id);

// Attaches both handlers to the operations of those names of the table (its schema and name);
// a name the metadata lacks only gives a warning in the debug trace. The services, when given,
// serve a run outside a window.
OXA_ARCHIVE_GUI_EXPORT void RegisterToparkOperations(IOxaOperationSystem* operationSystem, TOxaMetaData_Table* table,
                                                     std::shared_ptr<IOxaDBServices> services = nullptr);
// The two handlers by operation name.
OXA_ARCHIVE_GUI_EXPORT QList<QPair<QString, std::shared_ptr<IOxaOperationHandler>>> ToparkOperasjonsHandlere();

// Shows the documents of the case in a search-and-browse window of the document table, as a
// list named "Dokumenter vedrørende sak " and the case (with its event's description), through
// the program's meta controller. A table without schema raises the internal error "Behøver
// Skjemanavn i metabasen for tabellen:" and its name.
void VisDokumenterForSak(qint64 sakId, const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table);
// The list's SQL and name for the case, as VisDokumenterForSak makes them.
OXA_ARCHIVE_GUI_EXPORT QString ToparkSakListeSQL(TOxaMetaData_Table* table, qint64 sakId);

}  // namespace oxa
