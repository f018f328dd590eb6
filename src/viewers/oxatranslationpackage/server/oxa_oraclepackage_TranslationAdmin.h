#pragma once
// The server package oxa_translation_admin: strings and their translations are added, replaced
// and dropped through it. Every call runs in the session's transaction and commits nothing; the
// viewer's save does that.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace oxa::db {
class Session;
}

namespace oxa {

class TOxaTranslationAdmin : public QObject {
  Q_OBJECT
 public:
  explicit TOxaTranslationAdmin(QObject* owner = nullptr);

  void SetSession(db::Session* session) { m_session = session; }
  db::Session* Session() const { return m_session; }

  // A new string with its category, default language and text in that language.
  void AddString(const QString& id, const QString& category, const QString& langCode, const QString& text);
  void AddTranslation(const QString& id, const QString& langCode, const QString& string);
  void DropString(const QString& id);
  void DropTranslation(const QString& id, const QString& langCode);
  void ReplaceTranslation(const QString& id, const QString& langCode, const QString& string);

  // The package as the server knows it.
  static const QString PackageName;

 private:
  db::Session* session() const;
  db::Session* m_session = nullptr;
};

}  // namespace oxa
