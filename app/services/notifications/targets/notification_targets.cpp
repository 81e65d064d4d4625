// The prefix targets: "service_renewal:", "renew:", "change_ip:" and "vpn:", each followed
// by exactly one service id and nothing else.

#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/push_data.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/notifications/targets/service_id_text.h"
#include "app/services/notifications/targets/vpn_target.h"

namespace korvel::app {

namespace {

std::optional<std::string> idAfter(std::string_view payload, std::string_view prefix) {
  if (!payload.starts_with(prefix)) return std::nullopt;
  const std::string_view id = payload.substr(prefix.size());
  if (!isPayloadServiceId(id)) return std::nullopt;
  return std::string(id);
}

}  // namespace

std::optional<std::string> change_ip_target::changeIpServiceId(std::string_view payload) {
  return idAfter(payload, kChangeIpPrefix);
}

std::string change_ip_target::changeIpPayload(std::string_view serviceId) {
  return std::string(kChangeIpPrefix) + std::string(serviceId);
}

std::optional<std::string> change_ip_target::changeIpTargetFromData(const json::Json& data) {
  if (std::optional<std::string> id = changeIpServiceId(pushDataTextOrEmpty(data, "payload"))) return id;
  if (pushDataText(data, "action") != "change_ip") return std::nullopt;
  return changeIpServiceId(changeIpPayload(pushDataTextOrEmpty(data, "service_id")));
}

std::optional<std::string> renewal_target::renewalServiceId(std::string_view payload) {
  if (payload.starts_with(kServiceRenewalPrefix)) {
    std::string_view id = payload.substr(kServiceRenewalPrefix.size());
    if (id.ends_with(kAutorenewSuffix)) id.remove_suffix(kAutorenewSuffix.size());
    if (!isPayloadServiceId(id)) return std::nullopt;
    return std::string(id);
  }
  return idAfter(payload, kRenewPrefix);
}

std::string renewal_target::renewalPayload(std::string_view serviceId) {
  return std::string(kServiceRenewalPrefix) + std::string(serviceId);
}

std::string renewal_target::renewalAutorenewPayload(std::string_view serviceId) {
  return renewalPayload(serviceId) + std::string(kAutorenewSuffix);
}

std::optional<std::string> vpn_target::vpnOpenServiceId(std::string_view payload) { return idAfter(payload, kVpnPrefix); }

}  // namespace korvel::app
