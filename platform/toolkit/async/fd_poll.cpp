/*
 * Maps FdEvents to poll(2) flags and back, and checks one descriptor with a zero timeout.
 */
#include "platform/toolkit/async/fd_poll.h"

#include <poll.h>

namespace korvel::toolkit::async::detail {

short toPollEvents(FdEvents wanted) {
  short events = 0;
  if (any(wanted & FdEvents::readable)) events |= POLLIN;
  if (any(wanted & FdEvents::writable)) events |= POLLOUT;
  return events;
}

FdEvents fromPollEvents(short revents, FdEvents wanted) {
  FdEvents got = FdEvents::none;
  if ((revents & (POLLIN | POLLHUP)) != 0) got = got | FdEvents::readable;
  if ((revents & POLLOUT) != 0) got = got | FdEvents::writable;
  got = got & (wanted | FdEvents::error);
  if ((revents & (POLLERR | POLLNVAL)) != 0) got = got | FdEvents::error;
  // With only writable wanted, the mask above has removed the readable bit that POLLHUP set, so
  // the hang-up is reported as an error.
  if ((revents & POLLHUP) != 0 && !any(wanted & FdEvents::readable)) got = got | FdEvents::error;
  return got;
}

FdEvents pollNow(int fd, FdEvents wanted) {
  pollfd p{fd, toPollEvents(wanted), 0};
  // Zero events and a failed poll both read as none.
  if (::poll(&p, 1, 0) <= 0) return FdEvents::none;
  return fromPollEvents(p.revents, wanted);
}

}  // namespace korvel::toolkit::async::detail
