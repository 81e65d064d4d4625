// The views the page puts into its services sheet: the source filter before the groups, the
// free cards, the suspended services and the reload button after them, the notices of the
// collapsed block, the selected service's controls (change-location chip, IPv6 line, share
// load strip), and the notice and footer under each row.

#include "app/widgets/home/sheet/vpn_source_filter.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "app/widgets/home/sheet/vpn_sheet_icons.h"
#include "app/widgets/share/load/share_load_strip.h"
#include "app/widgets/sharing/shared_vpn_speed_limit_line.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kChipColor{0xFF90CDF4};

// The detector lies outside the container and is opaque, so taps on the margin and on the gap
// between icon and label count too. The row takes its minimum width, which keeps the chip as wide
// as its content.
ui::WidgetPtr changeLocationChip(const std::string& label, std::function<void()> onPressed) {
  return ui::Center::create(
      {.key = ui::ValueKey<std::string>::make("home-shared-change-location-chip"),
       .child = ui::GestureDetector::create(
           {.onTap = std::move(onPressed),
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::Container::create(
                {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 7}),
                 .decoration = ui::BoxDecoration{.color = kChipColor.withOpacity(0.12),
                                                 .border = ui::Border::all({.color = kChipColor.withOpacity(0.45)}),
                                                 .borderRadius = ui::BorderRadius::circular(16)},
                 .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 4})),
                 .child = ui::Row::create(
                     {.mainAxisSize = ui::MainAxisSize::min,
                      .children = {
                          ui::Icon::create({.icon = VpnSheetIcons::swap, .size = 16, .color = kChipColor}),
                          ui::SizedBox::create({.width = 6}),
                          ui::Text::create(
                              {.data = label, .style = vpnSheetText(kChipColor, 13.5, ui::FontWeight::w600)})}})})})});
}

}  // namespace

// The full-size filter scrolls with the list, while _vpnSheetData asks for the compact one as
// headerFilter. Both read and write the same _sourceFilter, so a choice in one shows in the other
// after the rebuild.
ui::WidgetList HomePageState::_sheetListHeader(ui::BuildContext&) { return {_sheetSourceFilter(false)}; }

ui::WidgetPtr HomePageState::_sheetSourceFilter(bool compact) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return VpnSourceFilter::create({.services = _servicesList._services,
                                  .selected = _servicesList._sourceFilter,
                                  .freeOffered = _free._hasSavedFreeService,
                                  .onChanged =
                                      [weak](const std::string& key) {
                                        // The rebuild started by setState runs _vpnSheetData
                                        // again, and that is where listServices is filtered by the
                                        // new key. Setting the field without setState would leave
                                        // the old list on screen.
                                        if (auto page = _mountedPage(weak))
                                          page->setState([&] { page->_servicesList._sourceFilter = key; });
                                      },
                                  .sheetStyle = !compact,
                                  .compact = compact});
}

// Builds the footer in display order: free cards, suspended services, reload button. Parts that
// have nothing to show add no entry, so the result can be empty.
ui::WidgetList HomePageState::_sheetListFooter(ui::BuildContext& context) {
  ui::WidgetList footer = _sheetFreeCards(context);
  if (ui::WidgetPtr suspended = _suspendedServicesSection(context, /*inServicesSheet=*/true))
    footer.push_back(std::move(suspended));
  // Without an access token there is no reload button. The token is checked at build time, so the
  // button appears or goes with the next rebuild.
  if (MyAPI::hasAccessToken()) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // A selected shared service changes the button's text. For other selections, or none, a null
    // label is passed.
    const bool sharedSelected = _selectedService && _selectedService->vpnTier() == "shared";
    footer.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
         .child = ServerListReloadButton::create(
             {.key = ui::ValueKey<std::string>::make("vpn-sheet-reload"),
              .loading = _servicesList._refreshingServices,
              .label = sharedSelected
                           ? std::optional<std::string>(ui::Localizations::of(context).tr("shared_vpn_refresh_list"))
                           : std::nullopt,
              .onPressed =
                  [weak] {
                    // The task is started and its result dropped. Progress reaches the button
                    // through _refreshingServices on a rebuild.
                    if (auto page = _mountedPage(weak)) page->_refreshActiveServers().ignore();
                  },
              .height = 55})}));
  }
  return footer;
}

