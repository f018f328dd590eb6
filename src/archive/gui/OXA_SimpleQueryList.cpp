/*
 * Keeps the table, statement and name it is built with for the list interface to hand back, while
 * iterating the list, asking for its id query or changing its objects raises the internal error.
 */
#include "OXA_SimpleQueryList.h"

#include "OXA_Basis.h"

namespace oxa {

// The statement is kept as given; it is neither run nor checked here.
TOxaSimpleQueryDBList::TOxaSimpleQueryDBList(int tableID, const QString& query, const QString& name)
    : m_query(query), m_tableID(tableID), m_name(name) {}

std::shared_ptr<IOxaTableObjectIterator> TOxaSimpleQueryDBList::GetIterator() {
  RaiseInternalError(QStringLiteral("Ikkje implementert"), QStringLiteral("TOxaSimpleQueryDBList.GetIterator"));
}

QString TOxaSimpleQueryDBList::GetObjectIDsSQLQuery() {
  RaiseInternalError(QStringLiteral("Ikkje implementert"),
                     QStringLiteral("TOxaSimpleQueryDBList.GetObjectIDsSQLQuery"));
}

void TOxaSimpleQueryDBList::RemoveObjects(int, const QStringList&) {
  RaiseInternalError(QStringLiteral("Ikke ment å kalles"), QStringLiteral("TOxaSimpleQueryDBList.RemoveObjects"));
}

void TOxaSimpleQueryDBList::AddObjects(int, const QStringList&, QStringList*) {
  RaiseInternalError(QStringLiteral("Ikke ment å kalles"), QStringLiteral("TOxaSimpleQueryDBList.Add"));
}

}  // namespace oxa
