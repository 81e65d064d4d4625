/*
 * Builds three offers for users of the free plan: a card of selling points, a one-line strip for
 * the home page and a card for frequent users. Texts are put together first, in plain functions
 * for the selling points and the strip, and the build methods then place them in panels with
 * shared button helpers. In the upsell card an empty callback also means that its button is left
 * out, so the callbacks decide the layout as well as the actions. Prices, limits and codes are
 * optional inputs, and a missing one either falls back to a default or removes its part of the
 * text.
 */
#include "app/features/free_tier/cards/free_offer_cards.h"

#include "app/features/free_tier/cards/free_inline_text.h"
#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* key) { return ui::ValueKey<std::string>::make(key); }

// The tint of the upsell card's own panel.
constexpr ui::Color kUpsellTint{0xFF1B2A52};

// Buttons that do not fit side by side continue on the next line, with the same gap of 8 in both
// directions.
ui::WidgetPtr flowing(ui::WidgetList buttons) {
  return ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)});
}

ui::WidgetPtr outlined(const char* key, std::string label, std::function<void()> onPressed, ui::Color color) {
  return FreeOutlineAction::create(
      {.key = keyOf(key), .label = std::move(label), .onPressed = std::move(onPressed), .color = color, .compact = true});
}

ui::WidgetPtr filled(const char* key, std::string label, std::function<void()> onPressed) {
  return FreePrimaryAction::create({.key = keyOf(key),
                                    .label = std::move(label),
                                    .onPressed = std::move(onPressed),
                                    .color = KorvelPalette::accentFace,
                                    .compact = true});
}

}  // namespace

// The order is fixed: trial, speed, SHARED price, yearly discount. Speed and the yearly discount
// are always included, so the line has at least two points; the other two appear only when they
// apply.
std::string freeUpsellSellingPoints(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell,
                                    std::int64_t speedMbps, bool withTrial) {
  std::vector<std::string> points;
  if (withTrial) points.push_back(texts.tr("free_upsell_trial_short"));
  points.push_back(texts.tr("free_upsell_speed_short", {{"speed", std::to_string(speedMbps)}}));
  // The condition tests whether there is a sum, not its content. Without an upsell, or with one
  // that has no sum, the point is left out instead of showing an empty price.
  if (const std::optional<std::string> shared = upsell ? upsell->sharedMonthSum() : std::nullopt) {
    points.push_back(texts.tr("free_upsell_shared_short", {{"price", *shared}}));
  }
  // The 25 % is written into the text while the code comes from a constant, so a new yearly offer
  // means changing both together.
  points.push_back(std::string("\u221225% ") + kFreeAnnualPromoCode);
  std::string line;
  // The bullet is placed before a point once the line has content, so none stands at the start or
  // the end.
  for (const std::string& point : points) line += (line.empty() ? "" : " \u2022 ") + point;
  return line;
}

