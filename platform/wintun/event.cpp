/*
 * Implements the event on an eventfd counter and the wait on poll. The flag and the counter change
 * together under the mutex, and waiting never reads the counter, so an event stays signalled for
 * all waiters until reset.
 */
#include "platform/wintun/event.h"

#include "platform/wintun/failure.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace korvel::platform::wintun {

runtime::Result<std::shared_ptr<Event>> Event::create(bool initiallySet) {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return runtime::Error::fromOs(std::error_code(errno, std::generic_category())).wrap("eventfd");
  // From here the event owns the descriptor, so a failing set() below still closes it.
  auto event = std::make_shared<Event>(PrivateTag{}, fd);
  if (initiallySet) {
    if (auto e = event->set()) return e;
  }
  return event;
}

Event::~Event() { ::close(_fd); }

runtime::Error Event::set() {
  std::lock_guard lock(_mutex);
  // A repeated set writes nothing, which keeps the counter at 1.
  if (_set) return {};
  const std::uint64_t one = 1;
  if (::write(_fd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    return runtime::Error::fromOs(std::error_code(errno, std::generic_category())).wrap("set event");
  }
  _set = true;
  return {};
}

void Event::reset() {
  std::lock_guard lock(_mutex);
  // The descriptor is non-blocking and its counter is 0 here, so there is nothing to read.
  if (!_set) return;
  std::uint64_t value = 0;
  // The counter only ever holds 1 while set, so one read empties it.
  (void)!::read(_fd, &value, sizeof value);
  _set = false;
}

bool Event::isSet() const {
  std::lock_guard lock(_mutex);
  return _set;
}

runtime::Result<std::optional<std::size_t>> waitAny(std::span<const WaitHandle> handles,
                                                    std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  fds.reserve(handles.size());
  for (const auto& handle : handles) {
    // poll silently ignores negative descriptors, so a default WaitHandle would otherwise look
    // like one that never fires.
    if (handle.fd < 0) return failure(FailureCode::invalidHandle);
    fds.push_back(pollfd{handle.fd, POLLIN, 0});
  }
  // A negative time-out means forever to poll; clamping turns -1 into an immediate check.
  const int millis = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
  for (;;) {
    const int n = ::poll(fds.data(), fds.size(), millis);
    // A signal interrupting the wait is not a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return runtime::Error::fromOs(std::error_code(errno, std::generic_category())).wrap("wait");
    if (n == 0) return std::optional<std::size_t>();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Handles are examined in order, so a ready one wins over an invalid one behind it.
      if (fds[i].revents & POLLNVAL) return failure(FailureCode::invalidHandle);
      // Errors and hang-ups count as signalled, so the waiter wakes and meets the condition in its
      // next call on the handle.
      if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) return std::optional<std::size_t>(i);
    }
    return std::optional<std::size_t>();
  }
}

}  // namespace korvel::platform::wintun
