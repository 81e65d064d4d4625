#pragma once

// The rules of smart split: which direct destinations are tried with a short budget and
// may move to the tunnel, which failures move them, and whether a client's first bytes may
// be sent again to the tunnel after the direct server stayed silent.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/error.h"

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

namespace korvel::core::split {

inline constexpr auto kSmartSplitDirectDialTimeout = std::chrono::milliseconds(2500);
inline constexpr auto kSmartSplitFirstReadTimeout = std::chrono::milliseconds(2500);
inline constexpr auto kSmartSplitFallbackTTL = std::chrono::seconds(600);
inline constexpr std::size_t kSmartSplitMaxBufferedBytes = 4096;
inline constexpr auto kSmartSplitFallbackRedialBudget = std::chrono::seconds(8);

// TCP ports whose direct connections are watched for a silent first read.
bool isSmartSplitWebPort(std::string_view port);

// A global unicast address (IPv4-mapped taken as IPv4): not local, loopback, private,
// link-local, multicast, broadcast or unspecified.
bool smartSplitEligibleAddress(const netstack::IpAddress& address);

// A direct dial failure that says the path is blocked: a time-out, refused, reset or
// unreachable, by kind or, last, by its text.
bool isSmartSplitDirectFailure(const runtime::Error& err);
// The same, and also an end of stream (clean or unexpected) before the first byte.
bool shouldFallbackOnFirstReadError(const runtime::Error& err);

// Whether the client's early bytes may be sent once more, to the tunnel: never for a plain
// HTTP request whose method is not GET or HEAD (a second POST could repeat an action), nor
// for what could still become one.
bool replayableFirstBytes(std::span<const std::byte> early);

}  // namespace korvel::core::split