// kKey marks the title inside the card, while the caller's own key goes to the panel. A search for
// kKey therefore finds the title's subtree and not the whole card.
ui::WidgetPtr FreeUpsellCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList children{
      ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4})),
          .decoration = ui::BoxDecoration{.border = ui::Border::all(ui::BorderSide{
                                              .color = KorvelPalette::caption.withOpacity(0.45), .width = 1}),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
          .child = freeText(freeUpsellSellingPoints(texts, props.upsell, props.speedMbps, bool(props.onTrial)), 11,
                            KorvelPalette::caption, ui::FontWeight::w600),
      }),
      ui::KeyedSubtree::create(
          {.key = keyOf(kKey),
           .child = freeText(texts.tr("free_upsell_title", {{"speed", std::to_string(props.speedMbps)}}), 17,
                             KorvelPalette::white, ui::FontWeight::w700)}),
      freeText(texts.tr("free_upsell_text"), 13, KorvelPalette::muted),
  };
  // With exactly two buttons, SHARED and PERSONAL, they share one row at equal width. A trial or
  // compare button, or a missing SHARED action, leads to the flowing layout, since three or four
  // equal columns would leave little room for the labels.
  if (!props.onTrial && !props.onCompare && props.onShared) {
    children.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = outlined(kSharedKey, texts.tr("free_action_try_shared"), props.onShared,
                                                              KorvelPalette::caption)}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = filled(kPersonalKey, texts.tr("free_action_try_personal"),
                                                            props.onPersonal)})}}));
  } else {
    // One button in the group is filled. The trial takes that place when it is offered and
    // PERSONAL is then outlined; otherwise PERSONAL is the filled one. With onTrial and onShared
    // set, the order is trial (filled), SHARED, PERSONAL (both outlined).
    ui::WidgetList buttons;
    if (props.onTrial) buttons.push_back(filled(kTrialKey, texts.tr("free_upsell_trial_short"), props.onTrial));
    if (props.onShared) {
      buttons.push_back(outlined(kSharedKey, texts.tr("free_action_try_shared"), props.onShared, KorvelPalette::caption));
    }
    if (props.onTrial) {
      buttons.push_back(
          outlined(kPersonalKey, texts.tr("free_action_try_personal"), props.onPersonal, KorvelPalette::caption));
    } else {
      buttons.push_back(filled(kPersonalKey, texts.tr("free_action_try_personal"), props.onPersonal));
    }
    if (props.onCompare) {
      buttons.push_back(outlined(kCompareKey, texts.tr("free_action_compare"), props.onCompare, KorvelPalette::mutedBlue));
    }
    children.push_back(flowing(std::move(buttons)));
  }
  return FreePanel::create({.key = props.key, .children = std::move(children), .background = kUpsellTint});
}

std::string freeHomeUpgradeStripLine(const toolkit::l10n::Localizations& texts, const FreeHomeUpgradeStripProps& props) {
  // The sentence itself exists in Russian and English, and every other language gets the English
  // one. The parts fetched through texts.tr still follow the current language.
  const bool russian = text::asciiLower(texts.languageCode()) == "ru";
  const std::optional<FreeVpnLimits>& limits = props.limits;
  // The days are left out when the limits are unknown, or when a paid plan has unlocked the free
  // one and the count no longer matters. A count of 0 is a value like any other and is shown.
  const std::optional<std::int64_t> left =
      limits && !limits->freeUnlockedByPaid ? limits->freeDaysLeft : std::optional<std::int64_t>();
  const std::string period = std::to_string(limits ? limits->periodDays : FreeVpnLimits::kDefaultPeriodDays);
  const std::string rate = std::to_string(limits ? limits->rateMbps : FreeVpnLimits::kFallbackRateMbps);
  // Only a missing percentage gets the default here. A given value, 0 included, is printed as it
  // is.
  const std::string pct = std::to_string(props.discountPct.value_or(kFreeDefaultDiscountPct));
  const std::optional<std::string> shared = props.upsell ? props.upsell->sharedMonthSum() : std::nullopt;
  // An empty code is treated like a missing one, which keeps empty brackets and a discount without
  // a code out of the line.
  const bool hasPromo = props.promoCode && !props.promoCode->empty();

  std::string days;
  // With 5 days left of 30 the English prefix is "5 of 30d FREE left · ". It ends with its own
  // separator, so leaving it out needs no change to the text that follows.
  if (left) {
    days = russian ? "Осталось " + std::to_string(*left) + " из " + period + " дн. FREE \u00B7 "
                   : std::to_string(*left) + " of " + period + "d FREE left \u00B7 ";
  }
  // Starts with a separator because it is only used after the SHARED price. When the code stands
  // alone, the last branch below writes it in its own order, code first.
  const std::string promo = hasPromo ? " \u00B7 \u2212" + pct + "% (" + *props.promoCode + ")" : std::string();
  std::string offer;
  // One offer is shown at most, by rank: the trial, then the SHARED price with any promo code
  // added, then the code alone. An available trial therefore hides both price and code, and with
  // none of the three the brackets disappear.
  if (props.trialAvailable) {
    offer = " (" + texts.tr("free_upsell_trial_short") + ")";
  } else if (shared) {
    offer = " (" + texts.tr("free_upsell_shared_short", {{"price", *shared}}) + promo + ")";
  } else if (hasPromo) {
    offer = " (" + *props.promoCode + " \u2212" + pct + "%)";
  }
  if (russian) return days + "Лимит FREE: " + rate + " Мбит/с \u00B7 Включить до 400 Мбит/с" + offer + " \u2192";
  // With no days, a rate of 10, no trial, no SHARED price and START20 at 20 %, the result is "FREE
  // cap: 10 Mbps · Unlock up to 400 Mbps (START20 −20%) →". The rate follows the limits, while the
  // 400 is fixed text.
  return days + "FREE cap: " + rate + " Mbps \u00B7 Unlock up to 400 Mbps" + offer + " \u2192";
}