ui::WidgetList HomePageState::_sheetNotices(ui::BuildContext& context) {
  ui::WidgetList notices;
  if (_homeError) {
    // The error flag alone is not enough: the builder may return null, and then no empty padded
    // row is added. Only the error gets its 16 side padding here; the suspended notice is added as
    // it comes.
    if (ui::WidgetPtr error = _buildHomeErrorNotice(context)) {
      notices.push_back(
          ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}), .child = error}));
    }
  }
  if (ui::WidgetPtr suspended = _suspendedServicesNotice(context)) notices.push_back(std::move(suspended));
  return notices;
}

ui::WidgetList HomePageState::_sheetActiveControls(ui::BuildContext& context) {
  // A local copy of the pointer, so that all the conditions below look at the same service.
  // Without a selection the list is empty.
  const ActiveServicePtr service = _selectedService;
  if (!service) return {};
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetList controls;
  // The chip needs a shared service that can be managed here, is no guest test and has finished
  // provisioning. Failing one of the four conditions leaves it out.
  if (service->vpnTier() == "shared" && service->canManageInKorvel() && !service->isGuestTest() &&
      !service->provisioning()) {
    controls.push_back(changeLocationChip(texts.tr("change_location"), [weak] {
      // The selection is read again at the tap, since it may have changed or been cleared after
      // this build. Capturing the service from the build could open the picker for the wrong one.
      auto page = _mountedPage(weak);
      if (page && page->_selectedService) page->_changeSharedLocation(page->_selectedService).ignore();
    }));
  }
  // While the services are being reset the line is built without an address, even if the service
  // object still holds one. With prefixWithoutAddress set, the line is still added in that state.
  if (service->ipv6Enabled()) {
    controls.push_back(ServiceIpv6Text::create(
        {.key = ui::ValueKey<std::string>::make("home-sheet-ipv6"),
         .prefix = "IPv6",
         .address = _servicesList._resettingServices ? std::nullopt : std::optional<std::string>(service->ipv6()),
         .sideInset = 16,
         .fontSize = 16,
         .prefixWithoutAddress = true}));
  }
  // The load is optional, so this test must come before the dereference in the strip. Guests of a
  // share do not get the strip. Like the chip, it looks up the selected service at the tap.
  if (service->shareLoad() && !service->isGuest()) {
    controls.push_back(ShareLoadStrip::create({.load = *service->shareLoad(), .onTap = [weak] {
                                                 auto page = _mountedPage(weak);
                                                 if (page && page->_selectedService)
                                                   page->_openShareLoadSettings(page->_selectedService).ignore();
                                               }}));
  }
  return controls;
}

// The service is taken by value because the coroutine outlives the tap that started it: a
// reference could dangle while the picker is open.
toolkit::async::Task<void> HomePageState::_changeSharedLocation(ActiveServicePtr service) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Named locals: a temporary inside a co_await expression is not safe with this compiler.
  ui::WidgetPtr picker = ChangeLocationPage::create({.service = service});
  toolkit::async::Future<std::optional<bool>> picked =
      MyNavigator::pushToRight<bool>(context(), ChangeLocationPage::kRouteName, std::move(picker));
  // The picker can stay open for as long as the user likes, so the page is looked up again
  // afterwards through the weak pointer instead of using this.
  const std::optional<bool> changed = co_await picked;
  auto page = _mountedPage(weak);
  // An empty optional also compares unequal to true, so closing the picker without a result and a
  // result of false both end here without a reload.
  if (!page || changed != true) co_return;
  // The local page pointer lives in the coroutine and keeps the state alive until the reload has
  // finished.
  toolkit::async::Task<void> reload = page->_resetRuntimeServicesAndReload();
  co_await reload;
}

// A row shows one notice at most, and null means none. A split-exit service with an operation
// notice shows the operation first and its split-exit notice once that is gone.
ui::WidgetPtr HomePageState::_sheetRowNotice(ui::BuildContext& context, const ActiveServicePtr& service) {
  if (!service) return nullptr;
  // Provisioning (without any configured protocol) and a running operation come first.
  if (ui::WidgetPtr operation = _operationRowNotice(context, service)) return operation;
  if (service->splitExit()) return _splitExitRowNotice(context, service);
  return nullptr;
}

ui::WidgetPtr HomePageState::_sheetRowFooter(ui::BuildContext&, const ActiveServicePtr& service) {
  // The line is for guests of a share and needs a positive share id: an id of 0 gives no footer,
  // and neither does a service that is not a guest's.
  if (!service || !service->isGuest() || service->shareId() <= 0) return nullptr;
  return SharedVpnSpeedLimitLine::create({.shareId = service->shareId(), .serviceId = service->id()});
}

}  // namespace korvel::app
