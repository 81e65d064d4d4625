#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

class Session;
struct carrier;

// The probe interval of a held standby carrier, and how recently a regular carrier must
// have been heard for the radio to count as awake.
inline constexpr time::Duration standbyProbe = std::chrono::seconds(5);
inline constexpr time::Duration standbyProbeFresh = std::chrono::milliseconds(20);

// The pump's wake intervals: while anything is in flight or waiting, the longest sleep when
// idle, the shortest one, and while acknowledgements may still be owed.
inline constexpr time::Duration busyWake = std::chrono::milliseconds(10);
inline constexpr time::Duration idleWakeMax = std::chrono::seconds(1);
inline constexpr time::Duration idleWakeMin = std::chrono::milliseconds(1);
inline constexpr time::Duration ackWatchWake = std::chrono::milliseconds(20);

// The probe interval of a carrier for the wake timer: the probe interval while it is in use,
// else the idle interval. Called with the session mutex held.
time::Duration probeEvery(const Session& s, const carrier& c, time::MonoTime now);

// The 12-byte body of an fProbe: the probe number and the send time in Unix nanoseconds,
// both big-endian. The peer echoes it unchanged in its fProbeAck.
std::array<std::uint8_t, 12> probeBody(std::uint32_t seq, std::int64_t unixNanos);

// Sends the next probe on c: the carrier starts owing, its probe number grows, the probe is
// outstanding from now, and an fProbe replaces any probe still queued there. Called with
// the session mutex held.
void sendProbe(Session& s, const std::shared_ptr<carrier>& c, time::MonoTime now);

}  // namespace korvel::core::draxo2