ui::WidgetPtr FreeHomeUpgradeStrip::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetPtr strip = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::accentFace.withOpacity(0.22),
                                      .border = ui::Border::all(ui::BorderSide{
                                          .color = KorvelPalette::accent.withOpacity(0.6), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Text::create({.data = freeHomeUpgradeStripLine(texts, props),
                                 .style = ui::TextStyle{.color = KorvelPalette::white,
                                                        .fontFamily = KorvelPalette::kFontFamily,
                                                        .fontSize = 13,
                                                        .fontWeight = ui::FontWeight::w600},
                                 .textAlign = ui::TextAlign::center}),
  });
  // The ring radius of 14 repeats the corner radius of the container, so the ring follows the
  // strip's outline; change the two together.
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey), .child = pressable({.onPressed = props.onTap, .ringRadius = 14}, std::move(strip))});
}

ui::WidgetPtr FreeUsageUpsellCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // This card always names the default code and takes none from its props. The −20% below is
  // written out in each text, and as "8 折" (80 % of the price) in Chinese, so a change to the
  // default code or percentage must be carried into these strings by hand.
  const std::string code = kFreeDefaultPromoCode;
  const std::string title = freeInlineText(texts, {.ru = "Вы пользуетесь VPN каждый день — возьмите свой сервер и IP",
                                                   .zh = "您每天都在使用 VPN — 获取您的专属服务器和独立 IP",
                                                   .en = "You use VPN every day — get your own server and dedicated IP"});
  const std::string body = freeInlineText(
      texts,
      {.ru = "В тарифе FREE общий IP и лимит 10 Мбит/с. На PERSONAL сервер и IP принадлежат только вам: скорость до "
             "400 Мбит/с, все протоколы и до 5 устройств (скидка −20% по промокоду " +
             code + ").",
       .zh = "FREE 为共享 IP 且限速 10 Mbps。升级 PERSONAL 即可独享服务器与独立 IP，最高 400 Mbps，支持全部协议与 5 "
             "台设备（优惠码 " +
             code + " 享 8 折）。",
       .en = "FREE uses a shared IP capped at 10 Mbps. With PERSONAL, the server and IP are yours alone: up to 400 Mbps, "
             "all protocols, and up to 5 devices (−20% with code " +
             code + ")."});
  const std::string personal = freeInlineText(texts, {.ru = "Взять свой сервер (−20% " + code + ")",
                                                      .zh = "获取专属服务器 (−20% " + code + ")",
                                                      .en = "Get Your Own Server (−20% " + code + ")"});
  // In the heading row the icon and gap take 30 and the Expanded title gets the remaining width,
  // so a long title wraps beside the icon. Aligning to the start keeps the icon level with the
  // first line.
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey),
       .child = FreePanel::create(
           {.children = {ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                          .children = {ui::Icon::create({.icon = AppIcons::shield, .size = 20,
                                                                         .color = KorvelPalette::caption}),
                                                       ui::SizedBox::create({.width = 10}),
                                                       ui::Expanded::create({.child = freeText(title, 16, KorvelPalette::white,
                                                                                               ui::FontWeight::w700)})}}),
                         freeText(body, 13, KorvelPalette::muted),
                         flowing({filled(kPersonalKey, personal, props.onPersonal),
                                  outlined(kSharedKey, sharedOfferLabel(texts, props.upsell), props.onShared,
                                           KorvelPalette::caption)})}})});
}

}  // namespace korvel::app
