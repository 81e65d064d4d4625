/*
 * Turns two speeds into a tappable amber card with a close button. The build step looks up the
 * texts of its context, has freeSpeedCapLines fill both speeds into them, and stacks the two
 * results between a bolt icon and the close button. The finished card is then wrapped for tapping
 * and keyed. Nothing is kept between builds: the speeds and both callbacks come from the props.
 */
#include "app/widgets/home/free/free_speed_cap_banner.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the border, the bolt icon and the second line, and at a tenth of its opacity by the
// card's fill, so changing it recolours them together.
constexpr ui::Color kAmber{0xFFFFB74D};

}  // namespace

// The numbers go in as plain digits without range checks or grouping, so 10 and 400 become "10"
// and "400". Only the first text receives "rate"; a translation of the second can use "unlock"
// alone.
std::pair<std::string, std::string> freeSpeedCapLines(const toolkit::l10n::Localizations& texts, std::int64_t rateMbps,
                                                       std::int64_t unlockMbps) {
  const std::string rate = std::to_string(rateMbps);
  const std::string unlock = std::to_string(unlockMbps);
  return {texts.tr("free_speed_cap_line", {{"rate", rate}, {"unlock", unlock}}),
          texts.tr("free_speed_cap_action", {{"unlock", unlock}})};
}

ui::WidgetPtr FreeSpeedCapBanner::build(ui::BuildContext& context) const {
  const auto [first, second] =
      freeSpeedCapLines(ui::Localizations::of(context), props.rateMbps, props.unlockMbps);
  // Each text may wrap once and then ends in an ellipsis, so a long translation adds at most one
  // extra row per text.
  auto line = [](const std::string& text, double size, ui::Color color, ui::FontWeight weight) {
    return ui::Text::create({.data = text,
                             .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight},
                             .maxLines = 2,
                             .overflow = ui::TextOverflow::ellipsis});
  };
  // The right padding is 4 against 12 on the left because the close button brings its own space: a
  // 16 icon in a 32 box leaves 8 on each side, and 4 + 8 = 12. Icon, gap and button take 22 + 10 +
  // 32 = 64, and the expanded column gets the remaining width.
  ui::WidgetPtr card = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 10, 4, 10)),
      .decoration = ui::BoxDecoration{.color = kAmber.withOpacity(0.10),
                                      .border = ui::Border::all(ui::BorderSide{.color = kAmber, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Row::create({.children = {
                                    ui::Icon::create({.icon = AppIcons::bolt, .size = 22, .color = kAmber}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Column::create({
                                                              .mainAxisSize = ui::MainAxisSize::min,
                                                              .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                              .children = {line(first, 13, KorvelPalette::white,
                                                                                ui::FontWeight::w600),
                                                                           ui::SizedBox::create({.height = 2}),
                                                                           line(second, 13, kAmber,
                                                                                ui::FontWeight::w700)},
                                                          })}),
                                    ui::IconButton::create({.key = ui::ValueKey<std::string>::make(kDismissKey),
                                                            .icon = ui::Icons::close,
                                                            .onPressed = props.onDismiss,
                                                            .iconSize = 16,
                                                            .size = 32,
                                                            .color = KorvelPalette::muted}),
                                }}),
  });
  // The ring radius repeats the card's corner radius of 14; change both together or the ring no
  // longer follows the corners. The card is moved here, so it can't be used afterwards.
  return ui::KeyedSubtree::create({.key = ui::ValueKey<std::string>::make(kKey),
                                   .child = pressable({.onPressed = props.onTap, .ringRadius = 14}, std::move(card))});
}

}  // namespace korvel::app
