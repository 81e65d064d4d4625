/*
 * Turns a count and an index into a row of small rounded bars under one spoken label; no state is
 * kept, so a new index comes in through the props and the animated containers ease the change of
 * width and colour.
 */
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_dots.h"

#include <chrono>
#include <string>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using namespace std::chrono_literals;

ui::WidgetPtr NopayQuizDots::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList dots;
  for (int i = 0; i < props.count; ++i) {
    // Gaps stand only between dots: count 3 and index 1 give 6 + 6 + 18 + 6 + 6 = 42 in width.
    if (i > 0) dots.push_back(ui::SizedBox::create({.width = 6}));
    // The index counts from zero; one outside the count makes no dot wide.
    const bool current = i == props.index;
    dots.push_back(ui::AnimatedContainer::create(
        {.decoration = ui::BoxDecoration{.color = current ? kAccent : kText.withOpacity(0.22),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kDot / 2))},
         .width = current ? kCurrent : kDot,
         .height = kDot,
         .duration = 200ms}));
  }
  // The bars are hidden from readers, who get the label alone. It counts from one, so index 1 of 3
  // is spoken with n = 2.
  return ui::Semantics::create(
      {
       .container = true,
       .excludeSemantics = true,
       .label = npBcTr(texts, "quiz_progress",
                       {{"n", std::to_string(props.index + 1)}, {"total", std::to_string(props.count)}}),
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(dots)})});
}

}  // namespace korvel::app
