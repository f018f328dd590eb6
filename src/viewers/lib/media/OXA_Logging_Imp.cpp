/*
 * Keeps the log's lines, its indentation level and its running line number together behind one
 * mutex. Each writing method ends in Add, which builds the indented line under the lock and
 * signals it afterwards. The window is opened through one function shared by all logs, stored by
 * SetLogWindowShower.
 */
#include "OXA_Logging_Imp.h"

namespace oxa {

namespace {

// Made on first use, so the window can be set even while other static objects are being built.
TOxaLogWindowShower& shower() {
  static TOxaLogWindowShower s;
  return s;
}

}  // namespace

std::shared_ptr<IOxaLogging> CreateOxaLogging() { return std::make_shared<TOxaLogging>(); }

void SetLogWindowShower(TOxaLogWindowShower s) { shower() = std::move(s); }

void TOxaLogging::GetLines(QStringList& lines) {
  std::lock_guard lock(m_mutex);
  lines += m_lines;
}

qint64 TOxaLogging::GetLinesNumbered(QStringList& lines) {
  // List and number are taken under one lock: after three lines, 0 to 2 are listed and 3 is
  // returned.
  std::lock_guard lock(m_mutex);
  lines += m_lines;
  return m_added;
}

void TOxaLogging::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

int TOxaLogging::Level() const {
  std::lock_guard lock(m_mutex);
  return m_level;
}

void TOxaLogging::ShowLog() {
  if (!shower())
    RaiseInternalError(QStringLiteral("Loggvinduet er ikke tilgjengelig."), QStringLiteral("TOxaLogging.ShowLog"));
  shower()(*this);
}

void TOxaLogging::Add(const QString& text, int before, int after) {
  QString line;
  qint64 nr = 0;
  {
    std::lock_guard lock(m_mutex);
    // Ending a section at level 1 drops to 0 first, so the closing line aligns with its opening
    // line.
    m_level += before;
    // A level of 0 or below (more sections ended than begun) gives no indentation.
    line = QString(3 * std::max(m_level, 0), QLatin1Char(' ')) + text;
    m_lines.append(line);
    m_level += after;
    nr = m_added++;
  }
  // Told outside the lock: a listener on the same thread may read the log at once.
  Q_EMIT m_signaler.LinjeLagtTil(nr, line);
}

void TOxaLogging::Log(const QString& text) { Add(text, 0, 0); }

void TOxaLogging::LogWarning(const QString& text) { Log(QStringLiteral("Advarsel: ") + text); }

void TOxaLogging::LogBug(const QString& text, const QString& place) {
  Log(QStringLiteral("BUG!! ") + text + QStringLiteral(" [") + place + QLatin1Char(']'));
}

void TOxaLogging::BeginSection(const QString& text) { Add(QLatin1Char('<') + text + QLatin1Char('>'), 0, 1); }

void TOxaLogging::EndSection(const QString& text) { Add(QStringLiteral("</") + text + QLatin1Char('>'), -1, 0); }

}  // namespace oxa
