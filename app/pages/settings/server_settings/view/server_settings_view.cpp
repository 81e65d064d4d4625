// The server settings page's start, its end and its screen: one scrolling column under the
// top bar, with the page's own sections, the embedded sections of the location split, the
// paired entry city, the IP family and the protocol ports, and the operations' widgets.

#include <utility>

#include "app/services/business/business_state.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/settings/server_settings/operations/action_block.h"
#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/operations/delete_external.h"
#include "app/pages/settings/server_settings/operations/delete_vpn.h"
#include "app/pages/settings/server_settings/operations/redeploy.h"
#include "app/pages/settings/server_settings/restart/restart_controls.h"
#include "app/pages/settings/server_settings/restart/restart_flow.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/pages/settings/server_settings/view/server_settings_keys.h"
#include "app/pages/settings/server_settings/view/server_settings_sections.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/server_settings/ip_family_calls.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/protocol_ports/protocol_ports_entry_tile.h"
#include "app/widgets/settings/entry_city/paired_entry_city_picker.h"
#include "app/widgets/settings/ip_family/ip_family_section.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/widgets/settings/location_split/shared_split_notice.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace keys = server_settings_keys;

namespace {

// A free service: only the free VPN page.
class FreeServerSettingsState final : public ui::State<ServerSettingsPage> {
 public:
  // Only the free VPN page is returned, with the placement that marks it as opened from here. None
  // of the start work in ServerSettingsState::initState runs for it: no listeners, no share load
  // and no opening question.
  ui::WidgetPtr build(ui::BuildContext&) override {
    return FreeVpnPage::create({.placement = ServerSettingsPage::kFreePlacement});
  }
};

// The key compares by its text, so a widget built again under the same string is matched with its
// predecessor and keeps its state across rebuilds.
ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }

}  // namespace

// The choice is made when the state is created. A page without a service takes the full
// ServerSettingsState, because the null check comes before isFree(). The full state still tests
// isFree() itself in build.
std::shared_ptr<ui::StateBase> ServerSettingsPage::createState() const {
  if (props.service && props.service->isFree()) return std::make_shared<FreeServerSettingsState>();
  return std::make_shared<ServerSettingsState>();
}

// The order matters: the redeploy origin is stored first, listeners are registered before the
// loads that may notify them, and the opening questions come last. The early returns near the end
// belong to those questions alone, so start work that must run on each opening has to stand above
// them.
void ServerSettingsState::initState() {
  // 1. The origin of a redeploy.
  redeployScope = props().accountScope ? *props().accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  // Stored right after the account scope, so that scope, service and id all belong to the moment
  // the page started.
  redeployService = servicePtr();
  redeployServiceId = serviceId();

  // The callbacks hold the page weakly, since they can outlive it. A strong pointer in the
  // listeners, which the page itself owns, could also keep the page alive through its own member.
  // Each callback asks mountedPage for the page and does nothing when that gives null.
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto redraw = [weak] {
    if (std::shared_ptr<ServerSettingsState> page = mountedPage(weak)) page->rebuild();
  };
  // All three sources share one redraw, which only rebuilds; build then reads the current values
  // itself. The returned subscriptions must stay in listeners, which dispose clears.
  listeners.push_back(IncomingSpeedLimits::limits().addScopedListener(redraw));
  listeners.push_back(PairEntryWatch::instance().addScopedListener(redraw));
  listeners.push_back(BusinessState::instance().addScopedListener(redraw));

  // 2. The share load; 3. a guest's incoming speed limits; 4. the screen view.
  loadShareLoad().ignore();
  // Asked for only when the service is shared with this user outside a company. The listener above
  // is already registered, so a change notified during this refresh can redraw the page.
  if (isGuest() && !isCorporate()) IncomingSpeedLimits::refresh().ignore();
  TrialOfferAnalytics::screenView(ServerSettingsPage::kScreenName);
  // 5. A restart that runs already.
  resumeRestartIfRunning(*this);
  // 6 and 7. The questions the page was opened for, once it is first shown.
  const bool askChangeIp = props().changeIpBlocked && !isShared();
  // A blocked IP change takes precedence over a redeploy, even where its own question is ruled
  // out. With changeIpBlocked and startWithRedeploy both set on a shared service, askChangeIp and
  // askRedeploy are both false and nothing is asked.
  const bool askRedeploy = props().startWithRedeploy && !props().changeIpBlocked;
  if (!askChangeIp && !askRedeploy) return;
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr) return;
  // The state is not built yet during initState, so the question waits until the first frame is
  // done. Past the return above exactly one of the two flags is true, so capturing askChangeIp is
  // enough: false means redeploy.
  binding->addPostFrameCallback([weak, askChangeIp](time::MonoTime) {
    std::shared_ptr<ServerSettingsState> page = mountedPage(weak);
    if (!page) return;
    if (askChangeIp) {
      // The cooldown and canRedeploy() are read here, not in initState, so the answer fits the
      // page as it is after the first frame. When the condition fails the page simply stays open
      // without a question.
      if (!page->changeIpCooldownSeconds && !page->changeIpTooSoon) confirmAndChangeIp(*page).ignore();
    } else if (page->canRedeploy()) {
      confirmAndRedeploy(*page).ignore();
    }
  });
}

// Ends what the page started or joined: both timers, the wait for a restart and the subscriptions
// from initState. The detach function is set only while there is something to detach, and is
// emptied after its call so that it can't run twice.
void ServerSettingsState::dispose() {
  changeIpTimer.cancel();
  restartCooldownTimer.cancel();
  if (detachRestartWait) detachRestartWait();
  detachRestartWait = nullptr;
  listeners.clear();
}

