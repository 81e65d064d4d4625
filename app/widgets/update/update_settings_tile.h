#pragma once

// UpdateSettingsTile: the update entry of the settings page's help group (key
// "settings-check-updates"). It listens to the updater's state and redraws on every change:
// one line that says where the update stands (the subtitle) and the one action that fits
// (check, update, restart, retry), on the entry and, where the phase has one, on a pill at
// its end. It changes no state itself: every action is the updater's.
//
//   UpdateSettingsTile::create({.leadingBadge = SettingsIconBadge::create(
//       {.icon = AppIcons::systemUpdate, .color = SettingsColors::blue, .boxSize = 34, .iconSize = 18})})

#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct UpdateSettingsTileProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr leadingBadge;
};

class UpdateSettingsTile final
    : public toolkit::ui::PropsWidget<UpdateSettingsTile, toolkit::ui::StatefulWidget, UpdateSettingsTileProps> {
 public:
  static constexpr const char* kKey = "settings-check-updates";
  static constexpr const char* kUpdateKey = "settings-update-now";
  static constexpr const char* kRestartKey = "settings-update-restart";
  static constexpr const char* kRetryKey = "settings-update-retry";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The entry's update action: records "update_prompt_accepted" for an offer, then downloads
  // inside the app when the offer allows it, else opens the offer's link outside the app.
  static void update(const UpdateState& state, const std::string& clientVersion);
};

// The entry's subtitle for a state and the client version, translated.
std::string updateSettingsSubtitle(const toolkit::l10n::Localizations& texts, const UpdateState& state,
                                   const std::string& clientVersion);
// The up-to-date badge's text: the client version's part before its first "+", trimmed,
// " · " and "settings_badge_up_to_date"; that text alone when the part is empty.
std::string updateUpToDateBadgeText(const toolkit::l10n::Localizations& texts, const std::string& clientVersion);

}  // namespace korvel::app
