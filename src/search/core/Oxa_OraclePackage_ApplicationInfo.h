#pragma once
// The database package of information pages: GET_INFO answers the HTML page of an object type
// (a table id) for an application and a client platform, HAS_INFO whether there is one.

#include "oxa_search_core_export.h"
#include <QtCore/QString>

namespace oxa {

namespace db {
class Session;
}

class OXA_SEARCH_CORE_EXPORT TOxaApplicationInfo {
 public:
  TOxaApplicationInfo() = default;

  // The session the package's calls run on; the caller keeps it alive.
  void SetSession(db::Session* session) { m_session = session; }
  db::Session* GetSession() const { return m_session; }

  // The page; empty when there is none. Database errors pass to the caller.
  QString GET_INFO(int objectType, int applicationID, int platformID);
  void HAS_INFO(int objectType, int applicationID, int platformID, int& result);

  // The statement of a call of the package's function, as it is sent.
  static QString CallSQL(const QString& function);

 private:
  db::Session* m_session = nullptr;
};

}  // namespace oxa
