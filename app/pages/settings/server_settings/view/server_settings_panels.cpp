// The server settings page's live panels and entries: the running operation, the split exit,
// the share load, the company notices, the guest banner, the share and protocol files tiles,
// the error lines and the redeploy status.

#include <limits>
#include <utility>

#include "app/services/business/business_state.h"
#include "app/features/business/corporate_policy_notice.h"
#include "app/pages/protocol_configs/protocol_configs_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/shared_upgrade_sheet.h"
#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/operations/change_location.h"
#include "app/pages/settings/server_settings/restart/restart_flow.h"
#include "app/pages/settings/server_settings/view/server_settings_keys.h"
#include "app/pages/settings/server_settings/view/server_settings_sections.h"
#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/share/share_vpn_page.h"
#include "app/services/active_services/get_service_configuration.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/home/operations/operation_widgets.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_card.h"
#include "app/widgets/speed_limit/received_speed_limit_note.h"
#include "app/widgets/split_exit/split_exit_status_panel.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace keys = server_settings_keys;

namespace {

// Builds the page's conditional sections, each from the page's state at the moment of the call. A
// section that does not apply comes back as a null widget, or as an empty list for the error
// lines, so its conditions stand at its top. What the user presses goes through onShownPage, which
// finds the page again through a weak reference and does nothing once it has gone. Other pages are
// then opened through pushPage, which relies on its callers having made sure that the page is
// still mounted.
ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }

// A handler that runs `action` on the page while it is still shown.
std::function<void()> onShownPage(ServerSettingsState& page, std::function<void(ServerSettingsState&)> action) {
  // Handlers are kept by widgets and may fire after the page has closed, so they hold it weakly.
  // For the same reason an action takes the page as its argument and should not capture it.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action = std::move(action)] {
    // The shared pointer lives until the action returns, so the state cannot be destroyed halfway,
    // even if the action closes the page.
    if (std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak)) action(*shown);
  };
}

void pushPage(ServerSettingsState& page, std::string routeName, ui::WidgetPtr widget) {
  // Nothing here waits for the opened page to close, so the future is dropped explicitly.
  MyNavigator::pushToRight(page.context(), std::move(routeName), std::move(widget)).ignore();
}

ui::WidgetPtr tinted(ui::KeyRef key, ui::Color tint, ui::WidgetPtr child) {
  // Fill and border come from one colour, at 10% and 35% opacity, so a caller picks a single tint.
  return ui::Container::create({.key = std::move(key),
                                .padding = ui::EdgeInsets::all(14),
                                .decoration = ui::BoxDecoration{.color = tint.withOpacity(0.10),
                                                                .border = ui::Border::all({.color = tint.withOpacity(0.35)}),
                                                                .borderRadius = ui::BorderRadius::circular(12)},
                                .child = std::move(child)});
}

}  // namespace

void openNewOrder(ServerSettingsState& page, const char* routeName) {
  // Callable from outside this file with any page, so it checks for itself before the context is
  // used.
  if (!page.mounted()) return;
  // The order page gets empty props, so it is not tied to the service shown here; only the route
  // name tells the callers apart.
  pushPage(page, routeName, ChangeLocationPage::create({}));
}

ui::WidgetPtr operationPanelSection(ServerSettingsState& page) {
  if (!page.showOperationPanel()) return nullptr;
  // The key sits on a wrapper around the card, which itself is given only the service.
  return ui::KeyedSubtree::create({.key = keyed(keys::kOperationPanel),
                                   .child = OperationCard::create({.service = page.servicePtr()})});
}

