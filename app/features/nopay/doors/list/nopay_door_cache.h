#pragma once

// NopayDoorCache: the door list as it is kept across runs, under the preference key
// "nopay_doors_cache": {"saved_at", "ttl_s", "scope", "doors", "txt", "txt_at"} in that
// order (times in milliseconds since the epoch, or null; "txt" holds the TXT doors' hosts).
// The server doors' pins are not part of it: they live in secure storage as
// {"saved_at", "pins": {host: pin}}, and are joined back onto the doors by host when read.
// The pins' "saved_at" must equal the record's: pins written for another list (a write cut
// short between the two stores) would leave a door that needs a pin without one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayDoorCacheRecord {
  std::optional<time::WallTime> savedAt;
  std::int64_t ttlS = 3600;
  NopayDoorsScope scope = NopayDoorsScope::nopay;
  std::vector<Door> serverDoors;
  std::vector<std::string> txtHosts;
  std::optional<time::WallTime> txtAt;
};

namespace nopay_door_cache {

inline constexpr std::size_t kMaxRecordBytes = 262144;
inline constexpr std::size_t kMaxPinsBytes = 65536;

// The record's JSON; with `pinsElsewhere` the doors are written without their pins.
json::Json encode(const NopayDoorCacheRecord& record, bool pinsElsewhere);
// The compact text of a JSON value of ours ("{}" should it hold something unwritable).
std::string text(const json::Json& value);
struct StoredPins {
  std::optional<time::WallTime> savedAt;
  // Lower-cased host to pin.
  std::map<std::string, std::string> pins;
};

// The pins of the record's pinned doors.
json::Json encodePins(const NopayDoorCacheRecord& record);
// The stored pins text (bounded); none when it is absent or unreadable.
std::optional<StoredPins> decodePins(const std::optional<std::string>& text);
// Puts each door's pin back from the map (by lower-cased host); a door whose host has no
// entry stays without a pin.
std::vector<Door> withPins(std::vector<Door> doors, const std::map<std::string, std::string>& pins);

// Milliseconds since the epoch, the sub-millisecond part dropped toward minus infinity.
std::int64_t epochMillis(time::WallTime at);

}  // namespace nopay_door_cache
}  // namespace korvel::app
