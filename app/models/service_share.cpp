#include "app/models/service_share.h"

#include <cmath>
#include <limits>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

const json::Json& memberOrNull(const json::Json& object, std::string_view key) {
  static const json::Json kNull;
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? kNull : *value;
}

std::string textOf(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? std::string() : std::string(text::trim(json::valueText(*value)));
}

std::vector<SharedServiceRef> servicesOf(const json::Json& object) {
  std::vector<SharedServiceRef> services;
  const json::Json* list = json::presentMember(object, "services");
  if (list == nullptr || !list->is_array()) return services;
  for (const json::Json& element : *list) {
    SharedServiceRef service = SharedServiceRef::fromJson(element);
    if (!service.id.empty()) services.push_back(std::move(service));
  }
  return services;
}

SharedServiceRef serviceOf(const json::Json& object) {
  if (const json::Json* service = json::objectMember(object, "service")) return SharedServiceRef::fromJson(*service);
  return SharedServiceRef{.id = textOf(object, "service_id")};
}

std::optional<std::map<std::string, SpeedLimitValue>> perServiceLimits(const json::Json& object) {
  const json::Json* limits = json::objectMember(object, "speed_limits");
  if (limits == nullptr) return std::nullopt;
  std::map<std::string, SpeedLimitValue> map;
  for (auto it = limits->begin(); it != limits->end(); ++it) {
    const std::string id(text::trim(it.key()));
    if (id.empty()) continue;
    if (std::optional<SpeedLimitValue> limit = SpeedLimitValue::fromJson(it.value())) map[id] = *limit;
  }
  return map;
}

}  // namespace

ShareScope shareScopeOf(const json::Json& value) {
  if (value.is_null()) return ShareScope::service;
  return text::trimmedAsciiLower(json::valueText(value)) == "account" ? ShareScope::account : ShareScope::service;
}

std::string_view shareScopeName(ShareScope scope) { return scope == ShareScope::account ? "account" : "service"; }

std::int64_t shareIdOf(const json::Json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double v = std::trunc(value.get<double>());
    return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<std::int64_t>(v) : 0;
  }
  if (value.is_null()) return 0;
  return text::integerText(json::valueText(value)).value_or(0);
}

SharedServiceRef SharedServiceRef::fromJson(const json::Json& value) {
  if (value.is_string() || value.is_number()) return SharedServiceRef{.id = std::string(text::trim(json::valueText(value)))};
  SharedServiceRef service;
  service.id = textOf(value, "id");
  if (service.id.empty()) service.id = textOf(value, "service_id");
  service.name = textOf(value, "name");
  if (service.name.empty()) service.name = textOf(value, "title");
  service.countryCode = text::asciiLower(textOf(value, "country_code"));
  service.location = textOf(value, "location");
  if (const json::Json* protocols = json::presentMember(value, "protocols"); protocols != nullptr && protocols->is_array()) {
    for (const json::Json& protocol : *protocols) {
      std::string name = protocol.is_object() ? textOf(protocol, "name") : std::string(text::trim(json::valueText(protocol)));
      if (!name.empty()) service.protocols.push_back(std::move(name));
    }
  }
  return service;
}

SharePreview SharePreview::fromJson(const json::Json& value) {
  SharePreview preview;
  preview.scope = shareScopeOf(memberOrNull(value, "scope"));
  preview.ownerEmail = textOf(value, "owner_email_masked");
  if (preview.ownerEmail.empty()) preview.ownerEmail = textOf(value, "owner_email");
  preview.services = servicesOf(value);
  preview.expiresAt = textOf(value, "expires_at");
  preview.invitedEmail = textOf(value, "invited_email");
  return preview;
}

IncomingShare IncomingShare::fromJson(const json::Json& value) {
  IncomingShare share;
  share.id = shareIdOf(memberOrNull(value, "id"));
  share.scope = shareScopeOf(memberOrNull(value, "scope"));
  share.ownerEmail = textOf(value, "owner_email_masked");
  if (share.ownerEmail.empty()) share.ownerEmail = textOf(value, "owner_email");
  share.services = servicesOf(value);
  share.speedLimit = SpeedLimitValue::fromJson(memberOrNull(value, "speed_limit"));
  share.speedLimits = perServiceLimits(value);
  return share;
}

json::Json IncomingShare::toJson() const {
  json::Json services = json::Json::array();
  for (const SharedServiceRef& s : this->services) {
    json::Json service = {{"id", s.id}, {"name", s.name}, {"country_code", s.countryCode}};
    if (!s.location.empty()) service["location"] = s.location;
    if (!s.protocols.empty()) service["protocols"] = s.protocols;
    services.push_back(std::move(service));
  }
  json::Json out = {{"id", id}, {"scope", std::string(shareScopeName(scope))}, {"owner_email", ownerEmail},
                    {"services", std::move(services)}};
  if (speedLimit) out["speed_limit"] = speedLimit->toJson();
  if (speedLimits) {
    json::Json map = json::Json::object();
    for (const auto& [serviceId, limit] : *speedLimits) map[serviceId] = limit.toJson();
    out["speed_limits"] = std::move(map);
  }
  return out;
}

std::optional<SpeedLimitValue> IncomingShare::speedLimitFor(std::string_view serviceId) const {
  if (speedLimits && !speedLimits->empty()) {
    const auto it = speedLimits->find(std::string(text::trim(serviceId)));
    return it == speedLimits->end() ? std::nullopt : std::optional<SpeedLimitValue>(it->second);
  }
  return speedLimit;
}

OutgoingShare OutgoingShare::fromJson(const json::Json& value) {
  OutgoingShare share;
  share.id = shareIdOf(memberOrNull(value, "id"));
  share.scope = shareScopeOf(memberOrNull(value, "scope"));
  share.granteeEmailMasked = textOf(value, "grantee_email_masked");
  share.service = serviceOf(value);
  share.createdAt = textOf(value, "created_at");
  share.lastUsedAt = textOf(value, "last_used_at");
  share.active = json::booleanMember(value, "active").value_or(false);
  share.speedLimit = SpeedLimitValue::fromJson(memberOrNull(value, "speed_limit"));
  share.speedLimits = perServiceLimits(value);
  return share;
}

PendingShareInvite PendingShareInvite::fromJson(const json::Json& value) {
  PendingShareInvite invite;
  invite.id = shareIdOf(memberOrNull(value, "id"));
  invite.scope = shareScopeOf(memberOrNull(value, "scope"));
  invite.service = serviceOf(value);
  invite.invitedEmailMasked = textOf(value, "invited_email_masked");
  invite.createdAt = textOf(value, "created_at");
  invite.expiresAt = textOf(value, "expires_at");
  return invite;
}

}  // namespace korvel::app