// The order of the calls below is the order on the screen. The header's widgets open the list and
// the rest follows through add. Nearly all conditions are decided anew on each rebuild, so a
// section can appear or vanish after any redraw.
ui::WidgetPtr ServerSettingsState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const bool manageable = isManageable();
  const bool guest = isGuest();
  const bool corporate = isCorporate();
  const bool external = isExternal();

  ui::WidgetList children = serverSettingsHeader(*this);
  // The gap goes in front of a section and only together with it, so an absent section leaves no
  // hole. If the operation panel is null and the split exit panel is not, there is one gap of 16
  // below the header, not 32. Nothing follows the last section, hence the closing box at the end
  // of the list.
  auto add = [&children](ui::WidgetPtr section, double gap = 16) {
    if (!section) return;
    children.push_back(ui::SizedBox::create({.height = gap}));
    children.push_back(std::move(section));
  };
  add(operationPanelSection(*this));
  add(splitExitPanelSection(*this));
  add(shareLoadSection(*this));
  add(companyNoticesSection(*this));
  // These embedded sections get the service or its id and let the user change it, so they need
  // both an id and the right to manage.
  if (hasId() && manageable) {
    add(LocationSplitSection::create({.service = servicePtr(),
                                      .onChanged = [weak] {
                                        if (std::shared_ptr<ServerSettingsState> page = mountedPage(weak)) page->onSplitSaved();
                                      },
                                      .onResult = [weak](ServiceSettingsResult result) {
                                        if (std::shared_ptr<ServerSettingsState> page = mountedPage(weak)) {
                                          page->onNestedResult(popValueOf(result));
                                        }
                                      }}));
    // Only the entry city picker is left out for these kinds of service; the IP family section and
    // the ports tile below still appear for them.
    if (!isFree() && !isTestDrive() && !autoPairExitWithEntryRow()) {
      add(PairedEntryCityPicker::create({.key = keyed(PairedEntryCityPicker::kKey),
                                         .service = servicePtr(),
                                         .isRuAutoPairEntry = service().isRuAutoPairEntry()}));
    }
    // The page's own ipv6Enabled wins over the service's value when it is set. If it holds true
    // while the service object still says false, the section starts with true.
    add(IpFamilySection::create({.serviceId = serviceId(),
                                 .initialIpv6 = ipv6Enabled.value_or(service().ipv6Enabled()),
                                 .shared = isShared(),
                                 .onChanged = [weak](const IpFamilyPreference& preference) {
                                   if (std::shared_ptr<ServerSettingsState> page = mountedPage(weak)) {
                                     page->onIpv6PreferenceChanged(preference.ipv6Enabled);
                                   }
                                 },
                                 .loadRetryLimit = 5,
                                 .loadRetryBaseDelay = std::chrono::seconds(6),
                                 .confirmLimit = 60,
                                 .confirmInterval = std::chrono::seconds(3)}));
    // getProtocolPorts is handed over as a function and not called here, so building the page does
    // not itself fetch the ports.
    add(ProtocolPortsEntryTile::create({.service = servicePtr(), .fetchPorts = getProtocolPorts}));
  }
  add(shareTileSection(*this));
  add(guestBannerSection(*this));
  if (hasId() && guest && !corporate) add(SharedSplitNotice::create({.owner = service().sharedBy()}));
  add(protocolFilesSection(*this));
  add(protocolFilesUpsellSection(*this));
  if (external) add(deleteExternalServerSection(*this));
  // The loop keeps the returned temporary list alive until it ends, so each line can be moved out
  // of it. The lines sit 12 apart, closer than the sections' 16.
  for (ui::WidgetPtr& line : errorLinesSection(*this)) add(std::move(line), 12);
  add(redeployStatusSection(*this), 12);
  // The restart controls depend on canRedeploy(), the same test that guards the redeploy question
  // at the start; without it the action block gets null in their place.
  if (manageable) add(actionBlock(*this, canRedeploy() ? restartVpnControls(*this) : nullptr), 24);
  // Never shown together with the action block, which needs manageable. An external server is
  // excluded because its delete section was added above.
  if (!manageable && !external && guest) add(deleteVpnSection(*this), 24);
  children.push_back(ui::SizedBox::create({.height = 32}));

  // The app bar stands outside the scroll view and so stays in place, while Expanded gives the
  // scroll view the height that is left; in a plain column its height would be unbounded.
  return PrimaryBackground::create(
      {.child = ui::GestureDetector::create(
           {.onTap =
                [weak] {
                  // A tap that no inner control claims takes the focus away from a field.
                  // Translucent behaviour makes empty areas count as well.
                  if (std::shared_ptr<ServerSettingsState> page = mountedPage(weak)) {
                    ui::FocusScope::of(page->context()).unfocus();
                  }
                },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {KorvelAppBar::create(
                                  {.leading = PrimaryIconButton::create({.key = keyed(keys::kBack),
                                                                         .icon = ui::Icons::arrowBack,
                                                                         .onPressed =
                                                                             [weak] {
                                                                               if (std::shared_ptr<ServerSettingsState> page =
                                                                                       mountedPage(weak)) {
                                                                                 page->leave();
                                                                               }
                                                                             }}),
                                   .title = AppBarTitleText::create({.text = texts.tr("server_settings")})}),
                              ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                        {.key = keyed(keys::kScroll),
                                                         .padding = ui::EdgeInsetsGeometry(
                                                             ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12})),
                                                         .child = ui::Column::create(
                                                             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                              .children = std::move(children)})})})}})})});
}

}  // namespace korvel::app
