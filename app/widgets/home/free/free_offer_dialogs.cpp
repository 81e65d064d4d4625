/*
 * Builds the dialogs and the table through which a free user weighs the shared and personal plans
 * against going on for free. The two dialogs share one card frame and hand each choice to a
 * callback from their props. The comparison table is a widget of its own, which the compare dialog
 * embeds without its title. showFreeComparePlansDialog opens that dialog, keeps the chosen action
 * aside while the route closes, runs it afterwards and only then completes its future.
 */
#include "app/widgets/home/free/free_offer_dialogs.h"

#include <limits>
#include <map>
#include <memory>

#include "app/models/free_tier/free_fact_texts.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The margin lies inside the width limit. With maxWidth 440 the surface is at most 440 - 32 = 408
// wide, and the padding of 20 on each side leaves 368 for the content. The height has no limit
// here, so content that may grow tall has to bring its own scrolling.
ui::WidgetPtr dialogCard(ui::KeyRef key, double maxWidth, ui::WidgetPtr child) {
  return ui::ConstrainedBox::create({
      .key = std::move(key),
      .constraints = ui::BoxConstraints(0, maxWidth, 0, std::numeric_limits<double>::infinity()),
      .child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
          .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
          .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
          .child = std::move(child),
      }),
  });
}

// The fallback stands in only while no limits are known; limits that are present are used as they
// are, a zero included.
std::int64_t rateOf(const std::optional<FreeVpnLimits>& limits) {
  return limits ? limits->rateMbps : FreeVpnLimits::kFallbackRateMbps;
}
std::int64_t daysOf(const std::optional<FreeVpnLimits>& limits) {
  return limits ? limits->periodDays : FreeVpnLimits::kDefaultPeriodDays;
}

}  // namespace

// The dialog does not close itself: its buttons run only the callbacks in props, so whoever shows
// it has to pop the route.
ui::WidgetPtr FreePreConnectOfferDialog::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // The same values fill the body and the continue button, so the two texts cannot disagree about
  // the days or the rate.
  const toolkit::l10n::Args args{{"days", std::to_string(daysOf(props.limits))},
                                 {"rate", std::to_string(rateOf(props.limits))}};
  // The key belongs to the action and not to its place, so it finds the same button whichever
  // order is in force.
  auto shared = [&](bool filled) -> ui::WidgetPtr {
    FreeActionProps p{.key = ui::ValueKey<std::string>::make(kSharedKey),
                      .label = texts.tr("free_pre_offer_shared_cta"),
                      .onPressed = props.onShared,
                      .color = filled ? KorvelPalette::accentFace : KorvelPalette::caption};
    if (filled) return FreePrimaryAction::create(std::move(p));
    return FreeOutlineAction::create(std::move(p));
  };
  auto personal = [&](bool filled) -> ui::WidgetPtr {
    FreeActionProps p{.key = ui::ValueKey<std::string>::make(kPersonalKey),
                      .label = texts.tr("free_pre_offer_personal_cta"),
                      .onPressed = props.onPersonal,
                      .color = filled ? KorvelPalette::accentFace : KorvelPalette::caption};
    if (filled) return FreePrimaryAction::create(std::move(p));
    return FreeOutlineAction::create(std::move(p));
  };
  // One button is filled and the other outlined, and the filled one comes first. With sharedFirst
  // the order is shared then personal; without it, personal then shared.
  ui::WidgetPtr first = props.sharedFirst ? shared(true) : personal(true);
  ui::WidgetPtr second = props.sharedFirst ? personal(false) : shared(false);
  return dialogCard(
      ui::ValueKey<std::string>::make(kKey), 440,
      ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                          .children = {
                              ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                                 .child = FreeChip::create({.text = texts.tr("free_pre_offer_badge")})}),
                              ui::SizedBox::create({.height = 12}),
                              freeText(texts.tr("free_pre_offer_title"), 20, KorvelPalette::white, ui::FontWeight::w700),
                              ui::SizedBox::create({.height = 8}),
                              freeText(texts.tr("free_pre_offer_body", args), 14, KorvelPalette::muted),
                              ui::SizedBox::create({.height = 16}),
                              std::move(first),
                              ui::SizedBox::create({.height = 10}),
                              std::move(second),
                              ui::SizedBox::create({.height = 6}),
                              ui::TextButton::create({.key = ui::ValueKey<std::string>::make(kContinueKey),
                                                      .onPressed = props.onContinueFree,
                                                      .style = {.foregroundColor = KorvelPalette::muted},
                                                      .child = ui::Text::create({.data = texts.tr(
                                                                                     "free_pre_offer_continue_free", args),
                                                                                 .textAlign = ui::TextAlign::center})}),
                          }}));
}

