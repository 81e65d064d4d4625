#pragma once

// Small badges and markers shared by the screens.
//
//   NoIpv6Badge::create({})                  // pill: no-network icon + "protocol_ipv6_unsupported_badge"
//   DraxoBadge::create({})                   // pill: lightning icon + "DRAXO"
//   ServicePlaceFlag::create({.countryCode = "de", .placeName = "Berlin", .size = 28})
//   KillSwitchBlockedBanner::create({})      // red shield + "kill_switch_blocked_indicator"
//   CardCloseButton::create({.onPressed = close, .side = 32})
//
// DraxoBadge: two badges of the app bear this name. This one, korvel::app::DraxoBadge, is
// the shared pill with a small lightning icon before the fixed word "DRAXO" (never
// translated); the battery saver sheet defines its own smaller tag with the word alone in
// its own namespace, beside the sheet.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NoIpv6BadgeProps {
  toolkit::ui::KeyRef key;
};

class NoIpv6Badge final : public toolkit::ui::PropsWidget<NoIpv6Badge, toolkit::ui::StatelessWidget, NoIpv6BadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct DraxoBadgeProps {
  toolkit::ui::KeyRef key;
};

class DraxoBadge final : public toolkit::ui::PropsWidget<DraxoBadge, toolkit::ui::StatelessWidget, DraxoBadgeProps> {
 public:
  static constexpr const char* kWord = "DRAXO";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ServicePlaceFlagProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> countryCode;
  std::string placeName;
  double size = 28;
  bool dimmed = false;
};

// With a two-letter country code (any case), the country's flag in a circle of that size,
// from the flag set in the app's assets; otherwise (no code, another length, a code that
// names no country) a disc showing the first character of the trimmed place name
// upper-cased ("?" when blank) at half the size. Until the flag has loaded, and where it
// cannot be, the circle stays a plain disc. Dimmed: the whole flag at 55 % opacity.
class ServicePlaceFlag final
    : public toolkit::ui::PropsWidget<ServicePlaceFlag, toolkit::ui::StatelessWidget, ServicePlaceFlagProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // Whether the code draws a flag (a two-letter code of a country).
  bool showsFlag() const;
  // The lower-case country code whose flag is drawn, when one is.
  std::optional<std::string> flagCode() const;
  // The letter the disc shows when no flag is drawn.
  std::string discLetter() const;
};

struct KillSwitchBlockedBannerProps {
  toolkit::ui::KeyRef key;
};

// Reported once as a shown notice when really visible: reason "kill_switch_blocked",
// severity "error", presentation "banner", screen "HomePage".
class KillSwitchBlockedBanner final
    : public toolkit::ui::PropsWidget<KillSwitchBlockedBanner, toolkit::ui::StatelessWidget,
                                      KillSwitchBlockedBannerProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct CardCloseButtonProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPressed;
  double side = 32;
};

// A square close button (18-unit icon) with the localised close tooltip ("close"); ring
// radius half the side.
class CardCloseButton final
    : public toolkit::ui::PropsWidget<CardCloseButton, toolkit::ui::StatelessWidget, CardCloseButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
