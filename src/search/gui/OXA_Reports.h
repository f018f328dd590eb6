#pragma once
#include "oxa_search_gui_export.h"
// Reports defined in the metadata and run on the server. The program reaches a model's report
// registry and a table's reports through the model (IOxaReports, IOxaReportsForObjectType in
// OXA_MetaData.h); the classes behind them are in OXA_Reports_Imp.h.

namespace oxa {

// Registers the model's makers of its report registry and of a table's reports.
OXA_SEARCH_GUI_EXPORT void InitOXA_Reports();
OXA_SEARCH_GUI_EXPORT void FinalizeOXA_Reports();

}  // namespace oxa
