#pragma once

// DraxoCachedProfile: one signed Draxo profile envelope as the profile cache keeps it, with
// the payload facts the cache decides by (owner, device key, expiry, endpoint, routing).
// DraxoRevision: the backend's answer to a service's revision question. Both are read from
// outside texts through the bounded reader and give none for anything malformed.
//
//   auto p = DraxoCachedProfile::fromEnvelope(envelope, owner, "svc-1", keyId, now);
//   json::Json file = p->toJson();                          // the cache file's object
//   auto back = DraxoCachedProfile::fromJson(file);         // none unless schema 1, all texts
//   auto r = DraxoRevision::fromJson(answer);               // none unless "profile_cache" true

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct DraxoCachedProfile {
  // The longest envelope text the cache keeps (a profile's payload is at most 32768 bytes;
  // this leaves room for the signature and a lease ticket).
  static constexpr std::size_t kMaxEnvelopeChars = 1'048'576;

  std::string serviceId;
  std::string owner;  // the access token's owner when made; empty for a guest
  std::string keyId;  // the device key the profile is bound to
  std::string deviceId;
  std::string envelope;  // exactly as received
  time::WallTime expiresAt{};
  time::WallTime storedAt{};
  std::string host;
  std::string ipv6;
  std::string hostKey;  // normalised: key type, one blank, key body
  std::string routingSha256;

  // None when the envelope or its payload is not JSON of the expected shape, or keyId is
  // given and differs from the payload's credential key id.
  static std::optional<DraxoCachedProfile> fromEnvelope(std::string_view envelope, std::string owner,
                                                        std::string serviceId, const std::optional<std::string>& keyId,
                                                        time::WallTime now);
  static std::optional<DraxoCachedProfile> fromJson(const json::Json& file);
  // {"schema_version": 1, "service_id", "owner", "key_id", "device_id", "envelope",
  // "expires_at", "stored_at", "host", "ipv6", "host_key", "routing_sha256"}; times as
  // ISO-8601 UTC with fractional seconds and "Z".
  json::Json toJson() const;

  friend bool operator==(const DraxoCachedProfile&, const DraxoCachedProfile&) = default;
};

struct DraxoRevision {
  std::string deviceId;
  bool leaseActive = false;
  std::string host;
  std::string ipv6;
  std::string hostKey;  // normalised
  std::string routingSha256;

  // None unless "profile_cache" is true, "endpoint" an object and "device_id" a text.
  static std::optional<DraxoRevision> fromJson(const json::Json& answer);
};

// "type body comment" -> "type body"; fewer than two words -> "".
std::string normalizedHostKey(std::string_view text);

}  // namespace korvel::app
