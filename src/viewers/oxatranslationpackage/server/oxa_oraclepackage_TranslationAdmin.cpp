/*
 * Turns changes to the program's text strings into calls of the stored package
 * OXA_TRANSLATION_ADMIN, one method to a procedure. A method starts a TPackageCall on the session,
 * binds its arguments as text under the procedure's own parameter names and runs it at once. None
 * of them hands back a result. The session is the one piece of state they share, so SetSession has
 * to be called before the first of them.
 */
#include "oxa_oraclepackage_TranslationAdmin.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa {

const QString TOxaTranslationAdmin::PackageName = QStringLiteral("OXA_TRANSLATION_ADMIN");

namespace {
using db::DataType;
// Each parameter stands on a line of its own, as the calls read in a trace.
constexpr auto kLayout = TPackageCall::Layout::OneParameterALine;
}  // namespace

TOxaTranslationAdmin::TOxaTranslationAdmin(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("OxaTranslationAdmin"));
}

// The five calls take their session from here, so a call made before SetSession meets an assertion
// that names the package instead of passing a null pointer on. The public Session() returns the
// same pointer unchecked.
db::Session* TOxaTranslationAdmin::session() const {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken OXA_TRANSLATION_ADMIN har ingen sesjon"));
  return m_session;
}

void TOxaTranslationAdmin::AddString(const QString& id, const QString& category, const QString& langCode,
                                     const QString& text) {
  TPackageCall(session(), PackageName, QStringLiteral("ADD_STRING"))
      .in(QStringLiteral("ID"), id, DataType::Text)
      .in(QStringLiteral("CATEGORY"), category, DataType::Text)
      .in(QStringLiteral("LANG_CODE"), langCode, DataType::Text)
      .in(QStringLiteral("STRING"), text, DataType::Text)
      .layout(kLayout)
      .execute();
}

void TOxaTranslationAdmin::AddTranslation(const QString& id, const QString& langCode, const QString& string) {
  TPackageCall(session(), PackageName, QStringLiteral("ADD_TRANSLATION"))
      .in(QStringLiteral("ID"), id, DataType::Text)
      .in(QStringLiteral("LANG_CODE"), langCode, DataType::Text)
      .in(QStringLiteral("STRING"), string, DataType::Text)
      .layout(kLayout)
      .execute();
}

void TOxaTranslationAdmin::DropString(const QString& id) {
  TPackageCall(session(), PackageName, QStringLiteral("DROP_STRING"))
      .in(QStringLiteral("ID"), id, DataType::Text)
      .layout(TPackageCall::Layout::OneLine)
      .execute();
}

// A translation is pointed out by its string and its language together; DropString takes the ID
// alone.
void TOxaTranslationAdmin::DropTranslation(const QString& id, const QString& langCode) {
  TPackageCall(session(), PackageName, QStringLiteral("DROP_TRANSLATION"))
      .in(QStringLiteral("ID"), id, DataType::Text)
      .in(QStringLiteral("LANG_CODE"), langCode, DataType::Text)
      .layout(kLayout)
      .execute();
}

void TOxaTranslationAdmin::ReplaceTranslation(const QString& id, const QString& langCode, const QString& string) {
  TPackageCall(session(), PackageName, QStringLiteral("REPLACE_TRANSLATION"))
      .in(QStringLiteral("ID"), id, DataType::Text)
      .in(QStringLiteral("LANG_CODE"), langCode, DataType::Text)
      .in(QStringLiteral("STRING"), string, DataType::Text)
      .layout(kLayout)
      .execute();
}

}  // namespace oxa
