#pragma once
// The program's basis started, and a session with database services over it as a window of the
// program has them: what the benchmarks of the program's windows and routines start from.

#include "db/Session.h"

#include <memory>

namespace oxa {
class IOxaOracleDOADBServices;
}

namespace oxa::bench {

void startWithServices(std::unique_ptr<db::Session>& session, std::shared_ptr<IOxaOracleDOADBServices>& services);

}  // namespace oxa::bench
