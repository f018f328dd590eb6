/*
 * Asks the database for information pages through one shared package object, made on first use.
 * GetInfoText and HasInfo both go through EnsurePackage before they call it.
 */
#include "OXA_ApplicationInfo.h"

#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "Oxa_OraclePackage_ApplicationInfo.h"

namespace oxa {

namespace {
std::unique_ptr<TOxaApplicationInfo> g_package;
}  // namespace

void EnsurePackage(const std::shared_ptr<IOxaDBServices>& services) {
  OXA_ASSERT(services != nullptr);
  db::Session* session = MustGetDBSession(services.get());
  if (!g_package) g_package = std::make_unique<TOxaApplicationInfo>();
  // Set on each call, not just at creation, because the object may still hold an earlier caller's
  // session.
  g_package->SetSession(session);
}

TOxaApplicationInfo* ApplicationInfoPackage() { return g_package.get(); }

void FinalizeOXA_ApplicationInfo() { g_package.reset(); }

void GetInfoText(const std::shared_ptr<IOxaDBServices>& services, int tableID, int applicationID, int platformID,
                 QString& text) {
  EnsurePackage(services);
  text = g_package->GET_INFO(tableID, applicationID, platformID);
}

bool HasInfo(const std::shared_ptr<IOxaDBServices>& services, int tableID, int applicationID, int platformID) {
  EnsurePackage(services);
  int result = 0;
  // The answer comes back through the last argument; a value other than 0 means yes.
  g_package->HAS_INFO(tableID, applicationID, platformID, result);
  return result != 0;
}

}  // namespace oxa
