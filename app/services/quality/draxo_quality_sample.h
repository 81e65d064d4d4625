#pragma once

// DraxoQualitySample: one reading of the Draxo tunnel core's quality report, as far as the
// home page judges a tunnel by it: whether the core calls the tunnel live, its carriers,
// its last error, round-trip samples, the longest stall running now, the wire byte totals and
// the identity of the running tunnel instance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct DraxoQualitySample {
  time::WallTime at{};
  bool live = false;
  std::optional<std::string> tunnelGeneration;
  std::int64_t carriers = 0;
  std::optional<std::string> lastErrorCode;
  std::vector<std::int64_t> rttMs;
  std::int64_t longestStallMs = 0;
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;

  // The core restarted the tunnel between `earlier` and this sample: both name a tunnel
  // instance and the names differ.
  bool restartedSince(const DraxoQualitySample& earlier) const {
    return tunnelGeneration && earlier.tunnelGeneration && *tunnelGeneration != *earlier.tunnelGeneration;
  }

  // The longest reply text read.
  static constexpr std::size_t kMaxReplyChars = 327680;

  // The sample of the core's quality reply (its JSON object), stamped `at`: "live",
  // "carriers", "last_error" (its code: the text up to the first blank or colon), a
  // "tunnel_generation", and from the inner "metrics" document (a text or an object) the
  // wire byte totals of its "sessions" ("wire_received_bytes",
  // "wire_sent_bytes", else "rx_bytes", "tx_bytes"), their "rtt_ms", and the pool's
  // current stall ("stall_ms"). Members of the wrong type read as absent; none when the reply
  // is not an object.
  static std::optional<DraxoQualitySample> parse(const json::Json& reply, time::WallTime at);
  // The same from the reply's text, read with the bounded reader; none for an empty, longer
  // or bad text.
  static std::optional<DraxoQualitySample> parseText(std::string_view text, time::WallTime at);
};

}  // namespace korvel::app
