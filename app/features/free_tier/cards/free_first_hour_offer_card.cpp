/*
 * Draws a discount card whose texts follow the time left until a given deadline. Each build reads
 * the executor's wall clock, subtracts it from the deadline and hands the remainder to
 * freeFirstHourTexts, which returns either a full set of texts or nothing. The state holds just
 * the ticking, started in initState and stopped in dispose; the countdown itself is not stored, so
 * a late or missed tick cannot make it drift. The text functions take the remaining time as an
 * argument and read no clock, so the same input gives the same text.
 */
#include "app/features/free_tier/cards/free_first_hour_offer_card.h"

#include <algorithm>
#include <cstdio>

#include "app/features/free_tier/cards/free_inline_text.h"
#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/home/animation/ticking.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* key) { return ui::ValueKey<std::string>::make(key); }

// One colour serves the badge's icon and text at full strength and its background at 16 % opacity,
// which keeps the three in step.
constexpr ui::Color kOfferTint{0xFFFFB86B};

class FreeFirstHourOfferCardState final : public ui::State<FreeFirstHourOfferCard> {
 public:
  // The ticking gets a weak reference, so handing it over does not extend the state's life.
  // weak_from_this works only on an object owned by a shared_ptr, and createState provides that.
  void initState() override { _ticking.start(weak_from_this(), FreeFirstHourOfferCard::kTick); }
  void dispose() override { _ticking.stop(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& props = widget().props;
    // The time comes from the current executor's clock, not straight from the system, so whatever
    // clock drives the executor also drives the countdown. The deadline must be wall time on that
    // same clock.
    const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
    const std::optional<FreeFirstHourTexts> shown =
        freeFirstHourTexts(ui::Localizations::of(context), props, props.deadline - now);
    // An ended offer takes up no space, while the state stays in place. If a rebuild brings a
    // later deadline, the card appears again without being created anew.
    if (!shown) return ui::SizedBox::shrink();
    const auto& texts = ui::Localizations::of(context);
    return ui::KeyedSubtree::create(
        {.key = keyOf(FreeFirstHourOfferCard::kKey),
         .child = FreePanel::create(
             {.children =
                  {ui::Container::create({
                       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4})),
                       .decoration = ui::BoxDecoration{.color = kOfferTint.withOpacity(0.16),
                                                       .borderRadius =
                                                           ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
                       .child = ui::Row::create(
                           {.mainAxisSize = ui::MainAxisSize::min,
                            .children = {ui::Icon::create({.icon = AppIcons::schedule, .size = 14, .color = kOfferTint}),
                                         ui::SizedBox::create({.width = 6}),
                                         ui::Flexible::create({.child = freeText(shown->badge, 11, kOfferTint,
                                                                                 ui::FontWeight::w700)})}}),
                   }),
                   freeText(shown->title, 17, KorvelPalette::white, ui::FontWeight::w700),
                   freeText(shown->body, 13, KorvelPalette::muted),
                   ui::Wrap::create(
                       {.spacing = 8,
                        .runSpacing = 8,
                        .children = {FreePrimaryAction::create({.key = keyOf(FreeFirstHourOfferCard::kPersonalKey),
                                                                .label = shown->personal,
                                                                .onPressed = props.onPersonal,
                                                                .color = KorvelPalette::accentFace,
                                                                .compact = true}),
                                     FreeOutlineAction::create({.key = keyOf(FreeFirstHourOfferCard::kSharedKey),
                                                                .label = sharedOfferLabel(texts, props.upsell),
                                                                .onPressed = props.onShared,
                                                                .color = KorvelPalette::caption,
                                                                .compact = true})}})}})});
  }

 private:
  Ticking _ticking;
};

}  // namespace

// The cast drops fractions, so 59.9 seconds show as 00:00:59. For example 3725 seconds give 3725 /
// 3600 = 1 hour, 125 / 60 = 2 minutes and 5 seconds, "01:02:05". Negative time gives "00:00:00",
// and anything above a day stays at "24:00:00".
std::string freeOfferCountdown(time::Duration remaining) {
  const std::int64_t seconds =
      std::clamp<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, 86400);
  // After the clamp each field has two digits, so the text needs 8 characters and a terminator.
  // The casts to long long match %lld on platforms where int64_t is another type.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
  return buffer;
}

