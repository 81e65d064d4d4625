#pragma once

// DraxoQualitySample: one reading of the Draxo tunnel core's live quality counters, read
// through the runner's "app.korvelvpn/draxo" channel ("qualityMetrics"), and the routines
// that read, compare and summarise such readings.
//
//   json::Json reply = co_await readDraxoQuality();             // an object or null
//   std::optional<DraxoQualitySample> s = DraxoQualitySample::parse(reply, now);
//   if (s && s->restartedSince(previous)) ...                    // a new tunnel instance
//   json::Json props = qualityWindowProps(base, /*final=*/false, window);
//
// The reply is the core's quality document: "live", "carriers", "link_drops", "last_error",
// "tunnel_generation", "battery_opt_on", and two JSON texts inside it, "metrics" (pool
// carriers, sessions, transport and protocol 2 counters) and "stages" (connect stage times;
// the metrics' "connect" object stands in when it is missing). Counters are cumulative for
// one tunnel instance; a new "tunnel_generation" starts them afresh. Wrong types and missing
// keys read as absent or 0; texts over their bound are not decoded at all.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// A reply that cannot be read as a sample at all ("last_error" of another type than text or
// null, an error number too long for 64 bits). Callers treat it as no sample.
class DraxoQualityReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DraxoQualitySample {
  // Longest texts decoded: the whole reply, and the "metrics" and "stages" texts inside it.
  static constexpr std::size_t kMaxReplyChars = 327680;
  static constexpr std::size_t kMaxDocumentChars = 262144;
  // Round-trip and jitter values kept per sample.
  static constexpr std::size_t kMaxRttSamples = 64;
  static constexpr std::int64_t kMaxCarriers = 1024;
  // Longest connect stage time kept, ms.
  static constexpr std::int64_t kMaxStageMs = 600000;

  time::WallTime at{};
  bool live = true;
  std::optional<std::string> tunnelGeneration;
  std::int64_t carriers = 0;
  std::int64_t linkDrops = 0;
  std::optional<std::string> lastErrorCode;
  std::vector<std::int64_t> rttMs;
  std::vector<std::int64_t> jitterMs;
  std::int64_t stallCount = 0;
  std::int64_t stallMaxMs = 0;
  // The longest stall of a pool carrier stalled now, or of a protocol 2 carrier, ms.
  std::int64_t longestStallMs = 0;
  std::int64_t rehomedFlows = 0;
  std::int64_t retransmits = 0;
  std::int64_t kernelRetrans = 0;
  bool kernelRttSeen = false;
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;
  std::optional<bool> batteryOptOn;
  // "first_byte_ms", "first_flow_ms", "first_dns_ms" when the core reported them.
  std::map<std::string, std::int64_t> stages;

  // The core restarted the tunnel between `earlier` and this sample: both name a tunnel
  // instance and the names differ.
  bool restartedSince(const DraxoQualitySample& earlier) const {
    return tunnelGeneration && earlier.tunnelGeneration && *tunnelGeneration != *earlier.tunnelGeneration;
  }

  // The sample of a reply (after decodeDraxoQualityReply), stamped `at`: none when the reply
  // is not an object or has neither a metrics nor a stages document. Throws
  // DraxoQualityReplyError for the two unreadable cases above.
  static std::optional<DraxoQualitySample> parse(const json::Json& reply, time::WallTime at);
  // The same from the reply's text (bounded by kMaxReplyChars); none for any failure.
  static std::optional<DraxoQualitySample> parseText(std::string_view text, time::WallTime at);
};

// Invokes "qualityMetrics" on the Draxo channel and decodes the answer: a JSON object, or
// null. Channel errors (MethodNotImplemented when the runner lacks the method, a platform
// error, no messenger configured) reach the caller; callers bound the call themselves.
toolkit::async::Future<json::Json> readDraxoQuality();

// A text reply decoded (non-empty, within kMaxReplyChars, an object; else null); any other
// value returned as it is.
json::Json decodeDraxoQualityReply(const json::Json& reply);

// The flat properties of one quality report for the window that starts at `base` and runs
// through `samples` (oldest first), in report order: "rtt_p50_ms", "rtt_p95_ms",
// "jitter_ms", "retrans_pct", "loss_pct", "stalls", "stall_max_ms", "link_drops",
// "carriers", "rx_bytes", "tx_bytes" (final reports only), "window_sec", "final". Values
// that do not apply are left out.
json::Json qualityWindowProps(const DraxoQualitySample& base, bool final, const std::vector<DraxoQualitySample>& samples);

// The short code of the core's last error text: "server_close", "auth", "limit_exceeded",
// "idle_timeout", "network", "other", or none for an empty, "unknown" or "none" text.
// Throws DraxoQualityReplyError when an error number does not fit 64 bits.
std::optional<std::string> draxoLastErrorCode(std::optional<std::string_view> text);

// A byte count rounded to the nearest whole MiB, in bytes.
std::int64_t roundToMiB(std::int64_t bytes);

namespace tunnel_quality {

// The nearest-rank percentile `p` (0..100) of `values`; none for an empty list.
std::optional<std::int64_t> percentile(std::vector<std::int64_t> values, double p);

// The non-negative integer reading of a JSON value: an integer itself (0 when negative), a
// finite non-negative real rounded half away from zero, anything else 0.
std::int64_t _int(const json::Json& value);

}  // namespace tunnel_quality

}  // namespace korvel::app
