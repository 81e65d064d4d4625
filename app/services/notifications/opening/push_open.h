#pragma once

// PushOpen: opening what a push message points to. There is no push source on this
// platform yet: start completes at once. A local notification can carry a push target
// ("push_target_v1:" and URL-safe base64 of {"data": {...}, "title": text, "body": text}):
// openLocalTarget reads it and reports the opening; opening the message itself comes with
// the push messages.
//
//   PushOpen::reportOpened({{"payload", payload}}, "local");   // "push_opened" {kind, source}
//   PushOpen::openLocalTarget(payload);

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct PushTarget {
  json::Json data;  // an object
  std::string title;
  std::string body;
};

class PushOpen {
 public:
  static constexpr std::string_view kTargetPrefix = "push_target_v1:";
  static constexpr std::size_t kMaxTargetLength = 32768;
  static constexpr const char* kOpenedEvent = "push_opened";

  static toolkit::async::Future<void> start() { return toolkit::async::makeReadyFuture(); }

  // A "push_target_v1:" text of at most 32768 characters whose rest decodes (URL-safe base64,
  // UTF-8, JSON) to an object with a "data" object and "title" and "body" texts; else none.
  static std::optional<PushTarget> parseTarget(std::string_view text);
  // Reports the opening of a parsed target with the source "local"; nothing for any other
  // text.
  static void openLocalTarget(const std::string& payload);
  // The service whose change of IP a parsed target's "data"."payload" asks for
  // ("change_ip:<id>"); none for any other text.
  static std::optional<std::string> changeIpServiceIdOf(const std::string& payload);
  // Records the user action "push_opened" with {"kind": openedKind(data), "source": source}.
  static void reportOpened(const json::Json& data, const std::string& source);
  // The kind of an opened message by its trimmed "payload": "vpn", "change_ip", "renewal",
  // "announcement", the payload itself for "catalog", "checkout" and "home", "other" for any
  // other text and "text" when empty.
  static std::string openedKind(const json::Json& data);
};

}  // namespace korvel::app
