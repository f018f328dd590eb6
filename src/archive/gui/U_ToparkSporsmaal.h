#pragma once
// The archive's questions to the user. The core puts them (the record updates' confirmations, what
// a send of a scan does with its document) and asks nothing itself; here they are asked, on the GUI
// thread, before anything is changed: Yes goes on, No or Cancel raises the silent abort.

#include "oxa_archive_gui_export.h"
#include "U_ToparkRecordUpdates.h"
#include "U_ToparkUpload.h"

#include <memory>

namespace oxa {

class IOxaDBServices;
class TOxaJob;
class TTopark;

// The data set's apply-record handler that asks the operation's question and hands the row to it;
// for a new row it gives the data set the ROWID the operation found, to read the row back by.
OXA_ARCHIVE_GUI_EXPORT db::DataSet::ApplyRecordRowIdHandler ToparkApplyRecordHandler(TTopark* topark,
                                                                                     TToparkApplyRecord operation);

// The questions of a send, with the caller's services: whether the document is there and in which
// folder. A document in another folder raises "Dette dokumentet (doknr: N er allerede lagt inn i en
// annen mappe. Operasjon avbrutt."; No or Cancel raises the silent abort.
TToparkDokumentValg ToparkSporOmDokument(const std::shared_ptr<IOxaDBServices>& services, int dokNr, int mappeId);

// The whole road of one scan from the files-to-server windows: its number from its name, the
// questions, and the job (not started). mappeId < 0 replaces the pages of an existing document.
OXA_ARCHIVE_GUI_EXPORT std::unique_ptr<TToparkOpplastingJob> ToparkSendFilTilServer(
    const std::shared_ptr<IOxaDBServices>& services, int tabellId, const QString& fileName, int mappeId,
    const TToparkProsess& prosess = {});

// Tells the user how a send ended when it failed (a stop by the user is no failure).
OXA_ARCHIVE_GUI_EXPORT void ToparkMeldResultat(const TOxaJob& job);

}  // namespace oxa
