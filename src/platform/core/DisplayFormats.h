#pragma once
// The forms in which values are shown to the user: one form for dates everywhere the user reads
// them (grids, lists, messages), Norwegian, as the form fields show them. Values stored or written
// to files keep the ISO form.

#include "oxa_platform_core_export.h"
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace oxa {

// "dd.MM.yyyy", for the date fields of forms.
OXA_PLATFORM_CORE_EXPORT QString DisplayDateForm();
// "17.12.1901"
OXA_PLATFORM_CORE_EXPORT QString DisplayDate(const QDate& date);
// "17.12.1901 14:05:00"; a point in time at midnight shows as its date.
OXA_PLATFORM_CORE_EXPORT QString DisplayDateTime(const QDateTime& time);
// A date or point in time typed in the form it is shown in; invalid when it is not one.
QDateTime ParseDisplayDateTime(const QString& text);

}  // namespace oxa
