/*
 * Holds the adapter's check for an attached controller, its longer bodies and the factory.
 */
#include "OXA_InterfacedMetaControllerImp.h"

namespace oxa {

TOXA_MetaController* TOXAInterfacedMetaController::Guarded() {
  // The QPointer turns null by itself when the controller is destroyed, so this catches a
  // controller that is gone as well as one never set.
  OXA_ASSERT_MSG(m_controller, QStringLiteral("Ingen MetaController tilordna"));
  return m_controller;
}

TOxaImageListImages* TOXAInterfacedMetaController::GetImageList() {
  OXA_ASSERT_MSG(false,
                 QStringLiteral("Egenskapen skal ikke brukes. Kontakt programleverandør for oppgradert versjon"));
  return nullptr;
}

void TOXAInterfacedMetaController::BrowseObject(TOxaMetaData_Table* table, const QString& objectID,
                                                std::shared_ptr<IOXAObjectViewerArgument> argument) {
  Guarded()->BrowseObject(table, objectID, std::move(argument));
}

std::shared_ptr<IOXAMetaControllerEx> CreateInterfacedMetaController() {
  return std::make_shared<TOXAInterfacedMetaController>();
}

}  // namespace oxa
