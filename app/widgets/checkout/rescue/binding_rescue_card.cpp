/*
 * Gathers the texts and buttons into one column and hands it to checkoutCard. The callbacks set in
 * the props decide which buttons are built, and the order of the if blocks in build is their order
 * on screen.
 */
#include "app/widgets/checkout/rescue/binding_rescue_card.h"

#include <string>
#include <utility>

#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

ui::WidgetPtr BindingRescueCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // value_or falls back only when the optional holds no value, so a title that is set but empty
  // stays empty.
  ui::WidgetList column{
      ui::Text::create({.data = props.title.value_or(texts.tr("binding_rescue_title")),
                        .style = partText(KorvelPalette::white, 17, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = texts.tr(props.onSberPay ? "binding_rescue_body" : "binding_rescue_body_site"),
                        .style = partText(KorvelPalette::muted, 14)})};
  // Puts the gap before the button, so the last one leaves no space under it. It writes to column
  // by reference, so every call must come before column is moved into the card.
  auto add = [&column](ui::WidgetPtr button) {
    column.push_back(ui::SizedBox::create({.height = 10}));
    column.push_back(std::move(button));
  };
  using Look = CardButtonLook;
  if (props.onPayOnce) {
    add(checkoutCardButton(keyed(kPayOnceKey), props.payOnceLabel.value_or(texts.tr("binding_rescue_pay_once")),
                           props.onPayOnce, Look::filled));
  }
  if (props.onSberPay) {
    add(checkoutCardButton(keyed(kSberPayKey), texts.tr("binding_rescue_sberpay"), props.onSberPay, Look::filled));
  }
  if (props.onMirCard) {
    add(checkoutCardButton(keyed(kMirCardKey), props.mirCardLabel.value_or(texts.tr("binding_rescue_mir_card")),
                           props.onMirCard, Look::outlined));
  }
  // Built without a condition: an empty onSite is passed on as it is.
  add(ui::Container::create(
      {.key = keyed(kSiteFrameKey),
       .child = checkoutCardButton(keyed(kSiteKey), texts.tr("binding_rescue_site"), props.onSite, Look::outlined)}));
  // The label has no default text, and testing it here is what makes the dereference valid.
  if (props.onPromo && props.promoLabel) {
    add(checkoutCardButton(keyed(kPromoKey), *props.promoLabel, props.onPromo, Look::accent));
  }
  return checkoutCard(keyed(kKey), std::move(column));
}

}  // namespace korvel::app
