#pragma once

// The block-notice configuration the app binds to an owned start: who configured the notice
// (the owner epoch, authorisation binding and command nonce of the signed-in account), the
// exact signed profile it belongs to (the SHA-256 of the envelope's payload), the service,
// and the notice's own texts. The texts, the flag and the permission are kept but handed
// back nowhere; they only have to be valid.
//
//   auto config = decodeNoticeConfiguration(text);   // nullopt: the notice stays ineligible
//   if (config && sameOwner(*config, *replacement)) ...

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::core::notice {

// The whole configuration as text.
inline constexpr std::size_t kMaxNoticeConfigurationBytes = 4096;
// The notice texts, in bytes.
inline constexpr std::size_t kMaxNoticeTitleBytes = 160;
inline constexpr std::size_t kMaxNoticeBodyBytes = 512;
inline constexpr std::size_t kMaxNoticeActionBytes = 100;

struct NoticeConfiguration {
  std::int64_t Schema = 0;  // "schema_version": 1
  std::string Owner;        // "owner_epoch": 64 lower-case hex digits
  std::string Auth;         // "auth_binding": 64 lower-case hex digits
  std::string Payload;      // "payload_sha256": 64 lower-case hex digits
  std::string Command;      // "command_nonce": 32 lower-case hex digits, the history ticket
  std::string Service;      // "service_id": a positive canonical decimal
  std::string Title;        // "title": at most 160 bytes, one line
  std::string Body;         // "body": at most 512 bytes, line feeds allowed
  std::string Action;       // "action_title": at most 100 bytes, one line
  bool Enabled = false;     // "enabled": true or false, never null
  std::string Permission;   // "permission": "authorized", "denied" or "unknown"

  friend bool operator==(const NoticeConfiguration&, const NoticeConfiguration&) = default;
};

// The configuration in `text` when every rule holds: at most 4096 bytes of strict JSON, an
// object of exactly the eleven members, each of its type and within its rule.
std::optional<NoticeConfiguration> decodeNoticeConfiguration(std::string_view text);
// The same for a configuration carried as a JSON value inside a request: its compact text
// is held to the same rules.
std::optional<NoticeConfiguration> decodeNoticeConfigurationValue(const json::Json& value);

// The two configurations name the same owner, authorisation, payload, command and service.
bool sameOwner(const NoticeConfiguration& a, const NoticeConfiguration& b);

}  // namespace korvel::core::notice
