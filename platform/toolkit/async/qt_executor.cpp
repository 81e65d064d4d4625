#include "platform/toolkit/async/qt_executor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>

#include "lib/time/system_clock.h"
#include "platform/toolkit/async/fd_poll.h"

namespace korvel::toolkit::async {

struct QtExecutor::Impl {
  struct Watch {
    int fd;
    FdEvents events;
    std::function<void(FdEvents)> fn;
    Zone zone;
    std::vector<QSocketNotifier*> notifiers;
  };

  // Receives the queued calls and parents the timers and notifiers; its thread is the
  // executor's thread.
  QObject context;
  // Guards `closing` against cross-thread posts during destruction.
  std::mutex mutex;
  bool closing = false;
  TimerId nextTimer = 1;
  std::map<TimerId, QTimer*> timers;
  WatchId nextWatch = 1;
  std::map<WatchId, Watch> watches;
};

QtExecutor::QtExecutor() : QtExecutor(time::SystemClock::instance()) {}

QtExecutor::QtExecutor(const time::Clock& clock) : _clock(clock), _impl(std::make_unique<Impl>()) {
  claimThreadDefault();
}

QtExecutor::~QtExecutor() {
  closeRemote();
  releaseThreadDefault();
  {
    std::lock_guard lock(_impl->mutex);
    _impl->closing = true;
  }
  // Dropping pending work may destroy suspended coroutine frames, whose teardown may post,
  // start or cancel timers or unwatch fds: all of that finds the executor closing (posts
  // are dropped) while _impl is still whole.
  auto watches = std::move(_impl->watches);
  _impl->watches.clear();
  for (auto& [id, watch] : watches) {
    for (QSocketNotifier* n : watch.notifiers) delete n;
  }
  watches.clear();
  auto timers = std::move(_impl->timers);
  _impl->timers.clear();
  for (auto& [id, timer] : timers) delete timer;  // with its connection and captured work
  QCoreApplication::removePostedEvents(&_impl->context);
  _impl.reset();
}

bool QtExecutor::isCurrentThread() const { return QThread::currentThread() == _impl->context.thread(); }

void QtExecutor::post(std::function<void()> fn) {
  Work work = capture(std::move(fn));
  std::lock_guard lock(_impl->mutex);
  if (_impl->closing) return;
  QMetaObject::invokeMethod(
      &_impl->context, [this, work = std::move(work)] { execute(work); }, Qt::QueuedConnection);
}

namespace {

// QTimer counts in int milliseconds: a longer wait (about 24.8 days and up) is armed in
// steps of at most this, and re-armed until its deadline.
constexpr std::chrono::milliseconds kLongestTimerStep{std::numeric_limits<int>::max()};

// The next step towards `deadline`, rounded up: a timer never fires before its deadline.
std::chrono::milliseconds stepTowards(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
  return std::min(left, kLongestTimerStep);
}

}  // namespace

Executor::TimerId QtExecutor::postAfter(Duration delay, std::function<void()> fn) {
  {
    std::lock_guard lock(_impl->mutex);
    if (_impl->closing) return 0;
  }
  const TimerId id = _impl->nextTimer++;
  // A wait past any reachable time (a century, "never") keeps the clock's last instant.
  const auto now = std::chrono::steady_clock::now();
  const auto wait = std::max(delay, Duration::zero());
  const auto deadline = wait < std::chrono::hours(24 * 365 * 100)
                            ? now + std::chrono::ceil<std::chrono::steady_clock::duration>(wait)
                            : std::chrono::steady_clock::time_point::max();
  auto* timer = new QTimer(&_impl->context);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &_impl->context,
                   [this, id, timer, deadline, work = capture(std::move(fn))] {
                     if (_impl->timers.find(id) == _impl->timers.end()) return;
                     if (std::chrono::steady_clock::now() < deadline) {
                       timer->start(stepTowards(deadline));
                       return;
                     }
                     _impl->timers.erase(id);
                     timer->deleteLater();
                     execute(work.zone, work.fn, "timer");
                   });
  _impl->timers.emplace(id, timer);
  timer->start(stepTowards(deadline));
  return id;
}

bool QtExecutor::cancel(TimerId id) {
  auto it = _impl->timers.find(id);
  if (it == _impl->timers.end()) return false;
  it->second->stop();
  it->second->deleteLater();
  _impl->timers.erase(it);
  return true;
}

Executor::WatchId QtExecutor::watchFd(int fd, FdEvents events, std::function<void(FdEvents)> fn) {
  const WatchId id = _impl->nextWatch++;
  Impl::Watch watch{fd, events, std::move(fn), Zone::current(), {}};
  const auto add = [&](QSocketNotifier::Type type) {
    auto* notifier = new QSocketNotifier(fd, type, &_impl->context);
    QObject::connect(notifier, &QSocketNotifier::activated, &_impl->context, [this, id] {
      auto it = _impl->watches.find(id);
      if (it == _impl->watches.end()) return;
      // The notifier says which kind woke it; poll tells the whole state (errors, hang-up).
      const FdEvents got = detail::pollNow(it->second.fd, it->second.events);
      if (!any(got)) return;
      auto fn = it->second.fn;  // the callback may unwatch itself
      execute(it->second.zone, [&] { fn(got); }, "fd watch");
    });
    watch.notifiers.push_back(notifier);
  };
  if (any(events & FdEvents::readable)) add(QSocketNotifier::Read);
  if (any(events & FdEvents::writable)) add(QSocketNotifier::Write);
  if (watch.notifiers.empty()) add(QSocketNotifier::Exception);
  _impl->watches.emplace(id, std::move(watch));
  return id;
}

void QtExecutor::unwatchFd(WatchId id) {
  auto it = _impl->watches.find(id);
  if (it == _impl->watches.end()) return;
  // Deleted later: the call may come from inside the notifier's own signal.
  for (QSocketNotifier* n : it->second.notifiers) {
    n->setEnabled(false);
    n->deleteLater();
  }
  _impl->watches.erase(it);
}

}  // namespace korvel::toolkit::async
