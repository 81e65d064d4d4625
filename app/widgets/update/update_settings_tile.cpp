/*
 * Draws the settings entry for updates and hands its taps to the updater. The state object
 * subscribes to AppUpdateFlow once, and a notification does no more than ask for a rebuild; build
 * then reads the current state and picks the tap action and the trailing widget by phase. The text
 * functions below turn the same state and client version into the subtitle and the badge. Control
 * runs in a circle: a tap calls the updater, its state changes, and the entry is drawn again.
 */
#include "app/widgets/update/update_settings_tile.h"

#include <utility>
#include <vector>

#include "app/services/api/client_identity.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/update/app_updater.h"
#include "app/services/update/version_label.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/update/update_available_card.h"
#include "app/widgets/update/update_texts.h"
#include "app/widgets/update/update_pill.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The client version as the entry reads it ("1.2.3 (45)"), trimmed.
std::string trimmedLabel(const std::string& clientVersion) {
  // The inner trim prepares the input and the outer one cleans the result, so a blank label
  // becomes an empty string, which updateSettingsSubtitle tests for. The copy into std::string is
  // made in the same expression, while any temporary under a trimmed view still exists.
  return std::string(text::trim(versionLabel(text::trim(clientVersion))));
}

// Without a value it turns, as for checking and installing; downloading passes its progress.
ui::WidgetPtr spinner(std::optional<double> value = std::nullopt) {
  return ui::SizedBox::create(
      {.width = 20,
       .height = 20,
       .child = ui::CircularProgressIndicator::create(
           {.value = value, .color = SettingsColors::blue, .strokeWidth = 2, .size = 20})});
}

void checkManually() { AppUpdater::check(UpdateTrigger::manual); }
void restartToUpdate() { AppUpdateFlow::instance().restartToUpdate(); }
void retry() { AppUpdateFlow::instance().retry(); }

class UpdateSettingsTileState final : public ui::State<UpdateSettingsTile> {
 public:
  // The listener holds a weak pointer because a strong one would let the subscription keep this
  // state object alive.
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = AppUpdateFlow::instance().state().addScopedListener([weak] {
      auto self = std::static_pointer_cast<UpdateSettingsTileState>(weak.lock());
      // A notification can come after the state is gone or unmounted, so both are checked first.
      // The setState body is empty because build reads the updater's value itself.
      if (self && self->mounted()) self->setState([] {});
    });
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // A copy, since the update action below captures it and runs after build has returned. A tap
    // thus acts on the state that was drawn, even if the updater has moved on.
    const UpdateState state = AppUpdateFlow::instance().state().value();
    const std::string version = ClientIdentity::version();
    std::function<void()> tap;
    ui::WidgetPtr trailing;
    // Gives one action to both the pill and the whole entry. The pill must get its copy before run
    // is moved into tap, or it would be left with a moved-from function.
    auto pill = [&](const char* key, const char* text, std::function<void()> run) {
      trailing = UpdatePill::create({.key = keyOf(key), .text = texts.tr(text), .onTap = run});
      tap = std::move(run);
    };
    // Checking, installing and downloading set no tap, so the entry gets an empty onPressed while
    // the updater is busy.
    switch (state.phase) {
      case UpdatePhase::idle:
      case UpdatePhase::upToDate:
        trailing = SettingsTrailingPillWithChevron::create(
            {.key = keyOf("settings-update-badge"), .text = updateUpToDateBadgeText(texts, version), .highlighted = true});
        tap = checkManually;
        break;
      case UpdatePhase::checking:
      case UpdatePhase::installing: trailing = spinner(); break;
      case UpdatePhase::available:
        pill(UpdateSettingsTile::kUpdateKey, "update_action_update",
             [state, version] { UpdateSettingsTile::update(state, version); });
        break;
      case UpdatePhase::downloading: trailing = spinner(state.progress()); break;
      case UpdatePhase::ready: pill(UpdateSettingsTile::kRestartKey, "update_restart", restartToUpdate); break;
      case UpdatePhase::failed: pill(UpdateSettingsTile::kRetryKey, "update_retry", retry); break;
    }
    return TextByIconTile::create({.key = keyOf(UpdateSettingsTile::kKey),
                                   .title = texts.tr("update_check_title"),
                                   .subtitle = updateSettingsSubtitle(texts, state, version),
                                   .onPressed = std::move(tap),
                                   .leadingBadge = widget().props.leadingBadge,
                                   .trailing = std::move(trailing)});
  }

 private:
  // Kept as a member so that the scoped subscription lasts as long as this state object.
  toolkit::async::ListenerHandle _listener;
};

}  // namespace

