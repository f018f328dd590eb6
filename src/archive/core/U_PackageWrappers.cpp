#include "U_PackageWrappers.h"

#include "OXA_DOABasis.h"

namespace oxa {

void TPackageWrapper::SetDBServices(const std::shared_ptr<IOxaDBServices>& services) {
  // Services of another kind have no session: the package stays unbound, and its first call says so.
  m_session = FindDBSession(services.get());
}

}  // namespace oxa
