#pragma once
// The one implementation of the upload log.

#include "oxa_viewers_media_export.h"
#include "OXA_Logging.h"

#include <mutex>

namespace oxa {

class OXA_VIEWERS_MEDIA_EXPORT TOxaLogging : public IOxaLogging {
 public:
  TOxaLogging() = default;

  void GetLines(QStringList& lines) override;
  void Clear() override;
  void ShowLog() override;
  void Log(const QString& text) override;
  void LogWarning(const QString& text) override;
  void LogBug(const QString& text, const QString& place) override;
  void BeginSection(const QString& text) override;
  void EndSection(const QString& text) override;
  qint64 GetLinesNumbered(QStringList& lines) override;
  TOxaLoggingSignaler* Signaler() override { return &m_signaler; }

  // The current level; below 0 after more sections were ended than begun.
  int Level() const;

 private:
  // Adds the line at the given level change (applied before or after it, as sections need).
  void Add(const QString& text, int before, int after);

  mutable std::mutex m_mutex;
  QStringList m_lines;
  int m_level = 0;
  qint64 m_added = 0;
  TOxaLoggingSignaler m_signaler;
};

}  // namespace oxa
