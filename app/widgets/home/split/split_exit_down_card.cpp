/*
 * Builds the home card that warns about split exits that are down. The place names are joined into
 * one string, which fills the body text and also serves as the identity of the impression wrapped
 * around the card. The card holds no state: the close button and the pill call the handlers from
 * the props, and whoever supplies those decides what follows. A compact card loses the body text
 * and keeps everything else.
 */
#include "app/widgets/home/split/split_exit_down_card.h"

#include <limits>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kCloseSide = 32;
constexpr double kPillHeight = 44;

}  // namespace

ui::WidgetPtr SplitExitDownCard::build(ui::BuildContext& context) const {
  using detail::SplitExitPalette::amber;
  const auto& texts = ui::Localizations::of(context);
  std::string places;
  // The separator goes in front of a name once something has been collected: Oslo and Rome give
  // "Oslo, Rome", and an empty list gives an empty string. The names are joined before the compact
  // check because the impression needs them even when the body is not shown.
  for (const std::string& place : props.places) places += (places.empty() ? "" : ", ") + place;
  // Text beyond its line limit ends in an ellipsis, so a long list of places cannot stretch the
  // card without bound: the title stops at two lines, the body at three.
  auto text = [](const std::string& value, double size, ui::Color color, ui::FontWeight weight, int lines) {
    return ui::Text::create({.data = value,
                             .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight},
                             .maxLines = lines,
                             .overflow = ui::TextOverflow::ellipsis});
  };
  ui::WidgetList words{text(texts.tr("split_exit_down_title"), 15, KorvelPalette::white, ui::FontWeight::w700, 2)};
  // Without names the body sentence would have nothing to fill its placeholder, so the title then
  // stands alone, as on a compact card. The gap is added together with the body, which leaves no
  // spare space under a lone title.
  if (!props.compact && !places.empty()) {
    words.push_back(ui::SizedBox::create({.height = 4}));
    words.push_back(text(texts.tr("split_exit_down_body", {{"places", places}}), 13, KorvelPalette::muted,
                         ui::FontWeight::w400, 3));
  }
  // Expanded gives the words the width left between the icon and the close button, so long text
  // wraps instead of pushing the button out. Start alignment keeps both at the top when the words
  // take several lines.
  ui::WidgetPtr head = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {detail::RoundIcon::create({.icon = ui::Icons::error}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                       .children = std::move(words)})}),
                    detail::CloseButton::create({.onPressed = props.onDismiss, .size = kCloseSide})}});
  // The identity changes with the names and their order, so a further exit going down gives the
  // card a new one. Width is capped at 420 while height is unbounded, letting the card grow with
  // its text.
  return NoticeImpression::create({
      .reason = "split_exit_down",
      .severity = "warning",
      .presentation = "banner",
      .identity = places,
      .child = ui::ConstrainedBox::create({
          .constraints = ui::BoxConstraints(0, 420, 0, std::numeric_limits<double>::infinity()),
          .child = ui::Container::create({
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
              .decoration = ui::BoxDecoration{.color = amber.withOpacity(0.08),
                                              .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.7),
                                                                                        .width = 1}),
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = {head, ui::SizedBox::create({.height = 12}),
                                                        detail::PillButton::create(
                                                            {.key = ui::ValueKey<std::string>::make(kOpenKey),
                                                             .label = texts.tr("split_exit_card_button"),
                                                             .onPressed = props.onOpen,
                                                             .primary = true,
                                                             .height = kPillHeight})}}),
          }),
      }),
  });
}

}  // namespace korvel::app
