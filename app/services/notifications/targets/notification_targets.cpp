#include "app/services/notifications/change_ip_target.h"
#include "app/services/notifications/renewal_target.h"
#include "app/services/notifications/service_id_text.h"

namespace korvel::app {

namespace {

constexpr std::string_view kChangeIp = "change_ip:";
constexpr std::string_view kServiceRenewal = "service_renewal:";
constexpr std::string_view kRenew = "renew:";
constexpr std::string_view kAutorenew = ":autorenew";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<std::string> idIfValid(std::string_view id) {
  if (!isPayloadServiceId(id)) return std::nullopt;
  return std::string(id);
}

}  // namespace

std::optional<std::string> change_ip_target::changeIpServiceId(std::string_view payload) {
  if (!startsWith(payload, kChangeIp)) return std::nullopt;
  return idIfValid(payload.substr(kChangeIp.size()));
}

std::optional<std::string> renewal_target::renewalServiceId(std::string_view payload) {
  if (startsWith(payload, kServiceRenewal)) {
    std::string_view id = payload.substr(kServiceRenewal.size());
    if (endsWith(id, kAutorenew)) id.remove_suffix(kAutorenew.size());
    return idIfValid(id);
  }
  if (startsWith(payload, kRenew)) return idIfValid(payload.substr(kRenew.size()));
  return std::nullopt;
}

bool renewal_target::renewalWantsAutorenew(const json::Json& payload) {
  if (!payload.is_object()) return false;
  const auto it = payload.find("payload");
  if (it == payload.end() || !it->is_string()) return false;
  const std::string& text = it->get_ref<const std::string&>();
  return startsWith(text, kServiceRenewal) && endsWith(text, kAutorenew);
}

}  // namespace korvel::app
