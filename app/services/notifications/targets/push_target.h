#pragma once

// A push message kept inside a local notification's payload: "push_target_v1:" and the
// URL-safe base64 (with its "=" fill) of the UTF-8 JSON object {"data": {...}, "title":
// text, "body": text}. The whole text is at most 32768 characters; "data" keeps only the
// keys a tap needs, each at most 512 characters as text.
//
//   std::string payload = pushTargetPayload(message.data, title, body);
//   std::optional<PushTarget> target = parsePushTarget(payload);   // data, title and body back

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

struct PushTarget {
  json::Json data;  // an object
  std::string title;
  std::string body;
};

inline constexpr std::string_view kPushTargetPrefix = "push_target_v1:";
inline constexpr std::size_t kMaxPushTargetLength = 32768;
inline constexpr std::size_t kMaxPushTargetValueLength = 512;

// None unless the text begins "push_target_v1:", is at most 32768 characters and its rest
// decodes (URL-safe base64, UTF-8, the bounded strict JSON reader) to an object whose "data"
// is an object and whose "title" and "body" are texts.
std::optional<PushTarget> parsePushTarget(std::string_view text);
// The data keeps, in this order, "payload", "action", "category", "service_id",
// "notification_id", "template" and "preferred_term_months", each only with a value of at
// most 512 characters as text (kept as that text).
std::string pushTargetPayload(const json::Json& data, std::string_view title, std::string_view body);

}  // namespace korvel::app