std::optional<FreeFirstHourTexts> freeFirstHourTexts(const toolkit::l10n::Localizations& texts,
                                                     const FreeFirstHourOfferCardProps& props, time::Duration remaining) {
  // Whole seconds are compared, so 0.9 seconds counts as 0 and ends the offer, as does a deadline
  // already passed. The lowest countdown this function can return is therefore 00:00:01.
  if (std::chrono::duration_cast<std::chrono::seconds>(remaining).count() < 1) return std::nullopt;
  FreeFirstHourTexts out;
  // 1380 minutes are 23 hours. The cast drops seconds: 23:00:00 left still counts as the first
  // hour, while 22:59:59 is 1379 minutes and does not. A deadline more than 24 hours away also
  // counts.
  out.firstHour = std::chrono::duration_cast<std::chrono::minutes>(remaining).count() >= 1380;
  const std::string code = props.promoCode.empty() ? std::string(kFreeDefaultPromoCode) : props.promoCode;
  // Zero and negative percentages are replaced as well, so a caller that leaves the field at its
  // initial 0 gets the default of 20.
  const std::string pct = std::to_string(props.discountPct < 1 ? kFreeDefaultDiscountPct : props.discountPct);
  // Empty both without an upsell and when the upsell has no monthly sum for SHARED; the body text
  // below treats the two alike.
  const std::optional<std::string> shared = props.upsell ? props.upsell->sharedMonthSum() : std::nullopt;
  out.countdown = freeOfferCountdown(remaining);
  // With the defaults and an hour left this is "20% (START20) · 01:00:00". The minus sign is not
  // part of it, since the Chinese badge puts a plain hyphen in front and the others a true minus
  // sign.
  const std::string offer = pct + "% (" + code + ") \u00B7 " + out.countdown;
  // Chinese uses one badge for the whole 24 hours, so it is built once and given to both branches;
  // firstHour changes only the Russian and English wording.
  const std::string chinese = "FREE 限时特惠 \u00B7 -" + offer;
  out.badge = out.firstHour ? freeInlineText(texts, {.ru = "ПЕРВЫЙ ЧАС FREE \u00B7 \u2212" + offer,
                                                     .zh = chinese,
                                                     .en = "FIRST HOUR ON FREE \u00B7 \u2212" + offer})
                            : freeInlineText(texts, {.ru = "ПРЕДЛОЖЕНИЕ 24 Ч \u00B7 \u2212" + offer,
                                                     .zh = chinese,
                                                     .en = "24H FREE OFFER \u00B7 \u2212" + offer});
  out.title = freeInlineText(texts, {.ru = "Скидка \u2212" + pct + "% на личный сервер PERSONAL по коду " + code,
                                     .zh = "使用优惠码 " + code + " 享 PERSONAL 专属服务器 \u2212" + pct + "% 优惠",
                                     .en = "Get \u2212" + pct + "% on your own PERSONAL server with code " + code});
  // Without a monthly sum, Russian and English still name SHARED but leave out its price, while
  // Chinese drops the whole clause. The speeds, the device count and the 24 hours are fixed in the
  // sentences and do not follow the props, so a change of plan has to be made in all three
  // languages.
  out.body = freeInlineText(
      texts,
      {.ru = "В тарифе FREE скорость ограничена 10 Мбит/с. В первые 24 часа после активации FREE действует скидка \u2212" +
             pct + "% на PERSONAL (до 400 Мбит/с, отдельный IP, до 5 устройств)" +
             (shared ? " или тариф SHARED за " + *shared + "/мес." : std::string(" или тариф SHARED")) + ".",
       .zh = "FREE 限速 10 Mbps。激活后 24 小时内升级 PERSONAL（最高 400 Mbps、独立 IP）享 \u2212" + pct + "% 优惠" +
             (shared ? "，或选择 SHARED（" + *shared + "/月）" : std::string()) + "。",
       .en = "FREE is capped at 10 Mbps. For the first 24 hours after activating FREE, get \u2212" + pct +
             "% off PERSONAL (up to 400 Mbps, dedicated IP, up to 5 devices)" +
             (shared ? " or choose SHARED for " + *shared + "/mo" : std::string(" or choose SHARED")) + "."});
  // Made of the plan name, percentage and code alone, so it needs no choice of language.
  out.personal = "PERSONAL \u2212" + pct + "% (" + code + ")";
  return out;
}

// The state must be made as a shared_ptr, because initState takes a weak reference to it.
std::shared_ptr<ui::StateBase> FreeFirstHourOfferCard::createState() const {
  return std::make_shared<FreeFirstHourOfferCardState>();
}

}  // namespace korvel::app
