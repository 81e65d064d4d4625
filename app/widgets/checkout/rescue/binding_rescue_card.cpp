#include "app/widgets/checkout/rescue/binding_rescue_card.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

enum class Look { filled, outlined, accent };

ui::WidgetPtr rescueButton(const char* key, std::string label, std::function<void()> onPressed, Look look) {
  ui::ButtonStyle style{.cornerRadius = 12, .minWidth = 0, .minHeight = 46};
  ui::Color text = KorvelPalette::white;
  if (look == Look::filled) {
    style.backgroundColor = KorvelPalette::accentFace;
    style.foregroundColor = KorvelPalette::white;
  } else {
    text = look == Look::accent ? KorvelPalette::accent : KorvelPalette::white;
    style.foregroundColor = text;
    style.borderColor = look == Look::accent ? KorvelPalette::accent : KorvelPalette::mutedBlue;
  }
  ui::ButtonProps props{.key = ui::ValueKey<std::string>::make(key),
                        .onPressed = std::move(onPressed),
                        .style = style,
                        .child = ui::Text::create({.data = std::move(label),
                                                   .style = partText(text, 15, ui::FontWeight::w600),
                                                   .textAlign = ui::TextAlign::center})};
  ui::WidgetPtr button = look == Look::filled ? ui::WidgetPtr(ui::FilledButton::create(std::move(props)))
                                              : ui::WidgetPtr(ui::OutlinedButton::create(std::move(props)));
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .height = 46, .child = std::move(button)});
}

}  // namespace

ui::WidgetPtr BindingRescueCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList column{
      ui::Text::create({.data = props.title.value_or(texts.tr("binding_rescue_title")),
                        .style = partText(KorvelPalette::white, 17, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = texts.tr(props.onSberPay ? "binding_rescue_body" : "binding_rescue_body_site"),
                        .style = partText(KorvelPalette::muted, 14)})};
  auto add = [&column](ui::WidgetPtr button) {
    column.push_back(ui::SizedBox::create({.height = 10}));
    column.push_back(std::move(button));
  };
  if (props.onPayOnce) {
    add(rescueButton(kPayOnceKey, props.payOnceLabel.value_or(texts.tr("binding_rescue_pay_once")), props.onPayOnce,
                     Look::filled));
  }
  if (props.onSberPay) add(rescueButton(kSberPayKey, texts.tr("binding_rescue_sberpay"), props.onSberPay, Look::filled));
  if (props.onMirCard) {
    add(rescueButton(kMirCardKey, props.mirCardLabel.value_or(texts.tr("binding_rescue_mir_card")), props.onMirCard,
                     Look::outlined));
  }
  add(ui::Container::create({.key = ui::ValueKey<std::string>::make(kSiteFrameKey),
                             .child = rescueButton(kSiteKey, texts.tr("binding_rescue_site"), props.onSite, Look::outlined)}));
  if (props.onPromo && props.promoLabel) add(rescueButton(kPromoKey, *props.promoLabel, props.onPromo, Look::accent));
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.3)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

}  // namespace korvel::app
