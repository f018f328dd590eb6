#pragma once
// Stepping an object viewer through 200 objects of a demo table, as a user pressing "next" in the
// viewer does: each step the viewer asks its host for the next object and reads every data set it
// shows for it, and the window is laid out and painted. The viewer is docked in a shown host
// window on a meta controller of the table's application, on a session of its own.
//
// The baseline is a plain libpq client on a connection of its own sending, for each object, the
// statements of the data sets the viewer opened for that object (noted in an untimed first pass:
// each data set that was read again, with its bind values), reading all their rows. The two
// take turns, round by round; the ratio is the median of the rounds' ratios.
//
// Where the demo has fewer than 200 objects, the bench works in a copy of the demo database made
// for the run, fills it up with copies of the demo's objects (and of their detail rows), and drops
// it at the end.

#include "Fra_ObjectViewer.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace oxa::bench {

// A table whose rows are copied: each column named in shifts gets the copy's number times the
// shift added, and the rows that where picks are copied.
struct CopiedTable {
  QString table;   // schema.table
  QString shifts;  // JSON object, e.g. {"foto_kort_id": 100000}
  QString where;   // which rows, e.g. "foto_kort_id < 100000"
};

struct ViewerStepCase {
  std::string measure;  // e.g. viewer.photocard_next
  double goal = 1.3;
  int application = 0;
  QString schema;  // the table's schema, as the search window makes it the current one
  QString table;
  TOxaObjectViewerFrameClass frameClass;
  // The keys in the order stepped through (the first 200 are taken), and what the bench counts
  // as the demo's objects before it adds any.
  QString keysSql;
  // In dependency order; copied in one transaction (deferred keys are checked at its end).
  QList<CopiedTable> copies;
  // Run after the copies, in the same transaction.
  QString afterCopies;
};

// Runs the case; the exit status of the bench program.
int runViewerStepBench(int argc, char** argv, const ViewerStepCase& c);

}  // namespace oxa::bench
