// The home screen's layout: the top bar over a stack of the main column (the air above the
// ring, the ring slot, the column below the ring with its one home card), the update banner,
// the sheet along the bottom and the status look's layer on top; or, for a new account, only
// the trial welcome (free/home_trial_welcome.cpp).

#include <algorithm>

#include "app/features/referral_prompts/banner/invite_offer_banner_view.h"
#include "app/pages/home/free/home_pair_entry_card.h"
#include "app/pages/home/free/home_split_missing.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/ring_art/page_tints.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Closes the sheets when the page's empty parts are tapped.
ui::WidgetPtr collapsingTaps(const std::weak_ptr<ui::StateBase>& weak, ui::WidgetPtr child) {
  return ui::GestureDetector::create({.onTap =
                                          [weak] {
                                            auto page = HomePageState::_mountedPage(weak);
                                            if (!page) return;
                                            page->_animateSheet(false).ignore();
                                            if (page->_sheet._homeSheetScroll &&
                                                page->_sheet._homeSheetScroll->hasClients()) {
                                              page->_sheet._homeSheetScroll
                                                  ->animateTo(0, std::chrono::milliseconds(300))
                                                  .ignore();
                                            }
                                          },
                                      .behavior = ui::HitTestBehavior::translucent,
                                      .child = std::move(child)});
}

}  // namespace

ui::WidgetPtr HomePageState::build(ui::BuildContext& context) {
  _syncDesktopTray(context);
  // A new account's trial welcome takes the whole page.
  if (ui::WidgetPtr welcome = _trialWelcomeView()) return welcome;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The air above the ring depends on whether the design shows a connect label.
  _ringFit._designHidesConnectLabel = !_connectLabelShown(ConnectLabelFlag::variant().value());
  const VpnStatusDesign design = _design();
  const ConnectLabelPhase phase = _statusPhase();
  // The page-wide tints of the accent and header designs lie behind everything, the top bar too.
  ui::WidgetList page;
  if (design == VpnStatusDesign::accent) page.push_back(VpnStatusWash::create({.phase = phase}));
  if (design == VpnStatusDesign::header) {
    page.push_back(ui::Positioned::create({.left = 0, .top = 0, .right = 0, .child = VpnTopLight::create({.phase = phase})}));
  }
  ui::WidgetList layers;
  // The header chip stands behind the main column; the gear status in front of everything.
  if (ui::WidgetPtr chip = _buildHeaderChipLayer(context)) layers.push_back(std::move(chip));
  layers.push_back(collapsingTaps(weak, _mainColumn(context)));
  // While the test drive holds the tunnel its card takes the banner area.
  if (ui::WidgetPtr update = _nopay.hidesBanners() ? nullptr : _buildUpdateBanner(context)) {
    layers.push_back(std::move(update));
  }
  layers.push_back(ui::Align::create({.alignment = ui::Alignment::bottomCenter, .child = _bottomSheet(context)}));
  if (ui::WidgetPtr status = _buildStatusLayer(context)) layers.push_back(std::move(status));
  page.push_back(ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {_topBar(context),
                    ui::Expanded::create({.child = ui::Stack::create({.fit = ui::StackFit::expand,
                                                                      .clipBehavior = ui::Clip::none,
                                                                      .children = std::move(layers)})})}}));
  // A tap outside the controls takes the focus away (and hides a keyboard).
  return PrimaryBackground::create(
      {.type = BgType::circle,
       .child = ui::GestureDetector::create(
           {.onTap = [weak] {
              if (auto page = _mountedPage(weak)) ui::FocusScope::of(page->context()).unfocus();
            },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Stack::create({.fit = ui::StackFit::expand, .children = std::move(page)})})});
}

