/*
 * Runs the picking of objects through one dialog function shared by the whole program.
 * SetObjectSelectionDialog stores it and Execute passes the selector to it, so a dialog must be
 * set before the first Execute, which otherwise throws.
 */
#include "OXA_ObjectSelector_Imp.h"

#include "OXA_Basis.h"
#include "OXA_MetaController.h"

namespace oxa {

namespace {
TOxaObjectSelectionDialog& selectionDialog() {
  static TOxaObjectSelectionDialog dialog;
  return dialog;
}
}  // namespace

void SetObjectSelectionDialog(TOxaObjectSelectionDialog dialog) { selectionDialog() = std::move(dialog); }

TOXAObjectSelector::TOXAObjectSelector(std::shared_ptr<IOxaDBServices> services)
    : m_services(std::move(services)), m_controller(GlobalMetaController()) {
  // Without services from the caller there must be a meta controller to supply them; with them the
  // controller may be null.
  if (!m_services) {
    OXA_ASSERT(m_controller);
    m_services = m_controller->GetDBServices();
  }
}

bool TOXAObjectSelector::Execute() {
  if (!selectionDialog()) throw Exception(QStringLiteral("Utvalg av objekter er ikke tilgjengelig i dette programmet"));
  return selectionDialog()(*this);
}

std::shared_ptr<IOXAObjectSelector> CreateObjectSelector(TOxaMetaData_Table* table,
                                                         const std::shared_ptr<IOxaDBServices>& services) {
  auto selector = std::make_shared<TOXAObjectSelector>(services);
  selector->SetTable(table);
  return selector;
}

}  // namespace oxa
