#pragma once

// The building blocks of the sharing page's cards and of the share speed-limit page, in the
// app's dark look:
//
//   sharingAvatar("a***@x.test")                       // 38 px accent circle with "A"
//   statusPill(tr("sharing_status_active"), sharing_colors::green)
//   smallButton({.danger = true, .key = "sharing-revoke-7", .label = ..., .onPressed = revoke})
//   wideButton(AppIcons::groupAdd, "sharing-share-subscription", label, open)
//   emptyBlock(AppIcons::people, tr("sharing_empty_outgoing"), "sharing-empty-outgoing")
//   noteBox(message, sharing_colors::green, "sharing-message")
//   sectionTitle(tr("sharing_people_title"))           // bold 15 pt
//   hintText(tr("speed_limit_guest_hint"))             // small muted text

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

namespace sharing_colors {
inline constexpr toolkit::ui::Color green{0xFF34C77B};
inline constexpr toolkit::ui::Color red{0xFFFF5A5F};
inline constexpr toolkit::ui::Color amber{0xFFFFB020};
inline constexpr toolkit::ui::Color mutedBlue{0xFF8FA8E0};
inline constexpr toolkit::ui::Color purple{0xFFB08CFF};
inline constexpr toolkit::ui::Color card{0xFF131D33};
}  // namespace sharing_colors

toolkit::ui::KeyRef sharingKey(std::string name);

// The circle shows AcceptSharePage::avatarLetter of the text (the first Latin letter, digit
// or Cyrillic letter from А to я, in capitals; "?" without one).
toolkit::ui::WidgetPtr sharingAvatar(const std::string& text);

toolkit::ui::WidgetPtr statusPill(std::string text, toolkit::ui::Color color);

struct SmallButtonProps {
  bool danger = false;
  std::string key;
  std::string label;
  // Empty: disabled.
  std::function<void()> onPressed;
};
toolkit::ui::WidgetPtr smallButton(SmallButtonProps button);

toolkit::ui::WidgetPtr wideButton(toolkit::ui::IconData icon, std::string key, std::string label, std::function<void()> onPressed);

toolkit::ui::WidgetPtr emptyBlock(toolkit::ui::IconData icon, std::string text, std::string key);

toolkit::ui::WidgetPtr noteBox(std::string text, toolkit::ui::Color color, std::string key, double fontSize = 14);

toolkit::ui::WidgetPtr sectionTitle(std::string text);

toolkit::ui::WidgetPtr hintText(std::string text, std::string key = {});

// A rounded card around a column of rows, keyed.
toolkit::ui::WidgetPtr sharingCard(std::string key, toolkit::ui::WidgetList children);

toolkit::ui::WidgetPtr smallSpinner(std::string key = {});

toolkit::ui::WidgetPtr vgap(double height);

}  // namespace korvel::app
