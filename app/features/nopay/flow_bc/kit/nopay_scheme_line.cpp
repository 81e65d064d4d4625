/*
 * Builds one flat list of words and arrows and hands it to a Wrap, so a long route can break
 * between any two of them. The reading direction picks the arrow glyph once per build, and each
 * arrow is keyed by the index of the step it leads to.
 */
#include "app/features/nopay/flow_bc/kit/nopay_scheme_line.h"

#include <string>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

// Arrows point along the reading direction.
const ui::IconData kArrowBack{0xe5c4};

}  // namespace

ui::WidgetPtr NopaySchemeLine::build(ui::BuildContext& context) const {
  const bool rtl = ui::Directionality::maybeOf(context) == ui::TextDirection::rtl;
  ui::WidgetList parts;
  for (std::size_t i = 0; i < props.steps.size(); ++i) {
    if (i > 0) {
      // Arrow i stands before step i, so i == 1 is the hop from the first step to the second. With
      // four steps and `direct` set, arrow 1 is muted while arrows 2 and 3 keep the accent.
      const bool dimmed = props.direct && i == 1;
      parts.push_back(ui::Icon::create({.key = ui::ValueKey<std::string>::make("nopay-scheme-arrow-" + std::to_string(i)),
                                        .icon = rtl ? kArrowBack : kArrow,
                                        .size = 14,
                                        .color = dimmed ? kMuted.withOpacity(0.35) : kAccent}));
    }
    parts.push_back(ui::Text::create({.data = props.steps[i], .style = kitText(13, kText, ui::FontWeight::w600)}));
  }
  return ui::Wrap::create({.spacing = 6,
                           .runSpacing = 4,
                           .crossAxisAlignment = ui::WrapCrossAlignment::center,
                           .children = std::move(parts)});
}

}  // namespace korvel::app
