/*
 * Shows a bottom sheet about shared capacity and turns the way it closes into a choice. Each
 * button pops the sheet with its own value, which travels through the navigator as std::any and is
 * unpacked once the sheet's future completes. Every ending yields a choice, so callers need not
 * handle an absent one.
 */
#include "app/services/checkout/shared_capacity_sheet.h"

#include <any>
#include <string>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Centred text in the sheet's style; the weight is regular unless given, as for the title.
ui::WidgetPtr sheetText(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

// Builds the content from the answer alone and keeps no state of its own; the sheet's builder
// calls it with the inner context, so the pop finds the navigator from inside the sheet.
ui::WidgetPtr sheet(ui::BuildContext& context, const SharedCapacityAnswer& answer) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::BuildContext* at = &context;
  auto choose = [at](SharedCapacityChoice choice) {
    // Returns the button's callback with its choice bound in. The mounted check skips the pop when
    // the sheet's element has already left the tree, where looking up a navigator would not be
    // valid.
    return [at, choice] {
      // The value is stored as SharedCapacityChoice itself, the type the result handler asks for;
      // another type here would read as no choice.
      if (at->mounted()) ui::Navigator::of(*at).pop(std::any(choice));
    };
  };
  // Each text takes only its own number: the estimated wait in minutes while capacity is being
  // prepared, otherwise how much is available now.
  const std::string body = answer.preparing()
                               ? texts.tr("shared_capacity_preparing_body",
                                          {{"minutes", std::to_string(answer.capacity.estimatedWaitMinutes)}})
                               : texts.tr("shared_capacity_limited_body",
                                          {{"available", std::to_string(answer.capacity.availableNow)}});
  // The minimum main axis size keeps the sheet as tall as its content instead of filling the
  // height on offer.
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::fromLTRB(20, 20, 20, 24),
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::center,
            .children = {sheetText(texts.tr("shared_capacity_title"), KorvelPalette::white, 18, ui::FontWeight::w600),
                         ui::SizedBox::create({.height = 10}),
                         sheetText(body, KorvelPalette::muted, 14),
                         ui::SizedBox::create({.height = 20}),
                         PrimaryTextButton::create({.key = ui::ValueKey<std::string>::make("shared-capacity-retry"),
                                                    .label = texts.tr("shared_capacity_retry"),
                                                    .onPressed = choose(SharedCapacityChoice::retry),
                                                    .height = 48}),
                         ui::SizedBox::create({.height = 8}),
                         SecondaryTextButton::create(
                             {.key = ui::ValueKey<std::string>::make("shared-capacity-another-city"),
                              .label = texts.tr("shared_capacity_another_city"),
                              .onPressed = choose(SharedCapacityChoice::anotherCity)}),
                         SecondaryTextButton::create({.key = ui::ValueKey<std::string>::make("shared-capacity-close"),
                                                      .label = texts.tr("close"),
                                                      .onPressed = choose(SharedCapacityChoice::close)})}})});
}

}  // namespace

toolkit::async::Future<SharedCapacityResult> showSharedCapacitySheet(ui::BuildContext& context,
                                                                     SharedCapacityAnswer answer,
                                                                     bool /*offerFewerSeats*/) {
  // While capacity is being prepared for a pending request the user waits for it or leaves
  // through a button; otherwise the sheet goes away like any other.
  const bool held = answer.preparing() && answer.request.has_value() && !answer.request->ready;
  // The hold is worked out before this call because the builder takes the answer over by move.
  // Preparing with a request that is not ready gives a held sheet, with outside taps and dragging
  // both off; without a request, or with a ready one, both stay on. The builder owns its copy, so
  // it can run again on later rebuilds.
  toolkit::async::Future<std::any> shown = ui::showModalBottomSheet(
      context, {.builder = [answer = std::move(answer)](ui::BuildContext& inner) { return sheet(inner, answer); },
                .isDismissible = !held,
                .enableDrag = !held,
                .backgroundColor = KorvelPalette::darkSurface});
  return shown.then([](const std::any& result) {
    std::optional<SharedCapacityChoice> choice = ui::routeResultAs<SharedCapacityChoice>(result);
    // A sheet dismissed without a button carries no choice and counts as close, the same as
    // pressing that button.
    return SharedCapacityResult{.choice = choice.value_or(SharedCapacityChoice::close)};
  });
}

}  // namespace korvel::app
