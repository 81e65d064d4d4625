// The home screen's layout: the top bar over a stack of the main column (the air above the
// ring, the ring slot, the column below the ring with its one home card) and, for the gear
// designs, the gear status under the bar.

#include "app/pages/home/state/home_page_state.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Closes the sheets when the page's empty parts are tapped.
ui::WidgetPtr collapsingTaps(const std::weak_ptr<ui::StateBase>& weak, ui::WidgetPtr child) {
  return ui::GestureDetector::create({.onTap =
                                          [weak] {
                                            auto page = std::static_pointer_cast<HomePageState>(weak.lock());
                                            if (page && page->mounted()) page->_animateSheet(false).ignore();
                                          },
                                      .behavior = ui::HitTestBehavior::translucent,
                                      .child = std::move(child)});
}

}  // namespace

ui::WidgetPtr HomePageState::build(ui::BuildContext& context) {
  _syncDesktopTray(context);
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetList layers;
  layers.push_back(collapsingTaps(weak, _mainColumn(context)));
  if (ui::WidgetPtr status = _buildStatusLayer(context)) layers.push_back(std::move(status));
  // A tap outside the controls takes the focus away (and hides a keyboard).
  return PrimaryBackground::create(
      {.type = BgType::circle,
       .child = ui::GestureDetector::create(
           {.onTap = [weak] {
              auto page = std::static_pointer_cast<HomePageState>(weak.lock());
              if (page && page->mounted()) ui::FocusScope::of(page->context()).unfocus();
            },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {_topBar(context),
                              ui::Expanded::create({.child = ui::Stack::create(
                                                        {.fit = ui::StackFit::expand,
                                                         .clipBehavior = ui::Clip::none,
                                                         .children = std::move(layers)})})}})})});
}

ui::WidgetPtr HomePageState::_mainColumn(ui::BuildContext& context) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::fromLTRB(24, 64, 24, 32),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                ui::Expanded::create(
                    {.child = ui::KeyedSubtree::create({.key = _ringSlotKey, .child = _powerRing(context)})}),
                ui::KeyedSubtree::create({.key = _belowRingNaturalKey, .child = _belowRingColumn(context)})}})});
}

ui::WidgetPtr HomePageState::_belowRingColumn(ui::BuildContext& context) {
  ui::WidgetList items;
  items.push_back(ui::SizedBox::create({.height = _compactLayout ? 4.0 : 16.0}));
  if (_killSwitchBlocked && _connectState == ConnectState::disconnect) {
    items.push_back(KillSwitchBlockedBanner::create({}));
  }
  items.push_back(_homeCardSlot(context));
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(items)});
}

// At most one home card; none of the cards is built yet, so the slot keeps its place empty
// (and stays empty while the services sheet covers the page).
ui::WidgetPtr HomePageState::_homeCardSlot(ui::BuildContext&) {
  return ui::KeyedSubtree::create({.key = _belowRingCardsKey, .child = ui::SizedBox::create({})});
}

}  // namespace korvel::app
