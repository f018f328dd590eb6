/*
 * Both basis modules are initialised before the session logs on; the services are built over its
 * pointer, so it must outlive them.
 */
#include "BenchServices.h"

#include "BenchSupport.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"

namespace oxa::bench {

void startWithServices(std::unique_ptr<db::Session>& session, std::shared_ptr<IOxaOracleDOADBServices>& services) {
  InitL1basis();
  InitOXA_Basis();
  session = newSession();
  services = CreateDBServices(session.get(), false);
}

}  // namespace oxa::bench
