#pragma once
// The user-visible texts of the logon dialogs and of the record-lock messages of data sets, in
// Norwegian (Bokmål or Nynorsk) or, when the system runs in another language, in English. Kept in
// one table so the dialogs and the data sets always speak the same language.

#include "oxa_platform_core_export.h"
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace oxa::db {

enum class TextLanguage { English, Bokmal, Nynorsk };

struct AccessTexts {
  QString logonCaption;
  QString changePasswordCaption;
  QString confirmButton;
  QString usernameLabel;
  QString passwordLabel;
  QString databaseLabel;
  QString newPasswordLabel;
  QString oldPasswordLabel;
  QString verificationLabel;
  QString verificationFailed;
  // What a refused password change says; the server's own reason follows the refusal's text.
  QString oldPasswordMissing;
  QString oldPasswordWrong;
  QString newPasswordMissing;
  QString passwordNotChanged;
  QString changePasswordNowQuestion;
  QString passwordExpired;
  QString okButton;
  QString cancelButton;
  QString logonHistoryHint;
  QString recordLocked;
  QString recordChanged;
  QString recordDeleted;
};

// The table for one language.
OXA_PLATFORM_CORE_EXPORT const AccessTexts& accessTexts(TextLanguage language);
// Norwegian Bokmål or Nynorsk by the locale's language; Bokmål too for a locale that names no
// language (C, POSIX); English for every other language.
OXA_PLATFORM_CORE_EXPORT TextLanguage textLanguageFor(const QLocale& locale);

// The language in use: chosen from QLocale::system() by initAccessTexts() at start-up, or on first
// use when start-up has not chosen one.
OXA_PLATFORM_CORE_EXPORT void initAccessTexts();
OXA_PLATFORM_CORE_EXPORT void setAccessTextLanguage(TextLanguage language);
OXA_PLATFORM_CORE_EXPORT TextLanguage accessTextLanguage();
OXA_PLATFORM_CORE_EXPORT const AccessTexts& currentAccessTexts();

}  // namespace oxa::db
