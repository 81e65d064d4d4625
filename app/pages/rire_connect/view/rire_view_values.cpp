#include "app/pages/rire_connect/view/rire_view_values.h"

#include <algorithm>

#include "lib/text/ascii_case.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app {

RireLayout rireLayoutFor(double width) {
  if (width >= kRireWideFrom) return RireLayout::wide;
  if (width < kRireCompactBelow) return RireLayout::compact;
  return RireLayout::narrow;
}

RireRoutesSummary rireFixedRoutes() {
  return RireRoutesSummary{.entryCities = {"mow", "led", "ovb"},
                           .exitCountries = {"DE", "NL", "FI", "US", "TR", "RU"},
                           .totalRoutes = 14};
}

std::optional<std::string> rireCityLabelKey(std::string_view code) {
  const std::string lower = text::asciiLower(code);
  if (lower == "mow" || lower == "msk" || lower == "moscow") return "rire_city_mow";
  if (lower == "led" || lower == "spb") return "rire_city_led";
  if (lower == "ovb" || lower == "nsk") return "rire_city_ovb";
  return std::nullopt;
}

RireDeviceKind rireDeviceKind(std::string_view os) {
  const std::string lower = text::asciiLower(os);
  auto has = [&lower](std::string_view part) { return lower.find(part) != std::string::npos; };
  if (has("ios") || has("iphone")) return RireDeviceKind::phone;
  if (has("ipad")) return RireDeviceKind::tablet;
  if (has("android")) return RireDeviceKind::smartphone;
  if (has("tv")) return RireDeviceKind::television;
  if (has("mac") || has("win") || has("linux")) return RireDeviceKind::laptop;
  return RireDeviceKind::other;
}

double rireQrSide(double availableWidth, bool compact) {
  const double base = compact ? 152 : 176;
  return std::clamp(std::min(base, availableWidth - 48), 112.0, 184.0);
}

std::string rireLastSeenText(const std::optional<time::MicroTime>& at, std::string_view language) {
  if (!at) return {};
  return toolkit::l10n::formatDateSkeleton(*at, language, "MMMd") + ", " +
         toolkit::l10n::formatDateSkeleton(*at, language, "Hm");
}

}  // namespace korvel::app
