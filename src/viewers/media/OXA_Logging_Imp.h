#pragma once
// The one implementation of the upload log.

#include "OXA_Logging.h"

namespace oxa {

class TOxaLogging : public IOxaLogging {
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

  // The current level; below 0 after more sections were ended than begun.
  int Level() const { return m_level; }

 private:
  QStringList m_lines;
  int m_level = 0;
};

}  // namespace oxa
