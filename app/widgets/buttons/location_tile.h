#pragma once

// LocationTile: a full-width pressable row (at least 55 high) showing one chosen location: a
// check mark, the country's flag (or a server or letter badge when there is no country),
// the place's name, an optional split-tunnelling chip, a one-line details line, and
// optionally a small action image at the end. It shows what it is given and reports presses.
//
//   LocationTile::create({.title = "Germany", .city = "Frankfurt", .countryCode = "de",
//                         .statusText = "20 min", .onPressed = open,
//                         .trailingIcon = "assets/images/buttons/share.png", .onTrailingPressed = share})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct LocationTileProps {
  toolkit::ui::KeyRef key;
  // The main line, as a rule the country name.
  std::string title;
  // The first part of the details line.
  std::optional<std::string> city;
  // The second part of the details line (the entry city of a paired route).
  std::optional<std::string> entryLine;
  // A two-letter country code for the flag.
  std::optional<std::string> countryCode;
  bool splitTunneling = false;
  // The trailing part of the details line (a remaining time).
  std::optional<std::string> statusText;
  std::function<void()> onPressed;
  std::function<void()> onTrailingPressed;
  // The asset path of the end image; without it there is no end button.
  std::optional<std::string> trailingIcon;
};

enum class LocationTileBadge { flag, server, letter };

// The details line: the place part and the status text, trimmed. keepStatusWhole: the place
// part alone gives way (ellipsis) and the status follows it unshortened.
struct LocationTileDetails {
  std::string place;
  std::string status;
  bool keepStatusWhole = false;

  // The line as one text: place, "  ·  " when both are there, status.
  std::string text() const;

  friend bool operator==(const LocationTileDetails&, const LocationTileDetails&) = default;
};

class LocationTile final : public toolkit::ui::PropsWidget<LocationTile, toolkit::ui::StatelessWidget, LocationTileProps> {
 public:
  static constexpr double kMinHeight = 55;
  static constexpr double kBadgeSide = 22;
  static constexpr const char* kCheckmarkAsset = "assets/images/buttons/checkmark_fill.png";
  static constexpr const char* kDetailsSeparator = "  \u00b7  ";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // A flag for a code of exactly two characters; else a server badge for a title that
  // begins with a digit (an address); else the title's first letter.
  LocationTileBadge badge() const;
  // The letter badge's character: the trimmed title's first, upper-cased; "?" when empty.
  std::string badgeLetter() const;
  // None when there is neither a place part nor a status text.
  std::optional<LocationTileDetails> details() const;
};

}  // namespace korvel::app
