/*
 * Holds one table of texts per language and hands out references to the table in use.
 * currentAccessTexts asks accessTextLanguage for the language and accessTexts for its table. The
 * choice is one atomic number shared by the whole process, filled from the system locale by the
 * first reader when nothing has set it. A switch of language changes only which table later calls
 * return, so a text already fetched stays in its old language.
 */
#include "db/AccessTexts.h"

#include <atomic>

namespace oxa::db {

namespace {

// A text added to AccessTexts must be set here and in makeBokmal, since a field left out is an
// empty string and shows as nothing. makeNynorsk gets the Bokmål text by itself.
AccessTexts makeEnglish() {
  AccessTexts t;
  t.logonCaption = QStringLiteral("Oracle Logon");
  t.changePasswordCaption = QStringLiteral("Change password");
  t.confirmButton = QStringLiteral("Confirm");
  t.usernameLabel = QStringLiteral("Username");
  t.passwordLabel = QStringLiteral("Password");
  t.databaseLabel = QStringLiteral("Database");
  t.newPasswordLabel = QStringLiteral("New password");
  t.oldPasswordLabel = QStringLiteral("Old password");
  t.verificationLabel = QStringLiteral("Verification");
  t.verificationFailed = QStringLiteral("Verification failed");
  t.oldPasswordMissing = QStringLiteral("Type the old password");
  t.oldPasswordWrong = QStringLiteral("The old password is wrong. The password was not changed.");
  t.newPasswordMissing = QStringLiteral("The new password cannot be empty");
  // The closing colon and space lead on to the server's reason, so each language keeps them.
  t.passwordNotChanged = QStringLiteral("The password was not changed: ");
  t.changePasswordNowQuestion = QStringLiteral("Do you wish to change your password now?");
  t.passwordExpired = QStringLiteral("Your password has expired");
  t.okButton = QStringLiteral("OK");
  t.cancelButton = QStringLiteral("Cancel");
  t.logonHistoryHint = QStringLiteral("Logon history");
  t.recordLocked = QStringLiteral("Record is locked by another user");
  t.recordChanged = QStringLiteral("Record has been changed by another user");
  t.recordDeleted = QStringLiteral("Record has been deleted by another user");
  return t;
}

AccessTexts makeBokmal() {
  AccessTexts t;
  t.logonCaption = QStringLiteral("Oracle-pålogging");
  t.changePasswordCaption = QStringLiteral("Forandre passord");
  t.confirmButton = QStringLiteral("Bekreft");
  t.usernameLabel = QStringLiteral("Brukernavn");
  t.passwordLabel = QStringLiteral("Passord");
  t.databaseLabel = QStringLiteral("Database");
  t.newPasswordLabel = QStringLiteral("Nytt passord");
  t.oldPasswordLabel = QStringLiteral("Gammelt passord");
  t.verificationLabel = QStringLiteral("Verifiser");
  t.verificationFailed = QStringLiteral("Mislykket verifikasjon");
  t.oldPasswordMissing = QStringLiteral("Skriv inn det gamle passordet");
  t.oldPasswordWrong = QStringLiteral("Det gamle passordet er feil. Passordet er ikke forandret.");
  t.newPasswordMissing = QStringLiteral("Det nye passordet kan ikke være tomt");
  t.passwordNotChanged = QStringLiteral("Passordet er ikke forandret: ");
  t.changePasswordNowQuestion = QStringLiteral("Vil du forandre passordet nå?");
  t.passwordExpired = QStringLiteral("Levetiden for passordet er over");
  t.okButton = QStringLiteral("OK");
  t.cancelButton = QStringLiteral("Avbryt");
  t.logonHistoryHint = QStringLiteral("Påloggingshistorie");
  t.recordLocked = QStringLiteral("Posten er låst av en annen bruker");
  t.recordChanged = QStringLiteral("Posten er endret av en annen bruker");
  t.recordDeleted = QStringLiteral("Posten er slettet av en annen bruker");
  return t;
}

AccessTexts makeNynorsk() {
  // Where Nynorsk has no word of its own the Bokmål text stands.
  AccessTexts t = makeBokmal();
  // Only the texts that differ are replaced: newPasswordLabel, for one, stays "Nytt passord". A
  // change to a Bokmål text that is not replaced here therefore changes Nynorsk too.
  t.changePasswordCaption = QStringLiteral("Endre passord");
  t.confirmButton = QStringLiteral("Stadfest");
  t.usernameLabel = QStringLiteral("Brukarnamn");
  t.oldPasswordLabel = QStringLiteral("Gamalt passord");
  t.verificationFailed = QStringLiteral("Mislykka verifikasjon");
  t.oldPasswordWrong = QStringLiteral("Det gamle passordet er feil. Passordet er ikkje endra.");
  t.newPasswordMissing = QStringLiteral("Det nye passordet kan ikkje vere tomt");
  t.passwordNotChanged = QStringLiteral("Passordet er ikkje endra: ");
  t.changePasswordNowQuestion = QStringLiteral("Vil du endre passordet no?");
  t.passwordExpired = QStringLiteral("Levetida for passordet er over");
  t.recordLocked = QStringLiteral("Posten er låst av ein annan brukar");
  t.recordChanged = QStringLiteral("Posten er endra av ein annan brukar");
  t.recordDeleted = QStringLiteral("Posten er sletta av ein annan brukar");
  return t;
}

// -1 until a language is chosen.
std::atomic<int> g_language{-1};

}  // namespace

const AccessTexts& accessTexts(TextLanguage language) {
  // All three tables are built at the first call, whichever language is asked for. They live until
  // the program ends, so the references returned may be kept.
  static const AccessTexts english = makeEnglish();
  static const AccessTexts bokmal = makeBokmal();
  static const AccessTexts nynorsk = makeNynorsk();
  switch (language) {
    case TextLanguage::Bokmal: return bokmal;
    case TextLanguage::Nynorsk: return nynorsk;
    // Also catches a number outside the enumeration, so the caller always gets a table.
    default: return english;
  }
}

TextLanguage textLanguageFor(const QLocale& locale) {
  // Only the language counts, not the country. A Swedish or Danish system gets English, not the
  // closely related Bokmål.
  switch (locale.language()) {
    case QLocale::NorwegianBokmal: return TextLanguage::Bokmal;
    case QLocale::NorwegianNynorsk: return TextLanguage::Nynorsk;
    // A locale that names no language (C, POSIX: a bare desktop, a display server without a
    // session) says nothing against the program's own language, which is Norwegian.
    case QLocale::C:
    case QLocale::AnyLanguage: return TextLanguage::Bokmal;
    default: return TextLanguage::English;
  }
}

// Sets the language whether or not one is chosen already, so a call after setAccessTextLanguage
// replaces that choice with the system's.
void initAccessTexts() { setAccessTextLanguage(textLanguageFor(QLocale::system())); }

// Stores the enumerator's number. These start at 0 for English, so -1 is free to mean that nothing
// is chosen.
void setAccessTextLanguage(TextLanguage language) { g_language = int(language); }

TextLanguage accessTextLanguage() {
  int l = g_language.load();
  if (l < 0) {
    initAccessTexts();
    // initAccessTexts stores its answer rather than returning it, so the number is read once more.
    l = g_language.load();
  }
  return TextLanguage(l);
}

const AccessTexts& currentAccessTexts() { return accessTexts(accessTextLanguage()); }

}  // namespace oxa::db
