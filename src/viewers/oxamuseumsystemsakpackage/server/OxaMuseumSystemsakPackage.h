#pragma once
// The server package oxa_museum_systemsak: NEW_SAK makes a museum-system case with the next
// number and today's date, in the session's transaction, and answers its number.

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace oxa::db {
class Session;
}

namespace oxa {

class TOxaMuseumSystemsak : public QObject {
  Q_OBJECT
 public:
  explicit TOxaMuseumSystemsak(QObject* owner = nullptr);
  void SetSession(db::Session* session) { m_session = session; }

  // V_ID in and out: the number of the new case (a null V_ID lets the package choose it).
  QVariant NewSak(const QVariant& id);

 private:
  db::Session* m_session = nullptr;
};

}  // namespace oxa
