#pragma once
// The text log of an upload, kept in memory for the user to read: which files it started on,
// what it moved and registered, and what went wrong. Sections nest like XML elements: the opening
// line at the outer level, the contents three blanks deeper, the closing line back out.

#include "OXA_Basis.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace oxa {

class IOxaLogging : public IInterface {
 public:
  // Appends every line to the list.
  virtual void GetLines(QStringList& lines) = 0;
  // Removes every line; the level of the open sections stays.
  virtual void Clear() = 0;
  // Shows the log window modally for this log.
  virtual void ShowLog() = 0;
  virtual void Log(const QString& text) = 0;
  // "Advarsel: " and the text.
  virtual void LogWarning(const QString& text) = 0;
  // "BUG!! " + text + " [" + place + "]".
  virtual void LogBug(const QString& text, const QString& place) = 0;
  // "<text>", then one level deeper.
  virtual void BeginSection(const QString& text) = 0;
  // One level out, then "</text>".
  virtual void EndSection(const QString& text) = 0;
};

std::shared_ptr<IOxaLogging> CreateOxaLogging();

// The log window lives with the widgets: the GUI half tells the log how to show it. Without a
// window set, ShowLog raises the internal error.
using TOxaLogWindowShower = std::function<void(IOxaLogging& log)>;
void SetLogWindowShower(TOxaLogWindowShower shower);

}  // namespace oxa
