#include "platform/toolkit/async/virtual_executor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/toolkit/async/fd_poll.h"

namespace korvel::toolkit::async {

VirtualExecutor::VirtualExecutor(time::VirtualClock& clock)
    : _clock(clock), _thread(std::this_thread::get_id()) {
  _wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (_wakeFd < 0) throw std::system_error(errno, std::generic_category(), "VirtualExecutor: eventfd");
  _driver = _clock.addDriver([this] { return drive(); });
  claimThreadDefault();
}

VirtualExecutor::~VirtualExecutor() {
  closeRemote();
  releaseThreadDefault();
  _clock.removeDriver(_driver);
  // Dropping pending work may destroy suspended coroutine frames, whose teardown may post,
  // start timers or cancel them: from here on new work is dropped rather than queued.
  std::deque<Work> queued;
  {
    std::lock_guard lock(_queueMutex);
    _closing = true;
    queued.swap(_queue);
  }
  auto timers = std::move(_timers);
  _timers.clear();
  auto watches = std::move(_watches);
  _watches.clear();
  for (const auto& [id, wake] : timers) _clock.cancel(wake);
  watches.clear();
  queued.clear();
  ::close(_wakeFd);
}

void VirtualExecutor::post(std::function<void()> fn) {
  Work work = capture(std::move(fn));
  {
    std::lock_guard lock(_queueMutex);
    if (_closing) return;  // `work` is dropped after the lock is released
    _queue.push_back(std::move(work));
  }
  if (!isCurrentThread()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof one);
  }
}

Executor::TimerId VirtualExecutor::postAfter(Duration delay, std::function<void()> fn) {
  {
    std::lock_guard lock(_queueMutex);
    if (_closing) return 0;
  }
  const TimerId id = _nextTimer++;
  Work work = capture(std::move(fn));
  const auto wake = _clock.scheduleAfter(delay, [this, id, work = std::move(work)] {
    if (_timers.erase(id) == 0) return;
    execute(work.zone, work.fn, "timer");
  });
  _timers.emplace(id, wake);
  return id;
}

bool VirtualExecutor::cancel(TimerId id) {
  auto it = _timers.find(id);
  if (it == _timers.end()) return false;
  const auto wake = it->second;
  _timers.erase(it);
  return _clock.cancel(wake);
}

Executor::WatchId VirtualExecutor::watchFd(int fd, FdEvents events, std::function<void(FdEvents)> fn) {
  const WatchId id = _nextWatch++;
  _watches.emplace(id, Watch{fd, events, std::make_shared<std::function<void(FdEvents)>>(std::move(fn)),
                             Zone::current()});
  return id;
}

void VirtualExecutor::unwatchFd(WatchId id) { _watches.erase(id); }

bool VirtualExecutor::drive() {
  std::deque<Work> batch;
  {
    std::lock_guard lock(_queueMutex);
    batch.swap(_queue);
  }
  for (const Work& work : batch) execute(work);
  // Cross-thread posts are seen through the queue itself; the wake-up fd only matters to a
  // blocking pumpIo(), so a round with no watches costs no system call.
  const bool polled = !_watches.empty() && pollFds(0, /*withWakeFd=*/false);
  return !batch.empty() || polled;
}

void VirtualExecutor::drainWakeFd() {
  std::uint64_t count = 0;
  while (::read(_wakeFd, &count, sizeof count) > 0) {
  }
}

bool VirtualExecutor::pollFds(int timeoutMs, bool withWakeFd) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  // Slot 0 is the wake-up fd; a negative fd makes poll skip it.
  fds.push_back({withWakeFd ? _wakeFd : -1, POLLIN, 0});
  for (const auto& [id, watch] : _watches) {
    fds.push_back({watch.fd, detail::toPollEvents(watch.events), 0});
    ids.push_back(id);
  }
  int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready <= 0) return false;
  bool ran = false;
  if (fds[0].revents != 0) {
    drainWakeFd();
    ran = true;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (fds[i + 1].revents == 0) continue;
    // An earlier callback of this round may have removed or replaced this watch.
    auto it = _watches.find(ids[i]);
    if (it == _watches.end()) continue;
    const FdEvents got = detail::fromPollEvents(fds[i + 1].revents, it->second.events);
    if (!any(got)) continue;
    auto fn = it->second.fn;  // kept alive even if the callback unwatches itself
    execute(it->second.zone, [&] { (*fn)(got); }, "fd watch");
    ran = true;
  }
  return ran;
}

bool VirtualExecutor::pumpIo(std::chrono::milliseconds limit) {
  bool queued = false;
  {
    std::lock_guard lock(_queueMutex);
    queued = !_queue.empty();
  }
  const bool arrived = queued || pollFds(static_cast<int>(limit.count()), /*withWakeFd=*/true);
  _clock.runUntilIdle();
  return arrived;
}

bool VirtualExecutor::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  _clock.runUntilIdle();
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    pumpIo(left);
  }
  return true;
}

}  // namespace korvel::toolkit::async
