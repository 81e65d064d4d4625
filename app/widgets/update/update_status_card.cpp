/*
 * Turns one updater state into the home screen's card. The build method switches on the phase and
 * fills a CardLook with texts, badge, pill, close button and lower part, then passes it to
 * UpdateCardShell, which does the layout. Two cases return early instead: idle gives an empty box,
 * and a ready Linux package gives LinuxReadyCard. The card starts nothing by itself; its buttons
 * carry the callbacks from the props.
 */
#include "app/widgets/update/update_status_card.h"

#include <optional>
#include <utility>

#include "app/services/update/version_label.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/update/linux_ready_card.h"
#include "app/widgets/update/update_card_shell.h"
#include "app/widgets/update/update_pill.h"
#include "app/widgets/update/update_texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using detail::UpdateCardShell;
using Badge = detail::UpdateCardBadge;

// Taken from the shell so that the indent in readyRow follows the badge if its size or gap
// changes.
constexpr double kBadgeSize = UpdateCardShell::kBadgeSize;
constexpr double kBadgeGap = UpdateCardShell::kBadgeGap;

// The name must not be null; progressBar tests its optional key before calling this.
ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle cardStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// What one phase draws.
struct CardLook {
  // The keys here are plain pointers and are not copied, so they need text that outlives the
  // build; string literals do.
  const char* key = nullptr;
  Badge badge;
  std::string title;
  // Becomes the shell's subtitle, beside the badge. The shell's own body is filled from the field
  // named below.
  std::string body;
  // Null leaves the pill and its gap out of the head row.
  ui::WidgetPtr pill;
  // The close button: its key, tooltip and action; none without a key.
  const char* closeKey = nullptr;
  std::string closeTooltip;
  std::function<void()> onClose;
  // Drawn under the head row across the panel's inner width: the progress bar or the ready row.
  // Null leaves it out.
  ui::WidgetPtr below;
};

// Without a value the bar moves without showing an amount. The 12 units of top padding are needed
// because the shell puts no gap between its head row and the body.
ui::WidgetPtr progressBar(std::optional<double> value, ui::Color color, const char* key = nullptr) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::only({.top = 12}),
       .child = ui::LinearProgressIndicator::create({.key = key ? keyOf(key) : nullptr,
                                                     .value = value,
                                                     .color = color,
                                                     .backgroundColor = color.withOpacity(0.18),
                                                     .minHeight = 3})});
}

// The row under the ready card's title: the VPN warning when a tunnel is up, and the
// restart pill at its end.
ui::WidgetPtr readyRow(const toolkit::l10n::Localizations& texts, bool vpnWarning, ui::WidgetPtr pill) {
  // Something must take the free width in front of the pill: the expanded warning or, without one,
  // a spacer. Otherwise the pill would sit at the start of the row.
  ui::WidgetList row;
  if (vpnWarning) {
    // The text is flexible inside the expanded row, so a long translation wraps to a second line
    // and is then cut, and the pill keeps its room.
    row.push_back(ui::Expanded::create(
        {.child = ui::Row::create(
             {.key = keyOf("update-card-vpn-warning"),
              .children = {ui::Icon::create({.icon = AppIcons::shield, .size = 16, .color = SettingsColors::amber}),
                           ui::SizedBox::create({.width = 6}),
                           ui::Flexible::create({.child = ui::Text::create(
                                                     {.data = texts.tr("update_ready_vpn"),
                                                      .style = cardStyle(SettingsColors::amber, 12, ui::FontWeight::w600),
                                                      .maxLines = 2,
                                                      .overflow = ui::TextOverflow::ellipsis})})}})}));
    row.push_back(ui::SizedBox::create({.width = 8}));
  } else {
    row.push_back(ui::Spacer::create({}));
  }
  row.push_back(std::move(pill));
  // The start inset is 40 + 12 = 52, which lines the row up with the title beside the badge. It is
  // a directional inset, so it changes sides with the reading direction.
  return ui::Padding::create({.padding = ui::EdgeInsetsDirectional::only({.start = kBadgeSize + kBadgeGap, .top = 12}),
                              .child = ui::Row::create({.children = std::move(row)})});
}

}  // namespace

