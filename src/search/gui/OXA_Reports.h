#pragma once
// Reports defined in the metadata and run on the server. The program reaches a model's report
// registry and a table's reports through the model (IOxaReports, IOxaReportsForObjectType in
// OXA_MetaData.h); the classes behind them are in OXA_Reports_Imp.h.

namespace oxa {

// Registers the model's makers of its report registry and of a table's reports.
void InitOXA_Reports();
void FinalizeOXA_Reports();

}  // namespace oxa
