#pragma once
// Information pages of object types: whether a table has one and its text. One package object
// serves the whole program; each call first moves it to the session of the services asking.

#include "oxa_search_core_export.h"
#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;
class TOxaApplicationInfo;

// The platform id of this client.
constexpr int kOxaApplicationInfoPlatformID = 1;

// Makes the package object when there is none and gives it the session of the services
// (precondition: services that wrap a session).
OXA_SEARCH_CORE_EXPORT void EnsurePackage(const std::shared_ptr<IOxaDBServices>& services);
// The package object; null before the first EnsurePackage.
OXA_SEARCH_CORE_EXPORT TOxaApplicationInfo* ApplicationInfoPackage();
// Frees the package object (at the end of the program).
OXA_SEARCH_CORE_EXPORT void FinalizeOXA_ApplicationInfo();

OXA_SEARCH_CORE_EXPORT void GetInfoText(const std::shared_ptr<IOxaDBServices>& services, int tableID, int applicationID,
                                        int platformID, QString& text);
OXA_SEARCH_CORE_EXPORT bool HasInfo(const std::shared_ptr<IOxaDBServices>& services, int tableID, int applicationID,
                                    int platformID);

}  // namespace oxa
