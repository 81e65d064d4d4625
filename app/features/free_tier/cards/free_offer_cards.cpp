#include "app/features/free_tier/cards/free_offer_cards.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

// Two offer buttons side by side.
ui::WidgetPtr offerRow(ui::WidgetPtr first, ui::WidgetPtr second) {
  return ui::Row::create({.children = {ui::Expanded::create({.child = std::move(first)}),
                                       ui::SizedBox::create({.width = 8}),
                                       ui::Expanded::create({.child = std::move(second)})}});
}

// The offer's two choices side by side: the personal plan first, the shared one beside it.
ui::WidgetPtr tryPersonalOrShared(const toolkit::l10n::Localizations& texts, const std::function<void()>& onPersonal,
                                  const std::function<void()>& onShared) {
  return offerRow(FreePrimaryAction::create({.label = texts.tr("free_action_try_personal"),
                                             .onPressed = onPersonal,
                                             .color = KorvelPalette::accentFace,
                                             .compact = true}),
                  FreeOutlineAction::create({.label = texts.tr("free_action_try_shared"),
                                             .onPressed = onShared,
                                             .color = KorvelPalette::caption,
                                             .compact = true}));
}

std::string countdown(time::Duration left) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
  const auto h = seconds / 3600;
  const auto m = (seconds % 3600) / 60;
  const auto s = seconds % 60;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                static_cast<long long>(s));
  return buffer;
}

}  // namespace

ui::WidgetPtr FreeHomeUpgradeStrip::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  std::string detail;
  if (props.promoCode && !props.promoCode->empty()) {
    detail = texts.tr("free_strip_promo", {{"code", *props.promoCode},
                                           {"pct", std::to_string(props.discountPct.value_or(kFreeDefaultDiscountPct))}});
  } else if (props.trialOffered) {
    detail = texts.tr("free_strip_trial");
  } else {
    detail = texts.tr("free_action_try_shared");
  }
  ui::WidgetPtr strip = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::accentFace.withOpacity(0.22),
                                      .border = ui::Border::all(ui::BorderSide{
                                          .color = KorvelPalette::accent.withOpacity(0.6), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Row::create({.children = {
                                    ui::Icon::create({.icon = AppIcons::bolt, .size = 18, .color = KorvelPalette::caption}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Column::create({
                                                              .mainAxisSize = ui::MainAxisSize::min,
                                                              .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                              .children = {freeText(texts.tr("free_strip_title"), 14,
                                                                                KorvelPalette::white,
                                                                                ui::FontWeight::w700),
                                                                           freeText(detail, 12, KorvelPalette::caption)},
                                                          })}),
                                    // Points to the end of the row: to the left when it reads from right to left.
                                    ui::Icon::create({.icon = rtl ? ui::Icons::arrowBack : AppIcons::arrowForward,
                                                      .size = 18,
                                                      .color = KorvelPalette::caption}),
                                }}),
  });
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey), .child = pressable({.onPressed = props.onTap, .ringRadius = 14}, std::move(strip))});
}

ui::WidgetPtr FreeUpsellCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList children{
      FreeChip::create({.text = texts.tr("free_upsell_badge")}),
      freeText(texts.tr("free_upsell_title", {{"speed", std::to_string(props.unlockSpeedMbps)}}), 17, KorvelPalette::white,
           ui::FontWeight::w700),
      freeText(texts.tr("free_upsell_body"), 13, KorvelPalette::muted),
  };
  if (props.upsell && !props.upsell->personalMonth.empty()) {
    children.push_back(freeText(texts.tr("free_upsell_price", {{"price", props.upsell->personalMonth}}), 13,
                            KorvelPalette::caption, ui::FontWeight::w600));
  }
  children.push_back(tryPersonalOrShared(texts, props.onPersonal, props.onShared));
  ui::WidgetList links{ui::Expanded::create({.child = FreeOutlineAction::create({.label = texts.tr("free_action_compare"),
                                                                                 .onPressed = props.onCompare,
                                                                                 .color = KorvelPalette::muted,
                                                                                 .compact = true})})};
  if (props.onTrial) {
    links.push_back(ui::SizedBox::create({.width = 8}));
    links.push_back(ui::Expanded::create({.child = FreeOutlineAction::create({.key = keyOf(kTrialKey),
                                                                              .label = texts.tr("free_strip_trial"),
                                                                              .onPressed = props.onTrial,
                                                                              .color = KorvelPalette::caption,
                                                                              .compact = true})}));
  }
  children.push_back(ui::Row::create({.children = std::move(links)}));
  return ui::KeyedSubtree::create({.key = keyOf(kKey), .child = FreePanel::create({.children = std::move(children)})});
}

ui::WidgetPtr FreeUsageUpsellCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey),
       .child = FreePanel::create({.children = {
                                       freeText(texts.tr("free_usage_title"), 17, KorvelPalette::white, ui::FontWeight::w700),
                                       freeText(texts.tr("free_usage_body"), 13, KorvelPalette::muted),
                                       tryPersonalOrShared(texts, props.onPersonal, props.onShared),
                                   }})});
}

ui::WidgetPtr FreeFirstHourOfferCard::build(ui::BuildContext& context) const {
  if (props.deadline <= props.now) return ui::SizedBox::shrink();
  const auto& texts = ui::Localizations::of(context);
  const std::string code = props.promoCode.empty() ? std::string(kFreeDefaultPromoCode) : props.promoCode;
  const std::int64_t discount = props.discountPct < 1 ? kFreeDefaultDiscountPct : props.discountPct;
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey),
       .child = FreePanel::create(
           {.children = {
                FreeChip::create({.text = texts.tr("free_first_hour_left", {{"time", countdown(props.deadline - props.now)}})}),
                freeText(texts.tr("free_first_hour_title", {{"pct", std::to_string(discount)}}), 17, KorvelPalette::white,
                     ui::FontWeight::w700),
                freeText(texts.tr("free_first_hour_code", {{"code", code}}), 13, KorvelPalette::caption, ui::FontWeight::w600),
                tryPersonalOrShared(texts, props.onPersonal, props.onShared),
            }})});
}

ui::WidgetPtr FreeCommunityCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  return FreePanel::create({.children = {freeText(texts.tr("free_community_title"), 15, KorvelPalette::white,
                                              ui::FontWeight::w700),
                                         freeText(texts.tr("free_community_body"), 13, KorvelPalette::muted)}});
}

}  // namespace korvel::app
