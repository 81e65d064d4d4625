#pragma once

// The settings page's own kit: section headers, icon and pill badges, two-column bento tiles,
// group cards of entries, switch entries and the account card's action pills. None of them
// holds state or calls a service: each draws what it is given and hands taps to its
// callbacks.
//
//   SettingsSectionHeader::create({.title = tr("settings_section_app")})
//   SettingsGroupCard::create({.children = {
//       TextByIconTile::create({.title = ..., .leadingBadge = SettingsIconBadge::create(
//           {.icon = AppIcons::shield, .color = SettingsColors::blue})}),
//       SettingsSwitchTile::create({.icon = ..., .title = ..., .switchKey = key("settings-cli-switch"),
//                                   .value = enabled, .onChanged = [](bool on) { store(on); }})}})
//   SettingsBentoTile::create({.icon = ..., .color = ..., .pillText = "ON", .pillHighlighted = true,
//                              .title = ..., .subtitle = ..., .onTap = open})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The title in upper case on one line (ellipsised), small, bold, muted and letter-spaced,
// at the start of the line.
struct SettingsSectionHeaderProps {
  toolkit::ui::KeyRef key;
  std::string title;
};

class SettingsSectionHeader final
    : public toolkit::ui::PropsWidget<SettingsSectionHeader, toolkit::ui::StatelessWidget, SettingsSectionHeaderProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The icon in its colour, centred in a small square box with a dark fill and a thin border.
// Entries use the default box; the bento tiles a slightly smaller one (kTileBox).
struct SettingsIconBadgeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  toolkit::ui::Color color;
  double boxSize = 36;
  double iconSize = 20;
};

class SettingsIconBadge final
    : public toolkit::ui::PropsWidget<SettingsIconBadge, toolkit::ui::StatelessWidget, SettingsIconBadgeProps> {
 public:
  static constexpr double kEntryBox = 36;
  static constexpr double kEntryIcon = 20;
  static constexpr double kTileBox = 32;
  static constexpr double kTileIcon = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A small pill with one line of text (ellipsised): green when highlighted (on, active),
// blue otherwise.
struct SettingsPillBadgeProps {
  toolkit::ui::KeyRef key;
  std::string text;
  bool highlighted = false;
};

class SettingsPillBadge final
    : public toolkit::ui::PropsWidget<SettingsPillBadge, toolkit::ui::StatelessWidget, SettingsPillBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A SettingsPillBadge followed by a chevron: the trailing element of entries that show a value.
struct SettingsTrailingPillWithChevronProps {
  toolkit::ui::KeyRef key;
  std::string text;
  bool highlighted = false;
};

class SettingsTrailingPillWithChevron final
    : public toolkit::ui::PropsWidget<SettingsTrailingPillWithChevron, toolkit::ui::StatelessWidget,
                                      SettingsTrailingPillWithChevronProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A card: the icon badge at the start of its top row and the pill at its end; below them the
// title (bold, up to three lines) and the subtitle (small, muted, up to five lines). A tap
// anywhere on the card calls onTap.
struct SettingsBentoTileProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  toolkit::ui::Color color;
  std::string pillText;
  bool pillHighlighted = false;
  std::string title;
  std::string subtitle;
  std::function<void()> onTap;
};

class SettingsBentoTile final
    : public toolkit::ui::PropsWidget<SettingsBentoTile, toolkit::ui::StatelessWidget, SettingsBentoTileProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The entries stacked in one bordered card. Plain spacers (a Spacer, or a SizedBox without a
// child) are dropped first; between each two remaining entries lies one thin divider that
// starts after the entries' badges (kDividerIndent); none above the first.
struct SettingsGroupCardProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetList children;
};

class SettingsGroupCard final
    : public toolkit::ui::PropsWidget<SettingsGroupCard, toolkit::ui::StatelessWidget, SettingsGroupCardProps> {
 public:
  // The entry's side padding, the badge box and the gap before the title.
  static constexpr double kDividerIndent = 16 + SettingsIconBadge::kEntryBox + 12;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // The children that are not plain spacers, in order.
  static toolkit::ui::WidgetList entriesOf(const toolkit::ui::WidgetList& children);
};

// A section of a settings page in its own bordered card with curved corners: the children
// stacked, each as wide as the card (the IP family and location split sections).
struct SettingsSectionCardProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetList children;
};

class SettingsSectionCard final
    : public toolkit::ui::PropsWidget<SettingsSectionCard, toolkit::ui::StatelessWidget, SettingsSectionCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A shared icon-title entry (TextByIconTile) with a blue icon badge, the title, the subtitle
// and a trailing switch that bears switchKey (no value shows off; green when on). Changing
// the switch calls onChanged with the new value; a tap elsewhere on the entry calls it with
// the opposite of the current value (no value counts as off).
struct SettingsSwitchTileProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  std::string subtitle;
  toolkit::ui::KeyRef switchKey;
  std::optional<bool> value;
  std::function<void(bool)> onChanged;
};

class SettingsSwitchTile final
    : public toolkit::ui::PropsWidget<SettingsSwitchTile, toolkit::ui::StatelessWidget, SettingsSwitchTileProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// A compact button: the icon and a one-line label centred in a bordered box with curved
// corners; bears its key when one is given and calls onTap on a tap.
struct ProfileActionPillProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string label;
  std::function<void()> onTap;
};

class ProfileActionPill final
    : public toolkit::ui::PropsWidget<ProfileActionPill, toolkit::ui::StatelessWidget, ProfileActionPillProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
