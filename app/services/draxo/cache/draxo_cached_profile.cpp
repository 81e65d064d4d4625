/*
 * Builds profiles from a received envelope or from the cache's own file object, and revisions from
 * a backend answer, checking the required members before a result is filled. Optional endpoint
 * texts become empty instead of failing the read. The cache file is stricter, because toJson
 * writes every text and fromJson therefore demands them all. Host keys are normalized on the way
 * in from an envelope or an answer, so the two can later be compared as plain texts.
 */
#include "app/services/draxo/cache/draxo_cached_profile.h"

#include "app/services/draxo/envelope/draxo_envelope_payload.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// The empty default hides whether a member was absent, so required members are tested with
// textMember first.
std::string textOr(const json::Json& object, const char* key) { return json::textMember(object, key).value_or(""); }

// None stands alike for no text, text that does not parse as ISO-8601, and a parsed time that has
// no wall time.
std::optional<time::WallTime> utcTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(*text);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

}  // namespace

std::string normalizedHostKey(std::string_view text) {
  // Words after the second are dropped: "ssh-ed25519 AAAA laptop" gives "ssh-ed25519 AAAA", so a
  // changed comment does not look like a changed key.
  const std::vector<std::string_view> parts = text::splitAtUnicodeSpace(text::trimUnicodeSpace(text));
  if (parts.size() < 2) return "";
  return std::string(parts[0]) + " " + std::string(parts[1]);
}

std::optional<DraxoCachedProfile> DraxoCachedProfile::fromEnvelope(std::string_view envelope, std::string owner,
                                                                   std::string serviceId,
                                                                   const std::optional<std::string>& keyId,
                                                                   time::WallTime now) {
  const std::optional<json::Json> outer = json::readBounded(envelope, kMaxEnvelopeChars);
  if (!outer || !outer->is_object()) return std::nullopt;
  const std::optional<json::Json> payload = draxoEnvelopePayloadOf(*outer);
  if (!payload) return std::nullopt;
  const json::Json* endpoint = json::objectMember(*payload, "endpoint");
  const json::Json* credential = json::objectMember(*payload, "credential");
  if (endpoint == nullptr || credential == nullptr) return std::nullopt;
  const std::optional<std::string> boundKey = json::textMember(*credential, "key_id");
  // The payload must name a key even when the caller passes none. Without a keyId any named key is
  // accepted, and that key is the one recorded.
  if (!boundKey || (keyId && *keyId != *boundKey)) return std::nullopt;
  const std::optional<std::string> deviceId = json::textMember(*payload, "device_id");
  const std::optional<time::WallTime> expiresAt = utcTime(json::textMember(*payload, "expires_at"));
  if (!deviceId || !expiresAt) return std::nullopt;
  DraxoCachedProfile p;
  p.serviceId = std::move(serviceId);
  p.owner = std::move(owner);
  p.keyId = *boundKey;
  p.deviceId = *deviceId;
  p.envelope = std::string(envelope);
  p.expiresAt = *expiresAt;
  p.storedAt = now;
  // These four may be missing and are then empty. A profile with an empty host key can be stored,
  // but draxoProfileMatches never agrees with it.
  p.host = textOr(*endpoint, "host");
  p.ipv6 = textOr(*endpoint, "ipv6");
  p.hostKey = normalizedHostKey(textOr(*endpoint, "host_key"));
  p.routingSha256 = textOr(*payload, "routing_sha256");
  return p;
}

std::optional<DraxoCachedProfile> DraxoCachedProfile::fromJson(const json::Json& file) {
  if (!file.is_object()) return std::nullopt;
  const json::Json* schema = json::presentMember(file, "schema_version");
  // Only the integer 1 passes; the text "1" and the number 1.0 are refused, and a record of
  // another layout reads as no profile.
  if (schema == nullptr || !schema->is_number_integer() || schema->get<std::int64_t>() != 1) return std::nullopt;
  static constexpr const char* kTexts[] = {"service_id", "owner", "key_id", "device_id", "envelope",      "expires_at",
                                           "stored_at",  "host",  "ipv6",   "host_key",  "routing_sha256"};
  // All texts are tested before the first is used, so the textOr calls below never fall back to
  // their default.
  for (const char* key : kTexts) {
    if (!json::textMember(file, key)) return std::nullopt;
  }
  const std::optional<time::WallTime> expiresAt = utcTime(json::textMember(file, "expires_at"));
  const std::optional<time::WallTime> storedAt = utcTime(json::textMember(file, "stored_at"));
  if (!expiresAt || !storedAt) return std::nullopt;
  DraxoCachedProfile p;
  p.serviceId = textOr(file, "service_id");
  p.owner = textOr(file, "owner");
  p.keyId = textOr(file, "key_id");
  p.deviceId = textOr(file, "device_id");
  p.envelope = textOr(file, "envelope");
  p.expiresAt = *expiresAt;
  p.storedAt = *storedAt;
  p.host = textOr(file, "host");
  p.ipv6 = textOr(file, "ipv6");
  // Not normalized again, since fromEnvelope did that before the record was written.
  p.hostKey = textOr(file, "host_key");
  p.routingSha256 = textOr(file, "routing_sha256");
  return p;
}

json::Json DraxoCachedProfile::toJson() const {
  json::Json j = json::Json::object();
  // Must equal the version fromJson accepts; changing it only here would make each newly written
  // record read as none.
  j["schema_version"] = 1;
  j["service_id"] = serviceId;
  j["owner"] = owner;
  j["key_id"] = keyId;
  j["device_id"] = deviceId;
  j["envelope"] = envelope;
  j["expires_at"] = time::formatIso8601(expiresAt);
  j["stored_at"] = time::formatIso8601(storedAt);
  j["host"] = host;
  j["ipv6"] = ipv6;
  j["host_key"] = hostKey;
  j["routing_sha256"] = routingSha256;
  return j;
}

std::optional<DraxoRevision> DraxoRevision::fromJson(const json::Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  // The optional equals true only when it holds true, so a missing member ends here just as false
  // does.
  if (json::booleanMember(answer, "profile_cache") != true) return std::nullopt;
  const json::Json* endpoint = json::objectMember(answer, "endpoint");
  if (endpoint == nullptr) return std::nullopt;
  const std::optional<std::string> deviceId = json::textMember(answer, "device_id");
  if (!deviceId) return std::nullopt;

  DraxoRevision r;
  r.deviceId = *deviceId;
  // Without this member the lease counts as inactive, which keeps draxoProfileMatches from
  // agreeing.
  r.leaseActive = json::booleanMember(answer, "lease_active").value_or(false);
  r.host = textOr(*endpoint, "host");
  r.ipv6 = textOr(*endpoint, "ipv6");
  r.hostKey = normalizedHostKey(textOr(*endpoint, "host_key"));
  r.routingSha256 = textOr(answer, "routing_sha256");
  return r;
}

}  // namespace korvel::app