// Lays out one row for each feature, with a cell for each plan. The rows come ready made, and only
// their arrangement depends on the width.
ui::WidgetPtr FreeTariffComparison::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // The cells of a row have to follow the order and number of kFreeTariffPlans, because values are
  // matched to the headings by position alone.
  const std::vector<FreeTariffRow> rows = freeTariffRows(texts, props.limits, props.sharedPrice, props.personalPrice);
  const std::string title = texts.tr("free_compare_title");
  auto cell = [](const std::string& text, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
    return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 3, .vertical = 6})),
                                .child = freeText(text, 12, color, weight)});
  };
  auto line = [] { return ui::Divider::create({.height = 1, .color = KorvelPalette::white.withOpacity(0.08)}); };
  auto heading = [&cell](bool withLabel) {
    ui::WidgetList cells;
    // An empty cell with the same flex as the labels below. Without it the plan names would slide
    // left and no longer stand over their values.
    if (withLabel) cells.push_back(ui::Expanded::create({.flex = 11, .child = ui::SizedBox::create({})}));
    for (const char* plan : kFreeTariffPlans) {
      cells.push_back(ui::Expanded::create(
          {.flex = 10, .child = cell(plan, KorvelPalette::caption, ui::FontWeight::w700)}));
    }
    return ui::Row::create({.children = std::move(cells)});
  };
  // The form is chosen at layout time from the room the table really gets. In a dialog that is
  // narrower than the screen, so the screen's width would be the wrong measure.
  ui::WidgetPtr table = ui::LayoutBuilder::create({.builder = [rows, heading, cell, line](
                                                                  ui::BuildContext&, const ui::BoxConstraints& room) {
    // At kTableWidth or more the label is the first column. Below that it moves to a line of its
    // own above the values, and the plans share the whole width.
    const bool wide = room.maxWidth >= kTableWidth;
    ui::WidgetList column{heading(wide)};
    for (const FreeTariffRow& row : rows) {
      column.push_back(line());
      ui::WidgetList cells;
      // The label weighs 11 against 10 for each plan. With two plans and 310 of width, for
      // example, it would get 110 and each plan 100.
      if (wide) cells.push_back(ui::Expanded::create({.flex = 11, .child = cell(row.label, KorvelPalette::muted)}));
      for (const std::string& value : row.cells) {
        cells.push_back(ui::Expanded::create({.flex = 10, .child = cell(value, KorvelPalette::white)}));
      }
      // Pushed before the row of values, so in the narrow form the label reads as a small heading
      // over them.
      if (!wide) column.push_back(cell(row.label, KorvelPalette::muted, ui::FontWeight::w600));
      // Aligned at the top, so a cell that wraps to several lines leaves its neighbours level with
      // its first line.
      column.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(cells)}));
    }
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }});
  // The title is the semantic label even when `titled` is false, so a screen reader can still name
  // the table when no heading is drawn in it.
  return ui::Semantics::create(
      {.label = title,
       .child = FreePanel::create(
           {.key = ui::ValueKey<std::string>::make(kKey),
            .children = props.titled ? ui::WidgetList{freeText(title, 16, KorvelPalette::white, ui::FontWeight::w700),
                                                      std::move(table)}
                                     : ui::WidgetList{std::move(table)}})});
}

