/*
 * Places the order plan card next to or above the location picker and turns the card's callbacks
 * into changes of the page state. In the stacked layout the picker's height depends on the card's,
 * which is known only after layout, so each build uses the height measured after an earlier frame
 * and a changed measurement triggers another build. Widget callbacks and the frame callback hold
 * the page weakly and do nothing, or fall back to plain ids, once it is no longer mounted. Edits
 * of the picks run inside rebuild, so list, index and selection reach the screen together.
 */
#include "app/pages/settings/change_location/orders/order_plan_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/focus/focus_traversal_group.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The side-by-side layout: a window at least this wide and less than this high.
constexpr double kWideMinWidth = 800;
constexpr double kWideMaxHeight = 700;
// The card column: this share of the width, at most kCardColumnMax.
constexpr double kCardColumnShare = 0.4;
constexpr double kCardColumnMax = 380;
constexpr double kColumnGap = 16;
// A measured card height closer than this to the last one does not rebuild the page.
constexpr double kHeightSlack = 0.5;

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// After the frame: the card's drawn height becomes the page's, when it moved by more than the
// slack.
void measureCardAfterFrame(ChangeLocationState& page) {
  // Without a binding there is no frame to wait for, so the page keeps the height it has.
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr) return;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  binding->addPostFrameCallback([weak](time::MonoTime) {
    std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
    if (!live) return;
    // The card is found through the key that planCard puts around it. If it is not in the tree or
    // has no size yet, the last height stays in use.
    ui::RenderBox* box = live->planCardKey->currentRenderBox();
    if (box == nullptr || !box->hasSize()) return;
    const double height = box->size().height;
    // The rebuild runs planBody again, which schedules the next measurement; the slack ends this
    // cycle once the height has settled, and keeps rounding differences from rebuilding the page
    // on each frame.
    if (std::abs(height - live->planCardHeight) > kHeightSlack) live->rebuild([&] { live->planCardHeight = height; });
  });
}

// The picker's own list pulled past its end moves the outer scroll view by as much, within
// the outer view's range, so the card scrolls away or back; the picker still hears of it.
bool passOverscroll(const std::shared_ptr<ui::ScrollController>& outer, ui::OverscrollNotification& notification) {
  // Horizontal overscroll is ignored, and the check for clients must come before front(), since a
  // controller attached to no view has no positions.
  if (notification.metrics.axis() != ui::Axis::vertical || !outer || !outer->hasClients()) return false;
  const std::shared_ptr<ui::ScrollPosition>& position = outer->positions().front();
  // With the outer view at 100 of at most 120, an overscroll of 30 stops at 120. Pulling past the
  // top gives a negative value: from 20, an overscroll of -30 ends at 0.
  const double target = std::clamp(position->pixels() + notification.overscroll, position->minScrollExtent(),
                                   position->maxScrollExtent());
  if (target != position->pixels()) position->jumpTo(target);
  return false;
}

}  // namespace

bool planning(const ChangeLocationState& page) { return page.buildingPlan(); }

// Outside planning the picker is returned untouched, and no measurement is scheduled.
ui::WidgetPtr withPlan(ChangeLocationState& page, const ui::BoxConstraints& constraints, ui::WidgetPtr picker) {
  if (!planning(page)) return picker;
  return planBody(page, constraints, std::move(picker));
}