std::shared_ptr<ui::StateBase> UpdateSettingsTile::createState() const {
  return std::make_shared<UpdateSettingsTileState>();
}

// The event goes out before the action starts. It has the fields of updatePromptEvent plus a
// surface, for which that helper has no parameter.
void UpdateSettingsTile::update(const UpdateState& state, const std::string&) {
  if (state.offer) {
    AppActionEvents::send("update_prompt_accepted",
                          json::Json{{"version", state.offer->version},
                                     {"target", std::string(updateOfferTargetName(state.offer->target))},
                                     {"surface", "settings"}},
                          true);
  }
  // An in-app install wins even when an offer is present. With neither, the call does nothing.
  if (state.installableInApp) {
    AppUpdateFlow::instance().download();
  } else if (state.offer) {
    UpdateAvailableCard::launchOffer(*state.offer).ignore();
  }
}

std::string updateSettingsSubtitle(const toolkit::l10n::Localizations& texts, const UpdateState& state,
                                   const std::string& clientVersion) {
  const std::string label = trimmedLabel(clientVersion);
  // Stays empty without an offer, which must not be dereferenced then.
  const std::string offerLabel = state.offer ? state.offer->label(clientVersion) : std::string();
  switch (state.phase) {
    case UpdatePhase::idle:
      return label.empty() ? texts.tr("update_settings_subtitle_empty")
                           : texts.tr("update_settings_version", {{"version", label}});
    case UpdatePhase::checking: return texts.tr("update_settings_checking");
    case UpdatePhase::upToDate: return texts.tr("update_up_to_date") + " \u00B7 " + label;
    case UpdatePhase::available: return texts.tr("update_available_title", {{"version", offerLabel}});
    case UpdatePhase::downloading:
      return texts.tr("update_settings_downloading", {{"percent", std::to_string(updatePercent(state))}});
    case UpdatePhase::ready: {
      std::string line = texts.tr("update_settings_ready");
      // The VPN note is added to the ready text, not put in its place, so the line still says that
      // the update is ready.
      if (state.vpnConnected) line += " \u00B7 " + texts.tr("update_ready_vpn");
      return line;
    }
    case UpdatePhase::installing: return texts.tr("update_installing");
    case UpdatePhase::failed:
      // The title is chosen from the whole state, the explanation from the failure alone; both
      // helpers give keys that are translated here.
      return texts.tr(updateFailureTitle(state)) + " \u00B7 " + texts.tr(updateFailureText(state.failure));
  }
  // Reached only by a phase value outside the cases above.
  return {};
}

std::string updateUpToDateBadgeText(const toolkit::l10n::Localizations& texts, const std::string& clientVersion) {
  // For "1.2.3+45" the plus is at index 5, so the part is "1.2.3". Without a plus, find gives npos
  // and substr keeps the whole text; "+45" leaves nothing, and the translated text then stands
  // alone. The view points into clientVersion, so it is copied before it is returned.
  const std::string_view marketing = text::trim(std::string_view(clientVersion).substr(0, clientVersion.find('+')));
  const std::string upToDate = texts.tr("settings_badge_up_to_date");
  return marketing.empty() ? upToDate : std::string(marketing) + " \u00B7 " + upToDate;
}

}  // namespace korvel::app
