/*
 * Measures elapsed time in numbered timers and lists their totals in a modal window. Start and
 * Stop add the time of each run to a timer as ticks, and the readers divide by the same
 * TickDivisor to get microseconds back. One shared stopwatch is made at start or on first use, and
 * its divisor can be set from the processor speed found in a text file.
 */
#include "L1StopWatch.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace oxa {

namespace {
std::unique_ptr<TL1StopWatch> g_stopWatch;
}

TL1StopWatch::TL1StopWatch() = default;
TL1StopWatch::~TL1StopWatch() = default;

// The index must be 0 or more. Asking for 3 in an empty list makes timers 0 to 3. The list holds
// pointers, so a reference handed out earlier stays good when the list grows.
TL0SingleWatch& TL1StopWatch::Watch(int index) {
  while (m_watches.size() <= index) m_watches.append(std::make_shared<TL0SingleWatch>());
  return *m_watches[index];
}

// Starting a timer that already runs restarts its clock: the time since the earlier start is not
// added, but the start is counted.
void TL1StopWatch::Start(int index) {
  TL0SingleWatch& w = Watch(index);
  ++w.NumStarts;
  w.m_running = true;
  w.m_timer.start();
}

// Stopping a timer that is not running adds nothing. A run of 2 000 000 ns at divisor 400 adds 800
// 000 ticks, which read back as 2000 microseconds.
void TL1StopWatch::Stop(int index) {
  TL0SingleWatch& w = Watch(index);
  if (!w.m_running) return;
  w.m_running = false;
  // Ticks at the divisor's rate: nanoseconds times ticks per microsecond, over a thousand.
  w.ElapsedTicks += w.m_timer.nsecsElapsed() * TickDivisor / 1000;
}

// Covers finished runs only; the time of a run still going is added by Stop.
double TL1StopWatch::ElapsedMicroseconds(int index) {
  return TickDivisor > 0 ? double(Watch(index).ElapsedTicks) / TickDivisor : 0.0;
}

QString TL1StopWatch::FormatElapsed(double microseconds) {
  const qint64 ms = qint64(microseconds / 1000);
  QString text;
  const qint64 hours = ms / 3600000;
  const qint64 minutes = (ms % 3600000) / 60000;
  const qint64 seconds = (ms % 60000) / 1000;
  if (hours > 0) text += QString::number(hours) + QStringLiteral(" h ");
  if (minutes > 0) text += QString::number(minutes) + QStringLiteral(" min ");
  if (seconds > 0) text += QString::number(seconds) + QStringLiteral(" sec ");
  text += QString::number(ms % 1000) + QStringLiteral(" ms ");
  if (microseconds < 50000)
    text += QString::number(qint64(std::llround(microseconds - double(ms) * 1000))) + QStringLiteral(" mikrosec");
  return text;
}

void TL1StopWatch::ShowResults() {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("StopWatch results"));
  dialog.resize(633, 424);
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(Count(), 4, &dialog);
  grid->setObjectName(QStringLiteral("Grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("WatchNr"), QStringLiteral("NumStarts"),
                                   QStringLiteral("Total Elapsed time"), QStringLiteral("Description")});
  const int widths[] = {67, 86, 125, 326};
  for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, widths[c]);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < Count(); ++i) {
    const TL0SingleWatch& w = *m_watches[i];
    // Rounded to whole microseconds first, so the part FormatElapsed shows after the milliseconds
    // stays within 0 to 999.
    const double us = TickDivisor > 0 ? std::round(double(w.ElapsedTicks) / TickDivisor) : 0.0;
    grid->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
    grid->setItem(i, 1, new QTableWidgetItem(QString::number(w.NumStarts)));
    grid->setItem(i, 2, new QTableWidgetItem(FormatElapsed(us)));
    grid->setItem(i, 3, new QTableWidgetItem(w.Description));
  }
  layout->addWidget(grid);
  auto* panel = new QWidget(&dialog);
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->addStretch();
  auto* close = new QPushButton(QStringLiteral("Close"), panel);
  panelLayout->addWidget(close);
  layout->addWidget(panel);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  ExecModalDialog(dialog);
}

TL1StopWatch& StopWatch() {
  if (!g_stopWatch) InitL1StopWatch();
  return *g_stopWatch;
}

// Replaces an existing stopwatch, so references taken from StopWatch() before this call must not
// be used after it.
void InitL1StopWatch() {
  g_stopWatch = std::make_unique<TL1StopWatch>();
  g_stopWatch->TickDivisor = 400;
}

void FinalizeL1StopWatch() { g_stopWatch.reset(); }

int ReadProcessorSpeedMHz(const QString& cpuInfoFile) {
  QFile file(cpuInfoFile.isEmpty() ? QStringLiteral("/proc/cpuinfo") : cpuInfoFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  // One block per processor; the first one's speed counts.
  while (!file.atEnd()) {
    const QString line = QString::fromLatin1(file.readLine());
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0 || line.left(colon).trimmed().compare(QLatin1String("cpu MHz"), Qt::CaseInsensitive) != 0) continue;
    bool ok = false;
    const double mhz = line.mid(colon + 1).trimmed().toDouble(&ok);
    // The fraction is cut off, so "2893.43" gives 2893. A value that is no number, is below 1 or
    // reaches a million gives 0, and later lines are not tried.
    return ok && mhz >= 1 && mhz < 1e6 ? int(mhz) : 0;
  }
  return 0;
}

// Call it before the timers have collected time. Stored ticks are not converted: 800 ticks
// gathered at divisor 400 mean 2 microseconds, but read as 1 once the divisor is 800.
void SetStopWatchProcessorSpeed(const QString& cpuInfoFile) {
  const int mhz = ReadProcessorSpeedMHz(cpuInfoFile);
  if (mhz > 0) StopWatch().TickDivisor = mhz;
  DebugWindow().Print(QStringLiteral("Stoppeklokke er satt med prosessorfart ") +
                      QString::number(StopWatch().TickDivisor));
}

}  // namespace oxa
