/*
 * Forwards browse and list requests to whatever is plugged in. BrowseTable prefers its handler
 * over the standard implementation, ShowList goes straight to the implementation, and CreateViewer
 * relies on its handler alone.
 */
#include "OXA_GUIController.h"

#include "OXA_MetaData.h"
#include "OXA_ObjectLists.h"

namespace oxa {

void TOXAStandardGUIController::BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  OXA_ASSERT(args);
  CheckMetaController();
  if (OnBrowseTable) {
    OnBrowseTable(args);
    return;
  }
  // With neither handler nor implementation the request ends silently; ShowList shows a notice in
  // that case.
  if (auto implementation = StandardBrowseImplementation()) implementation->BrowseTable(MetaController, args);
}

void TOXAStandardGUIController::ShowList(IOxaDBList* list) {
  if (auto implementation = StandardBrowseImplementation()) {
    implementation->ShowList(MetaController, list);
    return;
  }
  ShowMetaDataNotice(QStringLiteral("Kunne ikke vise lista: ") + (list ? list->GetName() : QString()) +
                     QStringLiteral("\r\n\r\nDu må inkludere OXA_StandardBrowseImplementation i prosjektet ditt!"));
}

IOXAObjectViewer* TOXAStandardGUIController::CreateViewer(TOxaMetaData_Table* table, TObjectViewerState state) {
  OXA_ASSERT(table);
  IOXAObjectViewer* viewer = nullptr;
  // The handler answers through the reference; null stays when none is assigned.
  if (OnCreateViewer) OnCreateViewer(table, state, viewer);
  return viewer;
}

}  // namespace oxa
