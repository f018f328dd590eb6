#pragma once
// String helpers of the utility library. Indexes are 1-based, as the callers count.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace oxa::L1String {

// Whether the text ends with the suffix, ignoring case; an empty suffix does.
OXA_FOUNDATION_CORE_EXPORT bool EndsWithText(const QString& text, const QString& suffix);
// The text without leading blanks and control characters, cut before the first non-digit.
OXA_FOUNDATION_CORE_EXPORT QString LeadingDigits(const QString& text);
// The whole file as text (UTF-8); raises the general error when it cannot be read.
OXA_FOUNDATION_CORE_EXPORT QString LoadFileToString(const QString& fileName);
// Creates or replaces the file with the text (UTF-8); raises the general error on failure.
OXA_FOUNDATION_CORE_EXPORT void SaveStringToFile(const QString& text, const QString& fileName);
// Clears the list and adds every part that ends at a separator (empty ones too), then the rest
// after the last separator unless it is blank (added untrimmed). Answers the list's count.
OXA_FOUNDATION_CORE_EXPORT int SplitString(QStringList& list, const QString& text, QChar separator);
// True with the part before the first character of the set and the rest after it; false with the
// whole text as before and an empty after.
OXA_FOUNDATION_CORE_EXPORT bool SplitAtFirst(const QString& text, const QString& charSet, QString& before,
                                             QString& after);
// "YES", "TRUE", "1" true; "NO", "FALSE", "0" false (any case); otherwise raises
// "Couldn't cast <text> to boolean.".
OXA_FOUNDATION_CORE_EXPORT bool StrToBool(const QString& text);
// As StrToBool, but answers false with ok false instead of raising.
OXA_FOUNDATION_CORE_EXPORT bool TryStrToBool(const QString& text, bool& ok);
// Equal ignoring the case of the letters A to Z.
OXA_FOUNDATION_CORE_EXPORT bool SameTextCI(const QString& a, const QString& b);
// As QString::toCaseFolded. Names in plain ASCII, most of those the model and its symbols are
// keyed by, are folded here directly instead of through the Unicode case tables.
OXA_FOUNDATION_CORE_EXPORT QString CaseFolded(const QString& text);
// The text with "\" appended unless it ends with one ("\" for an empty text).
OXA_FOUNDATION_CORE_EXPORT QString IncludeTrailingBackslash(const QString& text);
// The first character and every one after a blank in upper case, all others in lower case.
OXA_FOUNDATION_CORE_EXPORT QString CapitalizeWords(const QString& text);
// The rest of the text from the (1-based) index.
OXA_FOUNDATION_CORE_EXPORT QString CopyFrom(const QString& text, int index);
// The part before the first occurrence of the substring; the whole text when it does not occur.
OXA_FOUNDATION_CORE_EXPORT QString CopyBefore(const QString& text, const QString& substring);
// The last count characters (the whole text when it is shorter).
OXA_FOUNDATION_CORE_EXPORT QString RightStr(const QString& text, int count);

}  // namespace oxa::L1String