ui::WidgetPtr UpdateStatusCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const UpdateState& state = props.state;
  // Empty when the state has no offer, so the cases below can use it without testing the offer
  // again.
  const std::string offerLabel = state.offer ? state.offer->label(props.clientVersion) : std::string();
  const std::string dismissTooltip = texts.tr("update_available_dismiss");
  CardLook look;
  // Fills the three close fields together, since the shell shows the button by its key alone. Used
  // by the up-to-date, available, ready and failed cards; checking and installing have no close
  // button.
  auto dismissable = [&] {
    look.closeKey = "update-card-dismiss";
    look.closeTooltip = dismissTooltip;
    look.onClose = props.onDismiss;
  };
  switch (state.phase) {
    case UpdatePhase::idle: return ui::SizedBox::create({});
    case UpdatePhase::checking:
      look.key = "update-card-checking";
      // No progress is set, so the spinner just turns.
      look.badge = {.spinner = true, .color = SettingsColors::blue};
      look.title = texts.tr("update_settings_checking");
      break;
    case UpdatePhase::upToDate:
      look.key = "update-card-up-to-date";
      look.badge = {.icon = AppIcons::checkCircle, .color = SettingsColors::green};
      look.title = texts.tr("update_up_to_date");
      // Trimmed before and after versionLabel, the same way as the label in the settings entry.
      look.body = texts.tr("update_up_to_date_detail",
                           {{"version", std::string(text::trim(versionLabel(text::trim(props.clientVersion))))}});
      dismissable();
      break;
    case UpdatePhase::available:
      look.key = "update-card-available";
      look.badge = {.icon = AppIcons::arrowDownward, .color = SettingsColors::blue};
      look.title = texts.tr("update_available_title", {{"version", offerLabel}});
      look.body = texts.tr("update_available_inapp_subtitle");
      // The action is copied from the props, so the pill keeps a callback of its own after build
      // returns.
      look.pill = UpdatePill::create(
          {.key = keyOf("update-card-update"), .text = texts.tr("update_action_update"), .onTap = props.onUpdate});
      dismissable();
      break;
    // The braces give progress a scope of its own; without them the later case labels would jump
    // past its initialisation, which C++ does not allow.
    case UpdatePhase::downloading: {
      // Read once and used for the badge's ring, the choice of text and the bar, so the three
      // agree. While it has no value, the ring and the bar run without an amount and the text says
      // that the download is starting.
      const std::optional<double> progress = state.progress();
      look.key = "update-card-downloading";
      look.badge = {.icon = AppIcons::arrowDownward, .spinner = true, .progress = progress, .color = SettingsColors::blue};
      look.title = texts.tr("update_downloading_title", {{"version", offerLabel}});
      look.body = progress ? texts.tr("update_downloading_progress",
                                      {{"percent", std::to_string(updatePercent(state))},
                                       {"done", updateMegabytes(texts, state.received)},
                                       {"total", updateMegabytes(texts, state.total)}})
                           : texts.tr("update_downloading_starting");
      // The same cross means something else here: it calls onCancel, and has its own key and
      // tooltip, where the other cards dismiss.
      look.closeKey = "update-card-cancel";
      look.closeTooltip = texts.tr("update_cancel");
      look.onClose = props.onCancel;
      look.below = progressBar(progress, SettingsColors::blue, "update-card-progress");
      break;
    }
    case UpdatePhase::ready: {
      // The package methods of other systems have a card of their own.
      if (state.method == UpdateInstallMethod::linuxPackage || state.method == UpdateInstallMethod::linuxRepoCommand) {
        // Returns past the shell call at the end, so nothing in look is used. This card has its
        // own open and copy actions but shares onDismiss with the others.
        return detail::LinuxReadyCard::create({.state = state,
                                               .versionLabel = offerLabel,
                                               .command = props.linuxCommand,
                                               .onCommandCopied = props.onCommandCopied,
                                               .onOpen = props.onOpenPackage,
                                               .onDismiss = props.onDismiss});
      }
      // A disk image is opened and not restarted into, so this flag changes the body text, the
      // pill's label and icon, and the VPN warning. The tap is onRestart in both cases.
      const bool diskImage = state.method == UpdateInstallMethod::macOpenDmg;
      look.key = "update-card-ready";
      look.badge = {.icon = AppIcons::restart, .color = SettingsColors::green};
      look.title = texts.tr("update_ready_title", {{"version", offerLabel}});
      look.body = texts.tr(diskImage ? "update_mac_drag" : "update_ready_subtitle");
      dismissable();
      // The icon is wrapped in std::optional by hand because nullopt and a bare IconData have no
      // common type for the conditional operator.
      ui::WidgetPtr restart = UpdatePill::create(
          {.key = keyOf("update-card-restart"),
           .icon = diskImage ? std::nullopt : std::optional<ui::IconData>(AppIcons::restart),
           .text = texts.tr(diskImage ? "update_mac_open_dmg" : "update_restart"),
           .onTap = props.onRestart});
      // With a tunnel up, a disk image still gets no warning: true && !true is false, so readyRow
      // puts in the spacer.
      look.below = readyRow(texts, state.vpnConnected && !diskImage, std::move(restart));
      break;
    }
    case UpdatePhase::installing:
      look.key = "update-card-installing";
      look.badge = {.spinner = true, .color = SettingsColors::green};
      look.title = texts.tr("update_installing");
      // Without a tunnel the body stays empty, and the shell then drops the subtitle and its gap.
      if (state.vpnConnected) look.body = texts.tr("update_ready_vpn");
      // The bar has no value to show during an install, so it runs without an amount, in the green
      // of the badge.
      look.below = progressBar(std::nullopt, SettingsColors::green);
      break;
    case UpdatePhase::failed:
      look.key = "update-card-failed";
      look.badge = {.icon = AppIcons::errorOutline, .color = SettingsColors::amber};
      // The title helper looks at the whole state and the text helper at the failure alone; each
      // gives a key for translation.
      look.title = texts.tr(updateFailureTitle(state));
      look.body = texts.tr(updateFailureText(state.failure));
      look.pill = UpdatePill::create({.key = keyOf("update-card-retry"),
                                      .icon = ui::Icons::refresh,
                                      .text = texts.tr("update_retry"),
                                      .onTap = props.onRetry});
      dismissable();
      break;
  }

  // Each case that gets this far has set look.key, so the shell's subtree is keyed by the variant.
  // Fields that a phase left untouched arrive null or empty, and the shell leaves those parts out.
  return UpdateCardShell::create({.variantKey = look.key,
                                  .badge = look.badge,
                                  .title = look.title,
                                  .subtitle = look.body,
                                  .pill = look.pill,
                                  .dismissKey = look.closeKey,
                                  .dismissTooltip = look.closeTooltip,
                                  .onDismiss = look.onClose,
                                  .body = look.below});
}

}  // namespace korvel::app
