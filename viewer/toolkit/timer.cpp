/*
 * Relays a QTimer's timeout as Tick and starts or stops it by one flag.
 */
#include "viewer/toolkit/timer.h"

namespace pellmire {

Timer::Timer(int intervalMs, QObject* parent) : QObject(parent) {
  timer_.setInterval(intervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::SetEnabled(bool enabled) {
  // start() on a running QTimer would begin its interval again.
  if (enabled && !timer_.isActive()) timer_.start();
  if (!enabled) timer_.stop();
}

void Timer::SetInterval(int intervalMs) { timer_.setInterval(intervalMs); }

}  // namespace pellmire
