#include "app/widgets/home/split/split_exit_down_card.h"

#include <limits>

#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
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

constexpr ui::Color kAmber{0xFFFFB74D};

}  // namespace

ui::WidgetPtr SplitExitDownCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  std::string places;
  for (const std::string& place : props.places) places += (places.empty() ? "" : ", ") + place;
  auto text = [](const std::string& value, double size, ui::Color color, ui::FontWeight weight, int lines) {
    return ui::Text::create({.data = value,
                             .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight},
                             .maxLines = lines,
                             .overflow = ui::TextOverflow::ellipsis});
  };
  ui::WidgetList body{ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = ui::Icons::error, .size = 20, .color = kAmber}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = text(texts.tr("split_exit_down_title"), 15, KorvelPalette::white,
                                                        ui::FontWeight::w700, 2)}),
                    ui::IconButton::create({.key = ui::ValueKey<std::string>::make(kDismissKey),
                                            .icon = ui::Icons::close,
                                            .onPressed = props.onDismiss,
                                            .iconSize = 16,
                                            .size = 32,
                                            .color = KorvelPalette::muted})}})};
  if (!props.compact && !places.empty()) {
    body.push_back(text(texts.tr("split_exit_down_body", {{"places", places}}), 13, KorvelPalette::muted,
                        ui::FontWeight::w400, 3));
  }
  body.push_back(FreeOutlineAction::create({.key = ui::ValueKey<std::string>::make(kOpenKey),
                                            .label = texts.tr("split_exit_down_open"),
                                            .onPressed = props.onOpen,
                                            .color = kAmber,
                                            .compact = true}));
  ui::WidgetList spaced;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (i > 0) spaced.push_back(ui::SizedBox::create({.height = 8}));
    spaced.push_back(body[i]);
  }
  return NoticeImpression::create({
      .reason = "split_exit_down",
      .severity = "warning",
      .presentation = "banner",
      .identity = places,
      .child = ui::ConstrainedBox::create({
          .constraints = ui::BoxConstraints(0, 420, 0, std::numeric_limits<double>::infinity()),
          .child = ui::Container::create({
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
              .decoration = ui::BoxDecoration{.color = kAmber.withOpacity(0.08),
                                              .border = ui::Border::all(ui::BorderSide{.color = kAmber.withOpacity(0.7),
                                                                                        .width = 1}),
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(spaced)}),
          }),
      }),
  });
}

}  // namespace korvel::app