ui::WidgetPtr splitExitPanelSection(ServerSettingsState& page) {
  const ActiveService& service = page.service();
  // The panel gives way while the service has an operation. The first test also guards the
  // dereference on the next line.
  if (!service.splitExit() || service.operation() || !page.isManageable()) return nullptr;
  const SplitExitStatus& status = *service.splitExit();
  ActiveServicePtr via;
  // Looks only at the list already in the cache and starts no request. When there is no list, or
  // the exit is not in it, via stays null and the place name is worked out without it.
  if (std::shared_ptr<const ActiveServiceList> cached = ActiveServicesCacheService::instance().lastKnownForCurrentAccount()) {
    for (const ActiveServicePtr& listed : *cached) {
      // The list may hold null entries, so the pointer is tested before its id is read.
      if (listed && listed->id() == status.via()) {
        via = listed;
        break;
      }
    }
  }
  std::vector<SplitExitStep> steps;
  // Each step has its own condition, so the list can hold from none to three. A shared service
  // that can change its address but not its location gets one step, the address.
  if (!page.isShared()) {
    // Two separate states are used: restartRunning picks the label, while restartBusy leaves the
    // handler empty. The button can therefore lose its action and still carry its usual label.
    steps.push_back(
        {.title = page.text("split_exit_step_restart_title"),
         .text = page.text("split_exit_step_restart_text"),
         .buttonLabel = page.text(page.restartRunning() ? "restart_vpn_button_running" : "split_exit_step_restart_button"),
         .onPressed = page.restartBusy() ? std::function<void()>()
                                      : onShownPage(page, [](ServerSettingsState& p) { confirmAndRestart(p).ignore(); }),
         .elementKey = keys::kSplitExitRestart});
  }
  // canChangeIp decides whether the step is listed at all, and changeIpAllowed whether it has an
  // action right now.
  if (page.canChangeIp()) {
    steps.push_back({.title = page.text("split_exit_step_ip_title"),
                     .text = page.text("split_exit_step_ip_text"),
                     .buttonLabel = page.text("split_exit_step_ip_button"),
                     .onPressed = page.changeIpAllowed()
                                   ? onShownPage(page, [](ServerSettingsState& p) { confirmAndChangeIp(p).ignore(); })
                                   : std::function<void()>(),
                     .elementKey = keys::kSplitExitChangeIp});
  }
  // Unlike the two steps above, this one has its action whenever it is listed.
  if (page.canChangeLocation()) {
    steps.push_back({.title = page.text("split_exit_step_location_title"),
                     .text = page.text("split_exit_step_location_text"),
                     .buttonLabel = page.text("split_exit_step_location_button"),
                     .onPressed = onShownPage(page, [](ServerSettingsState& p) { openChangeLocation(p).ignore(); }),
                     .elementKey = keys::kSplitExitChangeLocation});
  }
  // The raw pointer is good for this call because via still holds the service.
  return SplitExitStatusPanel::create({.placeName = splitExitPlaceName(page.uiLanguage(), via.get()),
                                       .serviceId = page.serviceId(),
                                       .othersExit = status.othersExit(),
                                       .steps = std::move(steps)});
}

ui::WidgetPtr shareLoadSection(ServerSettingsState& page) {
  const std::optional<ShareLoad>& load = page.shareLoadNow();
  // No card appears until a load is known, and a known load is still withheld from a service the
  // user cannot manage.
  if (!load || !page.isManageable()) return nullptr;
  return ShareLoadCard::create(
      {.load = *load,
       .onBuyMore = onShownPage(page, [](ServerSettingsState& p) { openNewOrder(p, "Buy more VPN (share load)"); }),
       .showHourlyChart = true});
}

ui::WidgetPtr companyNoticesSection(ServerSettingsState& page) {
  if (!page.isCorporate()) return nullptr;
  // The policy notice is there for every corporate service; the speed note and its gap follow only
  // when the business state holds a limit for this one.
  ui::WidgetList rows{CorporatePolicyNotice::create({.service = page.servicePtr()})};
  if (std::optional<SpeedLimitValue> limit = BusinessState::instance().speedLimitForService(page.serviceId())) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(ReceivedSpeedLimitNote::create({.key = keyed(keys::kCorporateSpeedLimit), .limit = *limit, .company = true}));
  }
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)});
}

ui::WidgetPtr guestBannerSection(ServerSettingsState& page) {
  // A service that is both guest and corporate gets the company notices in place of this banner.
  if (!page.isGuest() || page.isCorporate()) return nullptr;
  const ActiveService& service = page.service();
  // The owner falls back to the general shared label when the name is missing or empty, so the
  // hint never has a blank in its place. The pointer-like value is tested before it is read.
  const std::string owner =
      service.sharedBy() && !service.sharedBy()->empty() ? *service.sharedBy() : page.text("shared_badge");
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page.context());
  ui::WidgetList rows{ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = AppIcons::people, .size = 22, .color = KorvelPalette::caption}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = BodySimpleText::create(
                                              {.text = texts.tr("shared_service_settings_hint", {{"owner", owner}}),
                                               .color = KorvelPalette::caption,
                                               .fontSize = 13,
                                               .textAlign = ui::TextAlign::start})})}})};
  // The limit is looked up by the share and the service together and read at build time; without
  // one the banner has neither the note nor its gap.
  if (std::optional<SpeedLimitValue> limit = IncomingSpeedLimits::of(service.shareId(), service.id())) {
    rows.push_back(ui::SizedBox::create({.height = 10}));
    rows.push_back(ReceivedSpeedLimitNote::create({.key = keyed(keys::kGuestSpeedLimit), .limit = *limit, .company = false}));
  }
  rows.push_back(ui::SizedBox::create({.height = 12}));
  // The infinite minimum width asks for all the width there is, and 44 keeps the button tall
  // enough to tap.
  rows.push_back(ui::OutlinedButton::create(
      {.key = keyed(keys::kGuestOpenSharing),
       .onPressed = onShownPage(page,
                                [](ServerSettingsState& p) {
                                  // Despite its label the button ends nothing by itself; it opens
                                  // the sharing page for incoming shares, and the user goes on
                                  // from there.
                                  pushPage(p, SharingPage::kRouteName, SharingPage::create({.incoming = true}));
                                }),
       .style = {.foregroundColor = KorvelPalette::caption,
                 .borderColor = KorvelPalette::caption.withOpacity(0.6),
                 .minWidth = std::numeric_limits<double>::infinity(),
                 .minHeight = 44},
       .child = ui::Text::create({.data = texts.tr("sharing_leave"),
                                  .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                         .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                         .fontSize = 14,
                                                         .fontWeight = ui::FontWeight::w600}})}));
  return tinted(keyed(keys::kGuestBanner), KorvelPalette::accent,
                ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}));
}

