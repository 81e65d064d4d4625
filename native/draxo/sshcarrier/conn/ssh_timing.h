#pragma once

#include <chrono>

namespace korvel::core::draxo {

// The whole dial and handshake of one call; also the handshake budget when no second
// address exists, and of every retry.
inline constexpr auto sshSetupTimeout = std::chrono::seconds(20);
// The handshake budget of the first address when a second address is left to try.
inline constexpr auto sshFirstHandshakeBudget = std::chrono::seconds(8);
// With port fallback, a handshake that has heard nothing after this long is abandoned.
inline constexpr auto sshPortFallbackHandshakeBudget = std::chrono::seconds(4);
// How long the losing dial of an address race is still watched to report its outcome.
inline constexpr auto sshLoserObserveTimeout = std::chrono::seconds(10);
// The alternate (IPv6) address is dialled first; the primary follows after this head start.
inline constexpr auto sshRaceHeadStart = std::chrono::milliseconds(250);
// The default dialler: connect time-out and TCP keep-alive period.
inline constexpr auto sshDefaultConnectTimeout = std::chrono::seconds(10);
inline constexpr auto sshDefaultKeepAlive = std::chrono::seconds(30);
// Opening the second and later channels of a connection: up to this many retries, the
// n-th after n times the step.
inline constexpr int sshChannelRetries = 3;
inline constexpr auto sshChannelRetryStep = std::chrono::milliseconds(400);

}  // namespace korvel::core::draxo
