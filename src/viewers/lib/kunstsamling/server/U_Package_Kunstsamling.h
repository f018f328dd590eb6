#pragma once
// The server package KUNSTHISTORIE as the art-work viewers use it: an empty work made (its id
// comes back) and a work removed. The package serves several art collections; each call names
// the collection's schema, which the package checks. Nothing here commits. (The art history's
// own wrapper of the same package, with its persons, is oxa::kunsthistorie::TKunsthistorie.)

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace oxa::db {
class Session;
}

namespace oxa::kunstsamling {

class TKunsthistorie : public QObject {
  Q_OBJECT
 public:
  explicit TKunsthistorie(QObject* owner = nullptr);
  void SetSession(db::Session* session) { m_session = session; }
  // The collection's schema, as the model names the viewer's table.
  void SetSchema(const QString& schema) { m_schema = schema; }

  void FjernArkivkort(qint64 verksident);
  // V_ARKIVKORT_ID in and out: a null id lets the package number the new work.
  QVariant NewEmptyArkivkort(const QVariant& arkivkortID);

 private:
  db::Session* m_session = nullptr;
  QString m_schema;
};

}  // namespace oxa::kunstsamling
