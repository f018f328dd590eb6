#include "U_PackageWrappers_Imp.h"

#include "OXA_DOABasis.h"

namespace oxa {

void TPackageWrapper::SetDBServices(const std::shared_ptr<IOxaDBServices>& services) {
  // Services of another kind have no session: the package stays unbound, and its first call says so.
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(services.get());
  m_session = doa ? doa->GetSession() : nullptr;
}

}  // namespace oxa
