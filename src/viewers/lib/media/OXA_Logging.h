#pragma once
// The text log of an upload, kept in memory for the user to read: which files it started on,
// what it moved and registered, and what went wrong. Sections nest like XML elements: the opening
// line at the outer level, the contents three blanks deeper, the closing line back out.
//
// A log may be written from any thread (an upload's work runs on a thread of its own); each line
// is told at once to whoever listens, on the listener's own thread, so that an open log window
// shows it as it is written.

#include "oxa_viewers_media_export.h"
#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace oxa {

// What a log tells its listeners.
class OXA_VIEWERS_MEDIA_EXPORT TOxaLoggingSignaler : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  // A line was added; nr counts the lines added since the log was made (clearing does not reset it).
  void LinjeLagtTil(qint64 nr, const QString& linje);
};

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
  // Appends every line to the list, as GetLines, and answers the number the next line will get:
  // a listener that connected before shows the lines told from that number on.
  virtual qint64 GetLinesNumbered(QStringList& lines) = 0;
  // Tells of each line as it is added (connect with the receiver's own context object).
  virtual TOxaLoggingSignaler* Signaler() = 0;
};

OXA_VIEWERS_MEDIA_EXPORT std::shared_ptr<IOxaLogging> CreateOxaLogging();

// The log window lives with the widgets: the GUI half tells the log how to show it. Without a
// window set, ShowLog raises the internal error.
using TOxaLogWindowShower = std::function<void(IOxaLogging& log)>;
OXA_VIEWERS_MEDIA_EXPORT void SetLogWindowShower(TOxaLogWindowShower shower);

}  // namespace oxa
