#pragma once

// BlockedSite: one request that a block rule of the tunnel stopped, as the tunnel core's
// blocked history reports it: the event's sequence number, when it last happened, the host
// asked for, the rule that matched (the host when the event names none), whether the block
// page was shown, how many times it happened and who made the rule ("company" or empty).
//
//   std::optional<BlockedSite> one = BlockedSite::fromJson(value);   // none: skipped
//   std::vector<BlockedSite> all = BlockedSite::listFromJson(text);  // never fails
//
// fromJson skips an event without a non-empty "host" or a readable "at" (an ISO 8601 text);
// "seq" and "count" take a number's integer part (0 and 1 when absent), "rule" falls back
// to the host, "page" is true only for true, "source" is "company" or empty. A present
// "seq", "port" or "count" that is not a number throws BlockedSiteFormatError, which makes
// listFromJson answer an empty list for the whole text, as it does for a text that is not a
// JSON list or longer than kMaxBlockedHistoryBytes. Elements that are not objects are
// skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The longest history text read: the core keeps at most 100 events of a few hundred bytes.
inline constexpr std::size_t kMaxBlockedHistoryBytes = 512 * 1024;

class BlockedSiteFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BlockedSite {
  std::int64_t seq = 0;
  time::WallTime at{};
  std::string host;
  std::string rule;
  bool page = false;
  std::int64_t count = 1;
  std::string source;

  bool operator==(const BlockedSite&) const = default;
  // The identity of a shown notice: the sequence number, host and count.
  std::string identity() const { return std::to_string(seq) + ":" + host + ":" + std::to_string(count); }

  static std::optional<BlockedSite> fromJson(const json::Json& value);
  static std::vector<BlockedSite> listFromJson(std::string_view text);
};

}  // namespace korvel::app
