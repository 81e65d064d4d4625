#include "app/features/nopay/home/items/nopay_trial_card.h"

#include <string>
#include <utility>

#include "app/features/nopay/home/items/nopay_item_texts.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kCardFill{0xFF141E33};
constexpr ui::Color kCardBorder{0xFF26344F};

}  // namespace

ui::WidgetPtr NopayTrialCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const NopayCardTexts t = nopayCardTexts(props.view);
  const double pad = props.compact ? 10 : 14;
  ui::WidgetList column;
  column.push_back(ui::Text::create({.data = texts.tr(t.titleKey, t.titleArgs),
                                     .style = ui::TextStyle{.color = KorvelPalette::white,
                                                            .fontSize = props.compact ? 15.0 : 16.0,
                                                            .fontWeight = ui::FontWeight::w600}}));
  if (t.showsPlace) {
    column.push_back(ui::SizedBox::create({.height = 6}));
    column.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = ui::GestureDetector::create(
                                                {.onTap = props.onPlace,
                                                 .child = ui::Text::create(
                                                     {.data = props.view.exit.label(),
                                                      .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                                             .fontSize = 14},
                                                      .maxLines = 1,
                                                      .overflow = ui::TextOverflow::ellipsis})})}),
                      ui::GestureDetector::create(
                          {.key = ui::ValueKey<std::string>::make(kChangeKey),
                           .onTap = props.onChangePlace,
                           .child = ui::Text::create(
                               {.data = texts.tr("nopay.a4.change"),
                                .style = ui::TextStyle{.color = KorvelPalette::accent, .fontSize = 14}})})}}));
  }
  if (t.actionKey) {
    column.push_back(ui::SizedBox::create({.height = props.compact ? 8.0 : 12.0}));
    column.push_back(TextByIconButton::create({.key = ui::ValueKey<std::string>::make(kActionKey),
                                               .label = texts.tr(*t.actionKey),
                                               .onPressed = props.onAction,
                                               .height = props.compact ? 44.0 : 50.0,
                                               .fit = true}));
  }
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(pad)),
       .decoration = ui::BoxDecoration{.color = kCardFill,
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

}  // namespace korvel::app
