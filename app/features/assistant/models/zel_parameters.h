#pragma once

// Readers of action parameters shared by the assistant's screens. None throws.
//
//   zelProtocolParameter(" wireguard ") == VPNProtocolType::wireguard
//   zelPaymentMethod("paypal") == "paypal";  zelPaymentMethod("cash") == none
//   zelPaymentUri("https://pay.test/x") -> the URI; "http://..." or "https://u@h/" -> none
//   zelConnectionReport("a\nexit: 1.2.3.4\nb") == "a\nb"

#include <optional>
#include <string>
#include <string_view>

#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/json/json.h"
#include "lib/text/url.h"

namespace korvel::app {

// A text that is not empty once trimmed: first a backend or engine name, else one of the
// kinds' names compared exactly.
std::optional<VPNProtocolType> zelProtocolParameter(const json::Json& value);
// The value when it is one of the payment methods the app names.
std::optional<std::string> zelPaymentMethod(const json::Json& value);
// An "https" URI with a host and no user information.
std::optional<text::Url> zelPaymentUri(const json::Json& value);
// The report without its "exit:" and "api:" lines.
std::string zelConnectionReport(std::string_view report);

// The text of a parameter: a text as it is, an integer in decimal; none for anything else.
std::optional<std::string> zelTextParameter(const json::Json& parameters, std::string_view name);

}  // namespace korvel::app
