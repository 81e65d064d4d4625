#include "native/draxo/notice/notice_configuration.h"

#include <array>
#include <cstdint>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "native/draxo/notice/notice_text.h"

namespace korvel::core::notice {
namespace {

constexpr std::array<std::string_view, 11> kMembers = {
    "schema_version", "owner_epoch", "auth_binding", "payload_sha256", "command_nonce", "service_id",
    "title",          "body",        "action_title", "enabled",        "permission",
};

bool readText(const json::Json& object, std::string_view key, std::string& dst) {
  const json::Json& value = object.at(std::string(key));
  if (!value.is_string()) return false;
  dst = value.get<std::string>();
  return true;
}

bool validPermission(std::string_view permission) {
  return permission == "authorized" || permission == "denied" || permission == "unknown";
}

// Steps 2 and 3 of the decoding: the member types, then the rules in their fixed order.
std::optional<NoticeConfiguration> decodeMembers(const json::Json& object) {
  NoticeConfiguration config;
  const json::Json& schema = object.at("schema_version");
  if (!schema.is_number_integer()) return std::nullopt;
  if (schema.is_number_unsigned()) {
    // Beyond the signed range: no version of ours, refused by the rule below.
    const auto value = schema.get<std::uint64_t>();
    config.Schema = value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(value) : -1;
  } else {
    config.Schema = schema.get<std::int64_t>();
  }
  if (!readText(object, "owner_epoch", config.Owner) || !readText(object, "auth_binding", config.Auth) ||
      !readText(object, "payload_sha256", config.Payload) || !readText(object, "command_nonce", config.Command) ||
      !readText(object, "service_id", config.Service) || !readText(object, "title", config.Title) ||
      !readText(object, "body", config.Body) || !readText(object, "action_title", config.Action) ||
      !readText(object, "permission", config.Permission)) {
    return std::nullopt;
  }
  // Only the literals true and false decode as the flag; null is no answer.
  const json::Json& enabled = object.at("enabled");
  if (!enabled.is_boolean()) return std::nullopt;
  config.Enabled = enabled.get<bool>();

  if (config.Schema != 1) return std::nullopt;
  if (!isCanonicalServiceId(config.Service)) return std::nullopt;
  if (!isLowerHex(config.Owner, 64)) return std::nullopt;
  if (!isLowerHex(config.Auth, 64)) return std::nullopt;
  if (!isLowerHex(config.Payload, 64)) return std::nullopt;
  if (!isLowerHex(config.Command, 32)) return std::nullopt;
  if (!isNoticeText(config.Title, kMaxNoticeTitleBytes, LineFeeds::Refused)) return std::nullopt;
  if (!isNoticeText(config.Body, kMaxNoticeBodyBytes, LineFeeds::Allowed)) return std::nullopt;
  if (!isNoticeText(config.Action, kMaxNoticeActionBytes, LineFeeds::Refused)) return std::nullopt;
  if (!validPermission(config.Permission)) return std::nullopt;
  return config;
}

}  // namespace

std::optional<NoticeConfiguration> decodeNoticeConfiguration(std::string_view text) {
  if (text.size() > kMaxNoticeConfigurationBytes) return std::nullopt;
  auto document = json::parseStrict(text);
  if (!document) return std::nullopt;
  const json::Json& object = *document;
  if (!object.is_object() || object.size() != kMembers.size()) return std::nullopt;
  for (const std::string_view member : kMembers) {
    if (!object.contains(std::string(member))) return std::nullopt;
  }
  return decodeMembers(object);
}

std::optional<NoticeConfiguration> decodeNoticeConfigurationValue(const json::Json& value) {
  auto text = json::writeCompact(value, json::Utf8Policy::RefuseInvalid);
  if (!text) return std::nullopt;
  return decodeNoticeConfiguration(std::string_view(*text));
}

bool sameOwner(const NoticeConfiguration& a, const NoticeConfiguration& b) {
  return a.Owner == b.Owner && a.Auth == b.Auth && a.Payload == b.Payload && a.Command == b.Command &&
         a.Service == b.Service;
}

}  // namespace korvel::core::notice
