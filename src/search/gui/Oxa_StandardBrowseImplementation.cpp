/*
 * Sends a browse request on by the table's type number, and a list by its table id, to the window
 * that handles it. Type 1 goes through a function registered at run time, so this code needs no
 * link to that editor.
 */
#include "Oxa_StandardBrowseImplementation.h"

#include "F_NyObjektRedigering.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectLists.h"

namespace oxa {

namespace {
// Built on first use, so a registration made during static initialisation still finds it ready.
TReferenceTableBrowse& referenceTableBrowse() {
  static TReferenceTableBrowse browse;
  return browse;
}
}  // namespace

// Replaces the former function; an empty one makes type 1 tables refused again.
void SetReferenceTableBrowse(TReferenceTableBrowse browse) { referenceTableBrowse() = std::move(browse); }

void TOXAStandardBrowseImplementation::BrowseTable(TOXA_MetaController* controller,
                                                   const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  OXA_ASSERT(controller);
  OXA_ASSERT(args);
  OXA_ASSERT(args->GetTable());
  switch (args->GetTable()->GetTableType()) {
    case 0: TfrmObjektRedigering::BrowseTable(controller, args); break;
    case 1:
      if (!referenceTableBrowse())
        throw Exception(QStringLiteral("Redigering av referansetabeller er ikke tilgjengelig i dette programmet"));
      referenceTableBrowse()(controller, args);
      break;
    default:
      // Tables of other kinds are not browsed.
      break;
  }
}

void TOXAStandardBrowseImplementation::ShowList(TOXA_MetaController* controller, IOxaDBList* list) {
  OXA_ASSERT(list);
  // Id 0 marks a list without one common table, which the window can't browse.
  if (list->GetTableID() == 0) throw Exception(QStringLiteral("Heterogene lister er ikke støttet ennå"));
  TfrmObjektRedigering::BrowseList(controller, list);
}

void InitOxa_StandardBrowseImplementation() {
  StandardBrowseImplementation() = std::make_shared<TOXAStandardBrowseImplementation>();
}

void FinalizeOxa_StandardBrowseImplementation() { StandardBrowseImplementation().reset(); }

}  // namespace oxa