ui::WidgetPtr HomePageState::_mainColumn(ui::BuildContext& context) {
  // The air above the ring holds the business invitation strip and the capsule design's capsule.
  ui::WidgetList air;
  ui::WidgetPtr strip = _buildInvitationStrip(context);
  _ringFit._invitationStripShown = strip != nullptr;
  if (strip) {
    air.push_back(ui::KeyedSubtree::create({.key = _keys._inviteStripKey, .child = std::move(strip)}));
  }
  if (ui::WidgetPtr offer = _nopay.bannerAction(context)) {
    air.push_back(ui::Padding::create({.padding = ui::EdgeInsets::only({.bottom = 8}), .child = std::move(offer)}));
  }
  if (ui::WidgetPtr capsule = _statusCapsule(context)) air.push_back(ui::Center::create({.child = std::move(capsule)}));
  air.push_back(ui::SizedBox::create({.height = 4}));
  const double airHeight = std::max(_airMin(context) - _ringFit._ringAirTrim, _airFloor(context));
  ui::WidgetList children;
  // Changes of the air animate; the fit measures again once they end.
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  children.push_back(ui::AnimatedContainer::create(
      {.constraints = ui::BoxConstraints{.minHeight = airHeight},
       .duration = std::chrono::milliseconds(300),
       .curve = ui::Curves::easeInOut,
       .onEnd =
           [weak] {
             if (auto page = _mountedPage(weak)) page->_scheduleRingFit();
           },
       .child = ui::Column::create({.mainAxisAlignment = ui::MainAxisAlignment::end,
                                    .mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(air)})}));
  if (ui::WidgetPtr label = _connectLabel(context, ConnectLabelVariant::a)) children.push_back(std::move(label));
  children.push_back(ui::Expanded::create(
      {.child = ui::KeyedSubtree::create({.key = _keys._ringSlotKey, .child = _powerRing(context)})}));
  if (_ringFit._belowLabelSpacer > 0) children.push_back(ui::SizedBox::create({.height = _ringFit._belowLabelSpacer}));
  children.push_back(_blockViewport(
      context, ui::KeyedSubtree::create({.key = _keys._belowRingNaturalKey, .child = _belowRingColumn(context)})));
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::fromLTRB(
           24, 64, 24, _sheet._sheetClearance > 0 ? _sheet._sheetClearance + (_ringFit._compactLayout ? 4 : 8) : 32),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

ui::WidgetPtr HomePageState::_belowRingColumn(ui::BuildContext& context) {
  ui::WidgetList items;
  items.push_back(ui::SizedBox::create({.height = _ringFit._compactLayout ? 4.0 : 16.0}));
  if (ui::WidgetPtr block = _statusBlock(context)) {
    items.push_back(std::move(block));
    items.push_back(ui::SizedBox::create({.height = 12}));
  }
  // Each carries _keys._connectLabelKey itself, and only while the ring fit left room for it.
  for (const ConnectLabelVariant variant : {ConnectLabelVariant::b, ConnectLabelVariant::c}) {
    if (ui::WidgetPtr label = _connectLabel(context, variant)) items.push_back(std::move(label));
  }
  if (_connectFlow._killSwitchBlocked && _connectState == ConnectState::disconnect) {
    items.push_back(KillSwitchBlockedBanner::create({}));
  }
  if (ui::WidgetPtr row = _tvProtocolRowSlot(context)) {
    items.push_back(ui::SizedBox::create({.height = _ringFit._compactLayout ? 4.0 : 12.0}));
    items.push_back(std::move(row));
  }
  if (ui::WidgetPtr pill = _protocolPill(context)) {
    items.push_back(ui::SizedBox::create({.height = 12}));
    // The pill carries _keys._protocolPillKey itself; the sheet's stops measure it by that key.
    items.push_back(ui::Center::create({.child = std::move(pill)}));
  }
  if (ui::WidgetPtr check = _connectionCheckButton(context)) items.push_back(std::move(check));
  items.push_back(_homeCardSlot(context));
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(items)});
}

// The TV layout's protocol row: with a selected service that offers protocols.
ui::WidgetPtr HomePageState::_tvProtocolRowSlot(ui::BuildContext& context) {
  if (!TvDevice::isOn() || !_selectedService || _availableProtocols().empty()) return nullptr;
  return _tvProtocolRow(context);
}

// At most one home card, the first that applies; hidden (its place kept) while the services
// sheet covers the page.
ui::WidgetPtr HomePageState::_homeCardSlot(ui::BuildContext& context) {
  // The test drive's card comes first; once it holds the tunnel it also takes the
  // trouble-shooter's place.
  ui::WidgetPtr card = _nopay.card(context, std::nullopt);
  const bool testDriveCard = card != nullptr;
  if (!card && _signedIn()) card = _operationHomeCard(context);
  // The trouble-shooter's card holds back every card below it.
  if (!card && !_nopay.takesAutofixRoom()) card = _autofixHomeCard(context);
  if (!card) card = _suspendedNoticeCard(context);
  // The operation, trouble-shooter and suspended cards leave the down split exits a strip
  // below them.
  const bool withStrip = card != nullptr && !testDriveCard;
  if (!card) card = _freeHomeCard(context);
  if (!card) card = homeSplitMissingCard(*this);
  if (!card) card = homePairEntryCard(*this);
  // The sheet's stops and the ring fit, after this build, go by whether a signed-in page shows one.
  _ringFit._homeCardShownLast = _signedIn() && card != nullptr;
  ui::WidgetList column;
  const double spacer = _ringFit._compactLayout ? 4.0 : 8.0;
  if (card) {
    column.push_back(ui::SizedBox::create({.height = spacer}));
    column.push_back(std::move(card));
  }
  if (ui::WidgetPtr strip = withStrip ? _splitExitStrip() : nullptr) {
    column.push_back(ui::SizedBox::create({.height = spacer}));
    column.push_back(std::move(strip));
  }
  // The invitation's plan offer; it takes no space while there is none.
  column.push_back(InviteOfferBannerView::create({.onOrder =
                                                      [weak = weak_from_this()] {
                                                        if (auto page = _mountedPage(weak)) page->_addNewServer().ignore();
                                                      },
                                                  .padding = ui::EdgeInsets::only({.top = spacer})}));
  return ui::KeyedSubtree::create(
      {.key = _keys._belowRingCardsKey,
       .child = ui::Visibility::create({.visible = !_sheetIsOpen(),
                                        .maintainState = true,
                                        .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                     .children = std::move(column)})})});
}

}  // namespace korvel::app
