#pragma once

// The start-options text: one JSON object that carries a signed feature grant
// ("schema_version", "key_id", "payload", "signature") beside plain start options:
//
//   {"schema_version":1,"key_id":"...","payload":"...","signature":"...",
//    "diagnostic_mode":"d2","diagnostic_bulk":"fixed","battery_saver":true,
//    "carrier_ports":["443","22"],"local_dns":[{"domain":"corp.lan","resolvers":["10.0.0.53"]}],
//    "protected_addresses":["192.0.2.80"]}
//
// Every reader decodes the text by itself and looks at its own member only. A text that is
// too large or no JSON object, or a member of the wrong type, makes that reader fall back
// to its default; none of them fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/netstack/ip/ip_prefix.h"
#include "native/draxo/startopts/feature_set.h"

namespace korvel::core::startopts {

// The largest start-options text that is read at all.
inline constexpr std::size_t kMaxStartOptionsBytes = 16384;

// The diagnostic modes.
inline constexpr std::string_view kModeAuto = "auto";
inline constexpr std::string_view kModeD1 = "d1";
inline constexpr std::string_view kModeD2 = "d2";

// The text as a JSON object read with the strict reader, or nothing when it is empty,
// larger than kMaxStartOptionsBytes, not JSON or no object.
std::optional<json::Json> readStartOptions(std::string_view text);

// "d1" when forceDraxo1 is set; else "d1" or "d2" when "diagnostic_mode" is exactly that
// text; "auto" in every other case.
std::string_view startMode(std::string_view text, bool forceDraxo1 = false);

// Hybrid learning: the set must hold "v2", "d2_hybrid" and "d2_bulk_learn", and
// "diagnostic_bulk" must not be exactly "fixed".
bool bulkLearning(const FeatureSet& features, std::string_view text);

// "battery_saver" is true.
bool batterySaverRequested(std::string_view text);

// "carrier_ports": the list of texts as given (an empty list is an answer of its own: the
// default ports); nothing when the member is absent, null or not a list of texts, so the
// current list stays.
std::optional<std::vector<std::string>> carrierPortsOption(std::string_view text);

// "local_dns" as written, for the local-network router to check; nothing when the text does
// not read or the member is absent or null.
std::optional<json::Json> localDNSOption(std::string_view text);

// "protected_addresses": the IPv4 addresses of the service's backend that the app talks to,
// each as its host prefix (/32), in order and without repeats; entries that are no IPv4
// address literal are skipped. No block rule refuses a flow to them. Empty when the text
// does not read or the member is absent, null or no list.
std::vector<netstack::IpPrefix> protectedAddressesOption(std::string_view text);

}  // namespace korvel::core::startopts
