#pragma once
// A stopwatch of numbered timers for measuring where time goes, with a window that lists them.
// Ticks divided by the tick divisor are microseconds (the divisor stands for a processor speed
// in MHz).

#include "oxa_foundation_gui_export.h"
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class TL0SingleWatch {
 public:
  int NumStarts = 0;
  qint64 ElapsedTicks = 0;
  QString Description;

  bool Running() const { return m_running; }

 private:
  friend class TL1StopWatch;
  QElapsedTimer m_timer;
  bool m_running = false;
};

class OXA_FOUNDATION_GUI_EXPORT TL1StopWatch {
 public:
  TL1StopWatch();
  ~TL1StopWatch();
  TL1StopWatch(const TL1StopWatch&) = delete;
  TL1StopWatch& operator=(const TL1StopWatch&) = delete;

  // The timer of that index, made (with those before it) when the list is shorter.
  TL0SingleWatch& Watch(int index);
  int Count() const { return int(m_watches.size()); }

  // Counts a start of the timer and runs it until Stop adds the elapsed ticks.
  void Start(int index);
  void Stop(int index);

  int TickDivisor = 90;

  // The timer's total in microseconds.
  double ElapsedMicroseconds(int index);

  // Shows the timers in a modal window.
  void ShowResults();

  // "1 h 2 min 3 sec 4 ms " and the like; durations under 50 ms end with the microseconds.
  static QString FormatElapsed(double microseconds);

 private:
  QList<std::shared_ptr<TL0SingleWatch>> m_watches;
};

// The speed of the machine's first processor in MHz, as the system describes it (its "cpu MHz"
// in the file, /proc/cpuinfo unless another is given); 0 when the file does not tell.
OXA_FOUNDATION_GUI_EXPORT int ReadProcessorSpeedMHz(const QString& cpuInfoFile = {});
// Sets the shared stopwatch's divisor to the processor's speed, or leaves it where it is when
// the speed is not known, and writes the trace line "Stoppeklokke er satt med prosessorfart N".
OXA_FOUNDATION_GUI_EXPORT void SetStopWatchProcessorSpeed(const QString& cpuInfoFile = {});

// The shared stopwatch, its divisor 400; made by InitL1StopWatch.
OXA_FOUNDATION_GUI_EXPORT TL1StopWatch& StopWatch();
OXA_FOUNDATION_GUI_EXPORT void InitL1StopWatch();
OXA_FOUNDATION_GUI_EXPORT void FinalizeL1StopWatch();

}  // namespace oxa
