// The home screen's banners and notices: the home error notice, the update banner and the
// company invitation strip.

#include "app/pages/business/business_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/business/business_invitation_strip_view.h"
#include "app/widgets/home/banners/home_notices.h"
#include "app/widgets/home/banners/update_banner.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr HomePageState::_buildHomeErrorNotice(ui::BuildContext&) {
  if (!_homeError) return nullptr;
  const std::optional<HomeErrorOrigin> origin = _homeErrorOrigin;
  const int seq = _homeErrorSeq;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The notice is still the one shown: the page is mounted, the error was not replaced and
  // its origin is still current.
  auto stillCurrent = [weak, origin, seq] {
    auto page = _mountedPage(weak);
    return page && origin && page->_homeErrorSeq == seq && page->_homeErrorOrigin && origin->isCurrent();
  };
  auto dismiss = [weak, stillCurrent] {
    auto page = _mountedPage(weak);
    if (!page || !stillCurrent()) return;
    json::Json properties{{"action", "home_error_dismissed"}};
    if (const std::optional<std::string> id = page->_selectedServiceIdForZel()) properties["service_id"] = *id;
    AppActionEvents::send("ui_action", properties);
    page->update([&] { page->_setHomeError(std::nullopt); });
  };
  auto retry = [weak] {
    auto page = _mountedPage(weak);
    if (!page) return;
    page->update([&] { page->_setHomeError(std::nullopt); });
    page->_connect({}).ignore();
  };
  const std::string identity =
      std::to_string(seq) + "|" + (origin ? std::to_string(origin->notice.accountRevision) : std::string("none"));
  return NoticeImpression::create({.reason = _homeErrorNoticeCode(),
                                   .severity = "error",
                                   .presentation = "inline",
                                   .screen = "home",
                                   .identity = identity,
                                   .isStillCurrent = stillCurrent,
                                   .child = HomeErrorNotice::create({.text = *_homeError,
                                                                     .onDismiss = dismiss,
                                                                     .permissionDenied = _homeErrorVpnPermissionDenied,
                                                                     .onRetry = retry})});
}

ui::WidgetPtr HomePageState::_buildUpdateBanner(ui::BuildContext&) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The card stands on the collapsed sheet as the ring fit measured it: a sheet reduced to
  // its handle leaves the card low, so the block under the ring keeps its room above it.
  return HomeUpdateBanner::create({.bottomLift = 0,
                                   .reservedSheetHeight = _sheet._sheetReservedPx,
                                   .cardKey = _keys._updateCardKey,
                                   .hidden = _sheetIsOpen(),
                                   .onLayoutChange = [weak] {
                                     if (auto page = _mountedPage(weak)) page->update([] {});
                                   }});
}

ui::WidgetPtr HomePageState::_buildInvitationStrip(ui::BuildContext& context) {
  const bool gear = isGearDesign(_design());
  const bool tv = TvDevice::isOn();
  const double a = tv && (gear || _design() == VpnStatusDesign::capsule) ? 60 : gear ? 100 : 72;
  const double top = std::max(0.0, ui::MediaQuery::of(context).padding.top + a - 64);
  return BusinessInvitationStripView::create(
      {.compact = _ringFit._compactLayout,
       .padding = ui::EdgeInsets::fromLTRB(0, top, tv && gear ? 170 : 0, _ringFit._compactLayout ? 4 : 8),
       .onOpen = BusinessPage::open});
}

}  // namespace korvel::app