// The maximum width and height are used as real sizes, so the constraints must be bounded; an
// endless height would give the picker an endless box inside a scroll view.
ui::WidgetPtr planBody(ChangeLocationState& page, const ui::BoxConstraints& constraints, ui::WidgetPtr picker) {
  measureCardAfterFrame(page);
  const double width = constraints.maxWidth;
  const double height = constraints.maxHeight;
  // A window of 800 by 699 gets the two columns, one of 800 by 700 the stacked layout.
  if (width >= kWideMinWidth && height < kWideMaxHeight) {
    // A width of 900 gives a column of 360; at 1000 the share would be 400, so the cap of 380
    // applies.
    const double column = std::min(width * kCardColumnShare, kCardColumnMax);
    // The card scrolls in its own column here, so the picker needs neither a computed height nor
    // the overscroll listener.
    return ui::SizedBox::create(
        {.width = width,
         .height = height,
         .child = ui::Row::create(
             {.key = key("order-plan-wide"),
              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ui::SizedBox::create(
                               {.width = column,
                                .child = ui::FocusTraversalGroup::create(
                                    {.child = ui::SingleChildScrollView::create(
                                         {.key = key("order-plan-scroll"), .child = planCard(page)})})}),
                           ui::SizedBox::create({.width = kColumnGap}),
                           ui::Expanded::create({.child = ui::FocusTraversalGroup::create({.child = std::move(picker)})})}})});
  }
  // At text scale 1 the minimum is 400. With a height of 900 and a card of 300 the picker gets the
  // remaining 600; with a height of 600 it gets 400 instead of 300, and the outer view can then
  // scroll by 100.
  const double pickerHeight = std::max(planPickerMin(page.context()), height - page.planCardHeight);
  // Copied so that the overscroll listener holds the controller itself and not the page.
  std::shared_ptr<ui::ScrollController> outer = page.planScroll;
  return ui::SingleChildScrollView::create(
      {.key = key("order-plan-scroll"),
       .controller = outer,
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {planCard(page),
                         ui::SizedBox::create(
                             {.key = key("order-plan-picker-box"),
                              .height = pickerHeight,
                              .child = ui::NotificationListener<ui::OverscrollNotification>::create(
                                  {.onNotification = [outer](ui::OverscrollNotification& n) { return passOverscroll(outer, n); },
                                   .child = std::move(picker)})})}})});
}

ui::WidgetPtr planCard(ChangeLocationState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // This key is how measureCardAfterFrame finds the drawn card, so it has to stay around the card
  // in both layouts.
  return ui::KeyedSubtree::create(
      {.key = page.planCardKey,
       .child = OrderPlanCard::create(
           {.picks = page.picks,
            .selectedIndex = page.pickIndex,
            .adding = page.addingPick,
            .ownedEntry = page.plan && page.plan->ownedEntryPackageId.has_value(),
            .countryLabel = [weak](const VpnCountry& country) {
              std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
              return live ? live->countryLabel(country) : country.id;
            },
            .cityLabel = [weak](const VpnCity& city) {
              std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
              return live ? live->cityLabel(city) : city.id;
            },
            .onSelect = [weak](int index) {
              std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
              // The index comes from the row as it was built, and the list may have become shorter
              // since.
              if (!live || index < 0 || index >= static_cast<int>(live->picks.size())) return;
              live->rebuild([&] {
                live->userChose = true;
                // Picking a row ends adding, otherwise the row would not be highlighted.
                live->addingPick = false;
                live->pickIndex = index;
                live->select(live->picks[static_cast<std::size_t>(index)]);
              });
            },
            .onRemove = [weak](int index) {
              if (std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak)) removePick(*live, index);
            },
            .onToggleAdd = [weak] {
              std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
              if (!live) return;
              live->rebuild([&] {
                live->userChose = true;
                // Only the mode changes; the pick index stays, so cancelling returns to the pick
                // that was selected before.
                live->addingPick = !live->addingPick;
              });
            }})});
}

double planPickerMin(ui::BuildContext& context) {
  const double scale = std::clamp(ui::MediaQuery::textScaleFactorOf(context), 1.0, 2.0);
  // One part grows with the text and 130 stays fixed: scale 1 gives 400, 1.5 gives 535 and 2 gives
  // 670. The clamp keeps smaller scales at 400 and larger ones at 670.
  return scale * 270 + 130;
}

// An index outside the list changes nothing, not even the mark that the user has chosen.
void removePick(ChangeLocationState& page, int index) {
  if (index < 0 || index >= static_cast<int>(page.picks.size())) return;
  page.rebuild([&] {
    page.userChose = true;
    page.picks.erase(page.picks.begin() + index);
    if (page.picks.empty()) {
      // Removing the last pick drops the plan as well and returns early, as there is no pick left
      // to select and the clamp below needs a list that is not empty.
      page.plan.reset();
      page.pickIndex = 0;
      return;
    }
    // With three picks and index 2 selected, a removal leaves two picks and the index becomes 1.
    // Even an unchanged index may now stand for another location, so the pick there is selected
    // again.
    page.pickIndex = std::clamp(page.pickIndex, 0, static_cast<int>(page.picks.size()) - 1);
    page.select(page.picks[static_cast<std::size_t>(page.pickIndex)]);
  });
}

}  // namespace korvel::app