ui::WidgetPtr shareTileSection(ServerSettingsState& page) {
  // Both conditions are needed: a shared seat gets no tile even when it is manageable.
  if (!page.isManageable() || page.isShared()) return nullptr;
  return TextByIconTile::create({.key = keyed(keys::kOpenShareVpn),
                                 .title = page.text("share_vpn"),
                                 .onPressed = onShownPage(page,
                                                          [](ServerSettingsState& p) {
                                                            // The service is read at the press, so the page
                                                            // opens with the one held then and not the one from
                                                            // the build.
                                                            pushPage(p, ShareVpnPage::kRouteName,
                                                                     ShareVpnPage::create({.service = p.servicePtr()}));
                                                          }),
                                 .leadingBadge = ui::Icon::create({.icon = AppIcons::people, .size = 22,
                                                                   .color = KorvelPalette::caption}),
                                 .trailingArrow = true});
}

ui::WidgetPtr protocolFilesSection(ServerSettingsState& page) {
  // The tile for services with files of their own. The upsell below uses the same title but
  // requires a shared service, so the two never appear together.
  if (page.isShared() || page.isExternal()) return nullptr;
  return TextByIconTile::create(
      {.key = keyed(keys::kOpenProtocolConfigFiles),
       .title = page.text("protocol_config_files"),
       .onPressed = onShownPage(page,
                                [](ServerSettingsState& p) {
                                  // The configuration is passed as a function to call, not as a
                                  // loaded value, and the exporter is the one this page was given
                                  // in its props.
                                  pushPage(p, ProtocolConfigsPage::kRouteName,
                                           ProtocolConfigsPage::create({.service = p.servicePtr(),
                                                                        .fetchConfiguration = getServiceConfiguration,
                                                                        .exporter = p.props().artifactExporter}));
                                }),
       .leadingBadge = ui::Icon::create({.icon = AppIcons::arrowDownward, .size = 22, .color = KorvelPalette::caption}),
       .trailingArrow = true});
}

ui::WidgetPtr protocolFilesUpsellSection(ServerSettingsState& page) {
  // Offered to the holder of a shared seat only. A guest on a shared service gets neither this nor
  // the files tile, since it is ruled out here as a guest and above as shared.
  if (!page.isShared() || page.isGuest() || page.isExternal()) return nullptr;
  return serverActionButton({.key = keys::kSharedProtocolConfigsUpgrade,
                             .label = page.text("protocol_config_files"),
                             .asset = kDownloadAsset,
                             .onPressed = onShownPage(page, [](ServerSettingsState& p) {
                               // Opens the sheet for moving from shared to personal, not the files
                               // page that the label names.
                               showSharedToPersonalUpgradeSheet(p.context()).ignore();
                             })});
}

// The action error comes before the redeploy error, and both can show at once. With no error the
// list is empty, so a caller can append it without a check.
ui::WidgetList errorLinesSection(ServerSettingsState& page) {
  ui::WidgetList lines;
  if (page.actionError) lines.push_back(serverStatusLine(keys::kActionError, *page.actionError, KorvelPalette::danger));
  if (page.redeployError) lines.push_back(serverStatusLine(keys::kRedeployError, *page.redeployError, KorvelPalette::danger));
  return lines;
}

ui::WidgetPtr redeployStatusSection(ServerSettingsState& page) {
  // No phase means that there is no redeploy to report, and so no line.
  if (!page.redeployPhase) return nullptr;
  // All phases use one key, so it is the same line that changes its text and colour as the
  // redeploy goes from applying to finished or timed out.
  switch (*page.redeployPhase) {
    case RedeployPhase::applying:
      return serverStatusLine(keys::kQuickRedeployStatus, page.text("quick_redeploy_applying_status"), kNeutralText);
    case RedeployPhase::finished:
      return serverStatusLine(keys::kQuickRedeployStatus, page.text("quick_redeploy_applied_status"), kSuccessText);
    case RedeployPhase::timedOut:
      return serverStatusLine(keys::kQuickRedeployStatus, page.text("quick_redeploy_apply_timeout_message"),
                              KorvelPalette::warning);
  }
  // Reached only with a value outside the three phases; each case above returns.
  return nullptr;
}

}  // namespace korvel::app
