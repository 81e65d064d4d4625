#pragma once

// A block-notice request as the app sends it through the runner: the method, the three
// identity selectors of the account that configured the notice and, for a reconfiguration,
// the new configuration.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::core::notice {

inline constexpr std::size_t kMaxNoticeRequestBytes = 8192;

inline constexpr std::string_view kSnapshotMethod = "block_notice_snapshot";
inline constexpr std::string_view kConfigureMethod = "block_notice_configure";
inline constexpr std::string_view kRetireMethod = "block_notice_retire";

struct NoticeRequest {
  std::string method;   // "draxo_request"
  std::string owner;    // "owner_epoch": 64 lower-case hex digits
  std::string command;  // "command_nonce": 32 lower-case hex digits
  std::string auth;     // "auth_binding": 64 lower-case hex digits
  std::optional<json::Json> configuration;  // "configuration", when given
};

// Nullopt for a request over the size bound, one that is not a strict JSON object, a member
// of the wrong type, or selectors of the wrong shape. Members not listed above are ignored.
std::optional<NoticeRequest> decodeNoticeRequest(std::string_view text);

}  // namespace korvel::core::notice
