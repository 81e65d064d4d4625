#pragma once

// NopayOutboxRecord: the outbox as it is kept across restarts under the preference key
// "nopay_event_outbox": {"v": 2, "attempt", "at", "trial", "flow", "arm", "seq", "items"}
// with one {"event", "tries"} per queued event, oldest first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayOutboxItem {
  // {"event_id", "name", "ts", "props"}
  json::Json event;
  std::int64_t tries = 0;

  std::string eventId() const;
  std::int64_t ts() const;
};

struct NopayOutboxRecord {
  std::optional<std::string> attempt;
  std::optional<std::int64_t> atMs;
  std::optional<std::int64_t> trial;
  std::optional<NopayFlow> flow;
  std::optional<std::string> arm;
  std::int64_t seq = 0;
  std::vector<NopayOutboxItem> items;

  static constexpr std::int64_t kVersion = 2;
  // What the stored outbox may weigh before it is read at all.
  static constexpr std::size_t kMaxStoredBytes = 8 * 1024 * 1024;

  json::Json toJson() const;
  // A bounded read of the stored text: none when it is too long, no JSON or no object.
  // Items are taken only when their event has a text "event_id" and "name" and a numeric
  // "ts"; members of the wrong kind read as absent.
  static std::optional<NopayOutboxRecord> read(const std::string& text);
};

}  // namespace korvel::app
