/*
 * Builds the sheet in two layers and ties its buttons to the caller's actions. showNoticeSheet
 * takes a weak handle to the screen it was called from, then opens a modal route whose builder
 * puts the content inside the frame. The content takes a second handle, to itself, when it builds.
 * The buttons' callbacks carry these handles instead of raw contexts, because a press or an action
 * can outlast a screen; shownScreen turns a handle back into a usable context.
 */
#include "app/pages/announcements/sheet/notification_sheet.h"

#include <any>
#include <cmath>
#include <limits>
#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/pages/announcements/sheet/notice_date_text.h"
#include "app/pages/announcements/sheet/notice_kind_icon.h"
#include "app/pages/announcements/sheet/notice_sheet_content.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

// The handle is weak, so a callback holding it doesn't keep the screen alive; a context that is
// not an Element gives an empty one.
NoticeScreen noticeScreenOf(ui::BuildContext& context) {
  auto* element = dynamic_cast<ui::Element*>(&context);
  return element != nullptr ? element->weak_from_this() : NoticeScreen();
}

// The lock fails once the element is destroyed; mounted() catches one still owned elsewhere but
// out of the tree. The result is a raw pointer that owns nothing, so ask for it anew after an
// asynchronous wait.
ui::BuildContext* shownScreen(const NoticeScreen& screen) {
  const std::shared_ptr<ui::Element> element = screen.lock();
  return element != nullptr && element->mounted() ? element.get() : nullptr;
}

// Needs no context from the caller; null while nothing mounted carries the navigator's key.
ui::BuildContext* noticeRootScreen() {
  ui::BuildContext* context = zelNavigatorKey()->currentContext();
  return context != nullptr && context->mounted() ? context : nullptr;
}

namespace {

constexpr double kHandleWidth = 40;
constexpr double kHandleHeight = 4;
constexpr double kCornerRadius = 24;
constexpr double kButtonGap = 10;

// Closes the sheet the button is in, then runs the action for the screen under it.
std::function<void()> closeThen(NoticeScreen sheet, NoticeScreen opener,
                                std::function<Future<void>(NoticeScreen)> action) {
  return [sheet = std::move(sheet), opener = std::move(opener), action = std::move(action)] {
    // The pop comes first, so that an action which opens another route doesn't have that route
    // popped in place of the sheet. With the sheet already gone the pop is skipped and the action
    // still runs.
    if (ui::BuildContext* shown = shownScreen(sheet)) ui::Navigator::of(*shown).pop();
    // An empty action makes a button that just closes. The opener is passed on unchecked, so the
    // action has to test it with shownScreen.
    if (action) action(opener).ignore();
  };
}

}  // namespace

ui::WidgetPtr NotificationSheet::build(ui::BuildContext& context) const {
  // On a screen 720 high this is 720 * 0.9 = 648.
  const double maxHeight = ui::MediaQuery::sizeOf(context).height * kMaxHeightFraction;
  // Goes into the scroll padding, not around the frame: with an inset of 34 the content ends 20 +
  // 34 = 54 above the sheet's edge, while the dark surface still reaches that edge.
  const double bottomInset = ui::MediaQuery::paddingOf(context).bottom;
  // Center loosens the width for the handle; the column stretches its children and would otherwise
  // make it as wide as the sheet.
  ui::WidgetPtr handle = ui::Center::create({.child = ui::Container::create(
                                                 {.key = ui::ValueKey<std::string>::make(kHandleKey),
                                                  .decoration = ui::BoxDecoration{.color = KorvelPalette::dimCaption,
                                                                                  .borderRadius = ui::BorderRadius::circular(2)},
                                                  .width = kHandleWidth,
                                                  .height = kHandleHeight})});
  // The height is a ceiling and the column takes its minimum size, so a short notice gives a short
  // sheet. Flexible hands the scroll view what the handle leaves over; without it a long notice
  // would overflow instead of scrolling.
  return ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxHeight = maxHeight},
       .child = ui::Container::create(
           {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                            .borderRadius = ui::BorderRadius::vertical(
                                                {.top = ui::Radius::circular(kCornerRadius)})},
            .child = ui::Column::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 10, .bottom = 6}),
                                                   .child = std::move(handle)}),
                              ui::Flexible::create({.child = ui::SingleChildScrollView::create(
                                                        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(
                                                             20, 8, 20, 20 + bottomInset)),
                                                         .child = props.child})})}})})});
}