// Unlike the offer before connecting, the order is fixed here: personal is the filled button and
// shared the outlined one.
ui::WidgetPtr FreeComparePlansDialog::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // The card sets no height limit, so the scroll view is what keeps the buttons under the table
  // reachable on a low screen.
  return dialogCard(
      ui::ValueKey<std::string>::make(kKey), 480,
      ui::SingleChildScrollView::create({.child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {
              ui::Row::create({.children = {ui::Expanded::create({.child = freeText(texts.tr("free_compare_title"), 20,
                                                                                 KorvelPalette::white,
                                                                                 ui::FontWeight::w700)}),
                                             ui::IconButton::create({.key = ui::ValueKey<std::string>::make(kCloseKey),
                                                                     .icon = ui::Icons::close,
                                                                     .onPressed = [&context] { ui::Navigator::of(context).pop(); },
                                                                     .iconSize = 20,
                                                                     .color = KorvelPalette::muted})}}),
              ui::SizedBox::create({.height = 12}),
              FreeTariffComparison::create({.limits = props.limits, .titled = false}),
              ui::SizedBox::create({.height = 16}),
              FreePrimaryAction::create({.key = ui::ValueKey<std::string>::make(kPersonalKey),
                                         .label = texts.tr("free_pre_offer_personal_cta"),
                                         .onPressed = props.onPersonal,
                                         .color = KorvelPalette::accentFace}),
              ui::SizedBox::create({.height = 10}),
              FreeOutlineAction::create({.key = ui::ValueKey<std::string>::make(kSharedKey),
                                         .label = texts.tr("free_action_try_shared"),
                                         .onPressed = props.onShared,
                                         .color = KorvelPalette::caption}),
          },
      })}));
}

// Shows the comparison and returns a future that completes once the dialog has closed and the
// chosen action, if there was one, has returned. Closing without a choice completes it too, so a
// caller cannot tell the two apart from the future alone.
toolkit::async::Future<void> showFreeComparePlansDialog(ui::BuildContext& context, std::optional<FreeVpnLimits> limits,
                                                        std::function<void()> onPersonal,
                                                        std::function<void()> onShared) {
  // The chosen action runs once the dialog is gone.
  auto chosen = std::make_shared<std::function<void()>>();
  // The holder is shared by the button callbacks, which fill it, and the completion callback,
  // which reads it. It stays empty when the user closes the dialog with the close button.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [limits, onPersonal, onShared, chosen](ui::BuildContext& dialog) -> ui::WidgetPtr {
        // Wraps an action so that a press stores it and closes the dialog without running it. The
        // action is stored before the pop, so it is in place whenever the route's future
        // completes.
        auto pick = [&dialog, chosen](std::function<void()> action) {
          return [&dialog, chosen, action] {
            *chosen = action;
            ui::Navigator::of(dialog).pop();
          };
        };
        // The dialog's buttons get the wrapped actions. Passing onShared or onPersonal directly
        // would run them with the dialog still open and leave it there.
        return ui::Center::create({.child = FreeComparePlansDialog::create(
                                       {.limits = limits, .onShared = pick(onShared), .onPersonal = pick(onPersonal)})});
      }});
  toolkit::async::Completer<void> done;
  toolkit::async::Future<void> result = done.future();
  // An action that opens a page or another dialog then works on the screen below and not on top of
  // this route. The result of the route is not read, so an error in it ends the wait in the same
  // way.
  closed.onComplete([chosen, done](const toolkit::async::Future<std::any>&) mutable {
    // Empty after a plain close, and also when the caller passed an empty function for the chosen
    // button; calling an empty std::function would throw.
    if (*chosen) (*chosen)();
    // Comes after the action, so code waiting on the future sees whatever the action did before it
    // returned.
    done.complete();
  });
  return result;
}

}  // namespace korvel::app
