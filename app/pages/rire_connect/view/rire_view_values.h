#pragma once

// The values the outside-client link page's cards are drawn from: the width classes, the
// fixed route set, the entry-city labels, the device icon by OS, the QR code's side and the
// last-seen text.
//
//   rireLayoutFor(860) == RireLayout::wide;  rireLayoutFor(384) == RireLayout::compact;
//   rireCityLabelKey("MSK") == "rire_city_mow";  rireCityLabelKey("kzn") == none (shown "KZN")
//   rireDeviceKind("iPadOS 17") == RireDeviceKind::tablet;
//   rireQrSide(200, true) == 152;  rireQrSide(140, false) == 112;

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/client_link/rire_routes_summary.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// wide from 860 logical pixels; compact below 385; narrow between.
enum class RireLayout { compact, narrow, wide };
inline constexpr double kRireWideFrom = 860;
inline constexpr double kRireCompactBelow = 385;
RireLayout rireLayoutFor(double width);

// The route set shown where a link has no summary: three entry cities, six exit countries,
// 14 routes (not every pairing is offered).
RireRoutesSummary rireFixedRoutes();

// The translation key of an entry city's label ("mow", "msk", "moscow" → "rire_city_mow";
// "led", "spb" → "rire_city_led"; "ovb", "nsk" → "rire_city_ovb", in any case); none for
// any other code, which is shown upper-cased.
std::optional<std::string> rireCityLabelKey(std::string_view code);

enum class RireDeviceKind { phone, tablet, smartphone, television, laptop, other };
// By the lower-cased OS text, the first that holds: "ios" or "iphone" a phone; "ipad" a
// tablet; "android" a smartphone; "tv" a television; "mac", "win" or "linux" a laptop.
RireDeviceKind rireDeviceKind(std::string_view os);

// The QR code's side for the panel's available width: the smaller of 152 (compact) or 176
// and the width less 48, clamped to 112..184.
double rireQrSide(double availableWidth, bool compact);

// "MMMd" and "Hm" of the moment in local time in the language, joined by ", "; empty for none.
std::string rireLastSeenText(const std::optional<time::MicroTime>& at, std::string_view language);

}  // namespace korvel::app