namespace detail {

ui::WidgetPtr NoticeActionButton::build(ui::BuildContext& /*context*/) const {
  if (props.primary) {
    return PrimaryTextButton::create({.label = props.label,
                                      .onPressed = props.onPressed,
                                      .width = std::numeric_limits<double>::infinity(),
                                      .height = kHeight});
  }
  // Half the height as radius gives round ends, and the ring gets the same value to follow the
  // button's outline. A label too long for one line is scaled down, not wrapped.
  return TvFocusRing::create(
      {.borderRadius = kHeight / 2,
       .child = ui::SizedBox::create(
           {.width = std::numeric_limits<double>::infinity(),
            .height = kHeight,
            .child = ui::OutlinedButton::create(
                {.onPressed = props.onPressed,
                 .style = {.foregroundColor = KorvelPalette::white,
                           .borderColor = KorvelPalette::muted,
                           .cornerRadius = kHeight / 2,
                           .minHeight = kHeight},
                 .child = ui::FittedBox::create(
                     {.fit = ui::BoxFit::scaleDown,
                      .child = ui::Text::create({.data = props.label,
                                                 .style = ui::TextStyle{.fontSize = 15, .fontWeight = ui::FontWeight::w600},
                                                 .softWrap = false,
                                                 .maxLines = 1})})})})});
}

ui::WidgetPtr AnnouncementSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const NoticeSheetRequest& r = props.request;
  const NoticeSheetItem& item = r.item;
  // This context lies inside the sheet, so the handle tells whether the sheet is still open and
  // leads to the navigator that holds it.
  const NoticeScreen sheet = noticeScreenOf(context);

  ui::WidgetList children{
      ui::Row::create(
          {.children = {ui::Icon::create({.icon = noticeKindIcon(item.kind), .size = 20, .color = KorvelPalette::accent}),
                        ui::SizedBox::create({.width = 8}),
                        ui::Flexible::create({.child = ui::Text::create(
                                                  {.key = ui::ValueKey<std::string>::make(kDateKey),
                                                   .data = noticeDateText(item.time, serviceDateLocale(texts)),
                                                   .style = ui::TextStyle{.color = KorvelPalette::dimCaption, .fontSize = 13}})})}}),
      ui::SizedBox::create({.height = 12}),
      ui::Text::create({.data = item.title,
                        .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 18, .fontWeight = ui::FontWeight::w700}}),
  };
  if (!item.body.empty()) {
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(ui::Text::create(
        {.data = item.body, .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 15, .height = 1.4}}));
  }

  ui::WidgetList buttons;
  if (!r.actionLabel.empty() && r.onAction) {
    buttons.push_back(NoticeActionButton::create({.key = ui::ValueKey<std::string>::make(kNoticeSheetActionKey),
                                                  .label = r.actionLabel,
                                                  .primary = true,
                                                  .onPressed = closeThen(sheet, props.opener, r.onAction)}));
  }
  // Filled or outlined goes by place in this list alone: with the label's button and two actions
  // the looks are filled, filled, outlined.
  for (std::size_t i = 0; i < r.actions.size(); ++i) {
    const NoticeSheetAction& action = r.actions[i];
    buttons.push_back(NoticeActionButton::create({.key = ui::ValueKey<std::string>::make(action.key),
                                                  .label = action.label,
                                                  .primary = i == 0,
                                                  .onPressed = closeThen(sheet, props.opener, action.onTap)}));
  }
  if (r.actions.empty() && item.hasAction() && r.itemAction) {
    // closeThen is not used here, since the action closes the sheet itself and is given it still
    // open. The callback copies the item, as it can run long after this build.
    buttons.push_back(NoticeActionButton::create(
        {.key = ui::ValueKey<std::string>::make(kNoticeSheetItemActionKey),
         .label = item.buttonLabel,
         .primary = true,
         .onPressed = [sheet, item, run = r.itemAction] { run(sheet, item).ignore(); }}));
  }
  if (!buttons.empty()) children.push_back(ui::SizedBox::create({.height = 20}));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Gaps go between buttons: three buttons get two of 10.
    if (i > 0) children.push_back(ui::SizedBox::create({.height = kButtonGap}));
    children.push_back(std::move(buttons[i]));
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(children)});
}

}  // namespace detail

Future<void> showNoticeSheet(ui::BuildContext& context, NoticeSheetRequest request) {
  NoticeScreen opener = noticeScreenOf(context);
  // The frame paints its own rounded surface, so the route's background is transparent and its
  // corners square; an opaque one would show behind the frame's corners.
  Future<std::any> closed = ui::showModalBottomSheet(
      context,
      {.builder = [request = std::move(request), opener = std::move(opener)](ui::BuildContext&) -> ui::WidgetPtr {
         // The builder may run again when the route rebuilds, so request and opener are copied
         // here, not moved out.
         return NotificationSheet::create(
             {.key = ui::ValueKey<std::string>::make(NotificationSheet::kKey),
              .child = detail::AnnouncementSheet::create({.request = request, .opener = opener})});
       },
       .isScrollControlled = true,
       .backgroundColor = ui::Color(0x00000000),
       .topCornerRadius = 0});
  // Drops the route's result; callers learn just that the sheet closed.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
