#pragma once

// VpnRouteLabels: what a service row and the selected service's header show about one route,
// computed once per drawing in the view's language: the exit place, the paid-until text, the
// tags (expiry, payment trouble, trial, split tunnelling), the tier badge, the exit address and
// the service's own label; with the row's search text and its short meta line.
//
//   VpnRouteLabels labels(route, texts, now);
//   labels.haystack();                        // "germany berlin work"
//   labels.meta({.ip = false});               // {until, label}

#include <optional>
#include <string>
#include <vector>

#include "app/models/service_location_label.h"
#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

struct VpnTag {
  // "expiring", "expired", "payment", "trial", "split" (and "corporate-bundle" on bundle lines).
  std::string code;
  std::string text;
  toolkit::ui::Color color;

  friend bool operator==(const VpnTag&, const VpnTag&) = default;
};

struct VpnMetaOptions {
  bool ip = true;
  bool withLabel = true;
};

class VpnRouteLabels {
 public:
  static constexpr toolkit::ui::Color kExpiringColor{0xFFF6C177};
  static constexpr toolkit::ui::Color kExpiredColor{0xFFFF8A80};
  static constexpr toolkit::ui::Color kPaymentColor{0xFFFF8A80};
  static constexpr toolkit::ui::Color kTrialColor{0xFF90CDF4};
  static constexpr toolkit::ui::Color kSplitColor{0xFF5BD1A0};

  // `now` is the current wall-clock time; the texts give the language and the date locale.
  VpnRouteLabels(VpnRoute route, const toolkit::l10n::Localizations& texts, time::MicroTime now);

  const VpnRoute& route() const { return _route; }
  const VpnPlace& exit() const { return _exit; }
  const std::optional<std::string>& until() const { return _until; }
  const std::vector<VpnTag>& tags() const { return _tags; }
  bool hasTag(std::string_view code) const;
  const std::optional<ServiceTierMark>& tierBadge() const { return _tierBadge; }
  const std::optional<std::string>& exitIp() const { return _exitIp; }
  const std::optional<std::string>& label() const { return _label; }

  // The exit's name, city and badge (those present) joined by single blanks, lower case.
  std::string haystack() const;
  // "vpn_sheet_ip" with the address; none without one.
  std::optional<std::string> ipText() const;
  // ipText (with `ip`), until, label (with `withLabel`), leaving out the blank ones.
  std::vector<std::string> meta(VpnMetaOptions options = {}) const;

 private:
  VpnRoute _route;
  VpnPlace _exit;
  std::optional<std::string> _until;
  std::vector<VpnTag> _tags;
  std::optional<ServiceTierMark> _tierBadge;
  std::optional<std::string> _exitIp;
  std::optional<std::string> _label;
  std::string _ipText;
};

}  // namespace korvel::app
