#pragma once

// The change-of-IP target of a notification payload: "change_ip:" followed by a service id
// of one to nineteen digits without a leading zero; a push message names it by its payload
// or by its "action" "change_ip" together with its "service_id". The change-IP target of a
// web link: an "http" or "https" link without user information to the maker's website
// (SiteEndpoint::isOwnedWebsiteHost) whose last two path segments are "account-page" and
// "active-services", and whose "change_ip" query value, trimmed, is "auto" or such an id.
//
//   changeIpServiceId("change_ip:42") == "42"
//   changeIpLinkTarget("https://www.site.test/en/account-page/active-services?change_ip=auto") == "auto"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app::change_ip_target {

inline constexpr std::string_view kChangeIpPrefix = "change_ip:";
// A web link longer than this is no target: it is not read at all.
inline constexpr std::size_t kMaxChangeIpLinkLength = 2048;

std::optional<std::string> changeIpServiceId(std::string_view payload);
std::string changeIpPayload(std::string_view serviceId);
std::optional<std::string> changeIpTargetFromData(const json::Json& data);
std::optional<std::string> changeIpLinkTarget(std::string_view link);

}  // namespace korvel::app::change_ip_target
