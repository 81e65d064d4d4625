#pragma once

// The change-of-IP target of a notification payload: "change_ip:" followed by a service id
// of one to nineteen digits without a leading zero.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app::change_ip_target {

std::optional<std::string> changeIpServiceId(std::string_view payload);

}  // namespace korvel::app::change_ip_target
