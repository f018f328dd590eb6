/*
 * Keeps an upload log as finished lines in memory. Every writing method ends in Log, which adds
 * the indentation of the moment, so later level changes leave older lines alone. The window is
 * opened through one function shared by all logs.
 */
#include "OXA_Logging_Imp.h"

namespace oxa {

namespace {

TOxaLogWindowShower& shower() {
  static TOxaLogWindowShower s;
  return s;
}

}  // namespace

std::shared_ptr<IOxaLogging> CreateOxaLogging() { return std::make_shared<TOxaLogging>(); }

void SetLogWindowShower(TOxaLogWindowShower s) { shower() = std::move(s); }

void TOxaLogging::GetLines(QStringList& lines) { lines += m_lines; }

void TOxaLogging::Clear() { m_lines.clear(); }

void TOxaLogging::ShowLog() {
  if (!shower())
    RaiseInternalError(QStringLiteral("Loggvinduet er ikke tilgjengelig."), QStringLiteral("TOxaLogging.ShowLog"));
  shower()(*this);
}

void TOxaLogging::Log(const QString& text) {
  // A level of 0 or below (more sections ended than begun) gives no indentation.
  m_lines.append(QString(3 * std::max(m_level, 0), QLatin1Char(' ')) + text);
}

void TOxaLogging::LogWarning(const QString& text) { Log(QStringLiteral("Advarsel: ") + text); }

void TOxaLogging::LogBug(const QString& text, const QString& place) {
  Log(QStringLiteral("BUG!! ") + text + QStringLiteral(" [") + place + QLatin1Char(']'));
}

// The level rises after the opening line and falls before the closing one, so both align: "<a>",
// then "x" behind three blanks, then "</a>".
void TOxaLogging::BeginSection(const QString& text) {
  Log(QLatin1Char('<') + text + QLatin1Char('>'));
  ++m_level;
}

void TOxaLogging::EndSection(const QString& text) {
  --m_level;
  Log(QStringLiteral("</") + text + QLatin1Char('>'));
}

}  // namespace oxa
