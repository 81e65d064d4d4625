#pragma once

// The running Draxo profile as the preferences keep it under "draxo.running_profile.v1": the
// service, the device key the profile is bound to and when it expires.
//
//   std::string text = runningProfileText("svc-1", payload);
//   // {"service":"svc-1","key_id":"k1","expires_at":"2026-01-01T00:00:00Z"}
//   std::optional<DraxoRunningProfile> p = readRunningProfile(text);
//
// The key id is the payload's "key_id" inside "credential" (null when absent), the expiry the
// payload's "expires_at" as it stands. Reading accepts at most kMaxRunningProfileChars of a
// JSON object with a text "service"; a key id that is not a text and an expiry that is not
// an RFC 3339 time read as none; anything else reads as no record.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr const char* kRunningProfilePreference = "draxo.running_profile.v1";
inline constexpr std::size_t kMaxRunningProfileChars = 4096;

struct DraxoRunningProfile {
  std::string service;
  std::optional<std::string> keyId;
  std::optional<time::WallTime> expiresAt;
};

std::string runningProfileText(const std::string& serviceId, const json::Json& payload);
std::optional<DraxoRunningProfile> readRunningProfile(std::string_view text);
// The record in the app's preferences: written after every successful start and renewal
// (a failed write is ignored), read as none when absent or unreadable.
toolkit::async::Future<void> rememberRunningProfile(std::string serviceId, json::Json payload);
toolkit::async::Future<std::optional<DraxoRunningProfile>> loadRunningProfile();
// The payload's "key_id" inside "credential" when a text.
std::optional<std::string> credentialKeyId(const json::Json& payload);

}  // namespace korvel::app
