#pragma once
// The report package of the server: the transform of a report's XML with a stylesheet.

#include "oxa_search_core_export.h"
#include <QtCore/QString>

namespace oxa::db {
class Session;
}

namespace oxa {

class OXA_SEARCH_CORE_EXPORT TOxaRapport {
 public:
  explicit TOxaRapport(db::Session* session = nullptr) : m_session(session) {}
  void SetSession(db::Session* session) { m_session = session; }
  db::Session* GetSession() const { return m_session; }
  // The XML transformed with the stylesheet at the URL, on the server.
  QString APPLY_STYLESHEET1(const QString& xml, const QString& stylesheetURL);

 private:
  db::Session* m_session;
};

}  // namespace oxa
