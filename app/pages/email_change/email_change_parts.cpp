#include "app/pages/email_change/email_change_parts.h"

#include <algorithm>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::email_change_parts {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kBlue{0xFF3D7BFF};
constexpr ui::Color kViolet{0xFF7B4DFF};
constexpr ui::Color kRed{0xFFE53935};
constexpr ui::Color kGreen{0xFF2EB872};
constexpr ui::Color kDim{0x55FFFFFF};

ui::Color toneColor(CardTone tone) {
  switch (tone) {
    case CardTone::error:
      return kRed;
    case CardTone::ok:
      return kGreen;
    case CardTone::neutral:
      break;
  }
  return kBlue;
}

ui::Color withAlpha(ui::Color c, std::uint32_t alpha) { return ui::Color((c.value() & 0x00FFFFFFu) | (alpha << 24)); }

}  // namespace

ui::WidgetPtr cardText(std::string text, ui::Color color, double size, ui::FontWeight weight,
                       std::optional<ui::TextAlign> align, ui::KeyRef key) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = color,
                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = size,
                                                  .fontWeight = weight,
                                                  .height = 1.3},
                           .textAlign = align});
}

ui::WidgetPtr infoCard(ui::IconData icon, std::string text, CardTone tone, ui::KeyRef key) {
  const ui::Color accent = toneColor(tone);
  ui::WidgetPtr tile = ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = withAlpha(accent, 0x33), .borderRadius = ui::BorderRadius::circular(10)},
       .width = 36,
       .height = 36,
       .child = ui::Center::create({.child = ui::Icon::create({.icon = icon, .size = 20, .color = accent})})});
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = withAlpha(accent, 0x99)}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center,
                                 .children = {tile, ui::SizedBox::create({.width = 12}),
                                              ui::Expanded::create({.child = cardText(std::move(text), KorvelPalette::white, 14)})}})});
}

ui::WidgetPtr badge(ui::IconData icon, bool ok) {
  const double size = ok ? 72 : 64;
  return ui::Container::create(
      {.decoration = ok ? ui::BoxDecoration{.color = kGreen, .shape = ui::BoxShape::circle}
                        : ui::BoxDecoration{.gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                           .end = ui::Alignment::bottomRight,
                                                                           .colors = {kBlue, kViolet}},
                                            .shape = ui::BoxShape::circle},
       .width = size,
       .height = size,
       .child = ui::Center::create({.child = ui::Icon::create({.icon = icon, .size = size / 2, .color = KorvelPalette::white})})});
}

ui::WidgetPtr stepper(int current, std::vector<std::string> labels) {
  ui::WidgetList circles;
  ui::WidgetList names;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool before = index < current;
    const bool now = index == current;
    if (i > 0) {
      circles.push_back(ui::Expanded::create({.child = ui::Container::create(
          {.color = index <= current ? kBlue : kDim, .height = 2})}));
    }
    ui::WidgetPtr mark = before ? ui::Icon::create({.icon = ui::Icons::check, .size = 16, .color = KorvelPalette::white})
                                : cardText(std::to_string(index + 1), now ? KorvelPalette::white : KorvelPalette::muted,
                                           13, ui::FontWeight::w600);
    circles.push_back(ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = before ? kBlue : now ? withAlpha(kBlue, 0x55) : KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = before || now ? kBlue : kDim, .width = now ? 2.0 : 1.0}),
                                         .shape = ui::BoxShape::circle},
         .width = 28,
         .height = 28,
         .child = ui::Center::create({.child = mark})}));
    names.push_back(ui::Expanded::create({.child = cardText(labels[i], before || now ? KorvelPalette::white : KorvelPalette::muted,
                                                            12, ui::FontWeight::w500, ui::TextAlign::center)}));
  }
  return ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 28}),
                                         .child = ui::Row::create({.children = circles})}),
                    ui::SizedBox::create({.height = 6}), ui::Row::create({.children = names})}});
}

ui::WidgetPtr resendWait(std::string text, double fraction, ui::KeyRef key) {
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Text::create({.data = std::move(text),
                                           .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 13},
                                           .textAlign = ui::TextAlign::center,
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis}),
                         ui::SizedBox::create({.height = 8}),
                         ui::LinearProgressIndicator::create({.value = std::clamp(fraction, 0.0, 1.0),
                                                              .color = kBlue,
                                                              .backgroundColor = kDim})}})});
}

ui::WidgetPtr outlinePill(std::string text, std::function<void()> action, ui::KeyRef key) {
  return ui::SizedBox::create(
      {.width = 320,
       .height = 48,
       .child = ui::OutlinedButton::create(
           {.key = std::move(key),
            .onPressed = std::move(action),
            .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::white, .borderColor = kBlue},
            .child = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown,
                                            .child = ui::Text::create({.data = std::move(text), .maxLines = 1})})})});
}

ui::WidgetPtr codeFieldFrame(ui::WidgetPtr field, bool error) {
  return ui::Container::create(
      {.padding = ui::EdgeInsets::all(2),
       .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = error ? kRed : ui::Color(0x00000000), .width = 1.5}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = std::move(field)});
}

}  // namespace korvel::app::email_change_parts
