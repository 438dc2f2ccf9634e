// A timer with the toolkit's Enabled and Interval: it fires Tick every Interval milliseconds
// while enabled. Enabling it again while it runs does not restart the interval.
#pragma once

#include <QObject>
#include <QTimer>

namespace pellmire {

class Timer final : public QObject {
  Q_OBJECT

 public:
  explicit Timer(int intervalMs, QObject* parent = nullptr);

  bool Enabled() const { return timer_.isActive(); }
  void SetEnabled(bool enabled);
  int Interval() const { return timer_.interval(); }
  // A new interval, from the next tick on; a running timer starts its interval again.
  void SetInterval(int intervalMs);

 signals:
  void Tick();

 private:
  QTimer timer_;
};

}  // namespace pellmire
