#pragma once

// Translation between FdEvents and poll(2), shared by the executors. Internal.

#include <chrono>

#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::async::detail {

short toPollEvents(FdEvents wanted);
// What poll reported, limited to what was wanted; errors and hang-ups are always reported
// (a hang-up as readable when readable was wanted, so the reader sees the end of stream).
FdEvents fromPollEvents(short revents, FdEvents wanted);
// A non-blocking check of one fd.
FdEvents pollNow(int fd, FdEvents wanted);

}  // namespace korvel::toolkit::async::detail
