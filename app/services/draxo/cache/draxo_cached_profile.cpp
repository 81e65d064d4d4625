#include "app/services/draxo/cache/draxo_cached_profile.h"

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// The longest standard base64 text of the largest payload a profile may have.
constexpr std::size_t kMaxPayloadChars = (kMaxDraxoPayloadBytes + 2) / 3 * 4;

const json::Json* member(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textOf(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string textOr(const json::Json& object, const char* key) { return textOf(object, key).value_or(""); }

std::optional<time::WallTime> utcTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(*text);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

std::optional<json::Json> payloadOf(const json::Json& envelope) {
  const std::optional<std::string> payload = textOf(envelope, "payload");
  if (!payload || payload->size() > kMaxPayloadChars) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(*payload);
  if (!bytes) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  if (!text::isValidUtf8(text)) return std::nullopt;
  return readBoundedJson(text, kMaxDraxoPayloadBytes);
}

}  // namespace

std::optional<json::Json> readBoundedJson(std::string_view text, std::size_t maxChars) {
  if (text.size() > maxChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

std::string normalizedHostKey(std::string_view text) {
  const std::vector<std::string_view> parts = text::splitAtUnicodeSpace(text::trimUnicodeSpace(text));
  if (parts.size() < 2) return "";
  return std::string(parts[0]) + " " + std::string(parts[1]);
}

std::optional<DraxoCachedProfile> DraxoCachedProfile::fromEnvelope(std::string_view envelope, std::string owner,
                                                                   std::string serviceId,
                                                                   const std::optional<std::string>& keyId,
                                                                   time::WallTime now) {
  const std::optional<json::Json> outer = readBoundedJson(envelope, kMaxEnvelopeChars);
  if (!outer || !outer->is_object()) return std::nullopt;
  const std::optional<json::Json> payload = payloadOf(*outer);
  if (!payload || !payload->is_object()) return std::nullopt;
  const json::Json* endpoint = member(*payload, "endpoint");
  const json::Json* credential = member(*payload, "credential");
  if (endpoint == nullptr || !endpoint->is_object() || credential == nullptr || !credential->is_object()) {
    return std::nullopt;
  }
  const std::optional<std::string> boundKey = textOf(*credential, "key_id");
  if (!boundKey || (keyId && *keyId != *boundKey)) return std::nullopt;
  const std::optional<std::string> deviceId = textOf(*payload, "device_id");
  const std::optional<time::WallTime> expiresAt = utcTime(textOf(*payload, "expires_at"));
  if (!deviceId || !expiresAt) return std::nullopt;
  DraxoCachedProfile p;
  p.serviceId = std::move(serviceId);
  p.owner = std::move(owner);
  p.keyId = *boundKey;
  p.deviceId = *deviceId;
  p.envelope = std::string(envelope);
  p.expiresAt = *expiresAt;
  p.storedAt = now;
  p.host = textOr(*endpoint, "host");
  p.ipv6 = textOr(*endpoint, "ipv6");
  p.hostKey = normalizedHostKey(textOr(*endpoint, "host_key"));
  p.routingSha256 = textOr(*payload, "routing_sha256");
  return p;
}

std::optional<DraxoCachedProfile> DraxoCachedProfile::fromJson(const json::Json& file) {
  if (!file.is_object()) return std::nullopt;
  const json::Json* schema = member(file, "schema_version");
  if (schema == nullptr || !schema->is_number_integer() || schema->get<std::int64_t>() != 1) return std::nullopt;
  static constexpr const char* kTexts[] = {"service_id", "owner", "key_id", "device_id", "envelope",      "expires_at",
                                           "stored_at",  "host",  "ipv6",   "host_key",  "routing_sha256"};
  for (const char* key : kTexts) {
    if (!textOf(file, key)) return std::nullopt;
  }
  const std::optional<time::WallTime> expiresAt = utcTime(textOf(file, "expires_at"));
  const std::optional<time::WallTime> storedAt = utcTime(textOf(file, "stored_at"));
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
  p.hostKey = textOr(file, "host_key");
  p.routingSha256 = textOr(file, "routing_sha256");
  return p;
}

json::Json DraxoCachedProfile::toJson() const {
  json::Json j = json::Json::object();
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
  const json::Json* cache = member(answer, "profile_cache");
  if (cache == nullptr || !cache->is_boolean() || !cache->get<bool>()) return std::nullopt;
  const json::Json* endpoint = member(answer, "endpoint");
  if (endpoint == nullptr || !endpoint->is_object()) return std::nullopt;
  const std::optional<std::string> deviceId = textOf(answer, "device_id");
  if (!deviceId) return std::nullopt;
  const json::Json* lease = member(answer, "lease_active");
  DraxoRevision r;
  r.deviceId = *deviceId;
  r.leaseActive = lease != nullptr && lease->is_boolean() && lease->get<bool>();
  r.host = textOr(*endpoint, "host");
  r.ipv6 = textOr(*endpoint, "ipv6");
  r.hostKey = normalizedHostKey(textOr(*endpoint, "host_key"));
  r.routingSha256 = textOr(answer, "routing_sha256");
  return r;
}

}  // namespace korvel::app
