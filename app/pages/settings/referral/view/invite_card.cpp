#include <chrono>
#include <utility>

#include "app/pages/settings/referral/invite/invite_tariff_options.h"
#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/pages/settings/referral/view/referral_view_rules.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using Weak = ReferralPageState::Weak;

namespace {

constexpr std::chrono::milliseconds kPromoLookChange{180};

ui::WidgetPtr line(const std::string& text, ui::Color color, double size,
                   ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create(
      {.data = text, .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

ui::WidgetPtr planTile(const toolkit::l10n::Localizations& t, const InviteTariffOption& option, bool selected,
                       bool busy, std::function<void()> onTap) {
  const std::string name(inviteTariffName(option.tariff));
  ui::WidgetList words = {line(t.tr("referral_plan_" + name), KorvelPalette::white, 15, ui::FontWeight::w600)};
  if (option.comingSoon) {
    words.push_back(line(t.tr("referral_plan_coming_soon"), KorvelPalette::muted, 12));
  } else if (!option.available) {
    words.push_back(line(t.tr("referral_plan_unavailable"), KorvelPalette::muted, 12));
  }
  ui::WidgetList row = {ui::Expanded::create(
      {.child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(words)})})};
  if (option.promoPrice) {
    row.push_back(ui::Text::create(
        {.data = option.price.value_or(""),
         .style = ui::TextStyle{
             .color = KorvelPalette::muted, .fontSize = 12, .decoration = ui::TextDecoration::lineThrough}}));
    row.push_back(ui::SizedBox::create({.width = 6}));
    row.push_back(line(*option.promoPrice, kReferralGreen, 15, ui::FontWeight::w700));
  } else if (option.price) {
    row.push_back(line(*option.price, KorvelPalette::white, 15, ui::FontWeight::w700));
  }
  if (selected) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(busy ? ui::WidgetPtr(ui::SizedBox::create(
                             {.width = 18,
                              .height = 18,
                              .child = ui::CircularProgressIndicator::create({.strokeWidth = 2, .size = 18})}))
                       : ui::WidgetPtr(ui::Icon::create(
                             {.icon = AppIcons::checkCircle, .size = 20, .color = KorvelPalette::accent})));
  }
  ui::WidgetPtr tile = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10}),
       .decoration =
           ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.14) : KorvelPalette::base,
                             .border = ui::Border::all(
                                 {.color = selected ? KorvelPalette::accent : ui::Color(0x26FFFFFF), .width = 1}),
                             .borderRadius = ui::BorderRadius::circular(12)},
       .margin = ui::EdgeInsets::only({.bottom = 8}),
       .child = ui::Row::create({.children = std::move(row)})});
  if (!option.available) tile = ui::Opacity::create({.opacity = 0.55, .child = std::move(tile)});
  return referralTappable(referralKey(ReferralPage::planKey(name)),
                          option.available && !busy ? std::move(onTap) : std::function<void()>{}, std::move(tile));
}

ui::WidgetPtr promoRow(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                       const ReferralInviteePromo& promo) {
  Weak weak = page.self();
  const bool active = promo.available;
  const bool on = active && page._promoOverride.value_or(promo.enabled);
  const std::string percent = std::to_string(promo.percent);
  ui::WidgetList words = {
      line(t.tr("referral_invitee_promo_title", {{"percent", percent}}), KorvelPalette::white, 15,
           ui::FontWeight::w600),
      line(t.tr("referral_invitee_promo_hint", {{"code", promo.code}}), KorvelPalette::caption, 13),
      line(t.tr("referral_invitee_promo_rewards", {{"percent", percent}}), KorvelPalette::muted, 12)};
  if (!active) {
    words.push_back(ui::SizedBox::create({.height = 4}));
    words.push_back(ui::Row::create(
        {.children = {ui::Icon::create({.icon = ui::Icons::info, .size = 14, .color = KorvelPalette::warning}),
                      ui::SizedBox::create({.width = 4}),
                      ui::Flexible::create(
                          {.child = line(t.tr("referral_invitee_promo_unavailable"), KorvelPalette::warning, 12)})}}));
  }
  // Switching, and a promo that becomes switchable, change the look over 180 ms.
  ui::WidgetPtr row = ui::AnimatedContainer::create(
      {.padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = on ? KorvelPalette::accent.withOpacity(0.14) : KorvelPalette::base,
                                       .border = ui::Border::all(
                                           {.color = on ? KorvelPalette::accent : ui::Color(0x26FFFFFF), .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .duration = kPromoLookChange,
       .child = ui::Row::create(
           {.children = {
                ui::Icon::create({.icon = AppIcons::cardGiftcard,
                                  .size = 22,
                                  .color = on ? KorvelPalette::accent : KorvelPalette::muted}),
                ui::SizedBox::create({.width = 10}),
                ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                   .children = std::move(words)})}),
                // The row takes the remote control's focus, the switch does not.
                ui::Focus::create(
                    {.canRequestFocus = false,
                     .descendantsAreFocusable = false,
                     .child = ui::Switch::create({.key = referralKey(ReferralPage::kPromoSwitchKey),
                                                  .value = on,
                                                  .onChanged = active ? std::function<void(bool)>([weak](bool value) {
                                                    ReferralPageState::_toggleInviteePromo(weak, value).ignore();
                                                  })
                                                                      : std::function<void(bool)>{}})})}})});
  row = ui::AnimatedOpacity::create({.opacity = active ? 1.0 : 0.6, .duration = kPromoLookChange, .child = std::move(row)});
  return referralTappable(
      referralKey(ReferralPage::kPromoRowKey),
      active ? std::function<void()>([weak, on] { ReferralPageState::_toggleInviteePromo(weak, !on).ignore(); })
             : std::function<void()>{},
      std::move(row));
}

}  // namespace

ui::WidgetPtr inviteCard(ReferralPageState& page, const toolkit::l10n::Localizations& t, const ReferralSummary& s) {
  Weak weak = page.self();
  ui::WidgetList rows = {line(t.tr("referral_invite_title"), KorvelPalette::white, 17, ui::FontWeight::w700),
                         ui::SizedBox::create({.height = 4}),
                         line(t.tr("referral_invite_hint"), KorvelPalette::caption, 13),
                         ui::SizedBox::create({.height = 14})};
  if (s.invitePlan) {
    const std::optional<std::string> selected = page._selectedPlan();
    const int percent = promoPercentShown(s, page._promoOverride);
    for (const InviteTariffOption& option : inviteTariffOptions(s, page._prices, percent, page._freeInvite)) {
      const InviteTariff tariff = option.tariff;
      rows.push_back(planTile(t, option, selected == inviteTariffName(tariff), page._planSaving,
                              [weak, tariff] { ReferralPageState::_selectInvitePlan(weak, tariff).ignore(); }));
    }
    rows.push_back(ui::SizedBox::create({.height = 6}));
  }
  if (s.inviteePromo) {
    rows.push_back(promoRow(page, t, *s.inviteePromo));
    rows.push_back(ui::SizedBox::create({.height = 12}));
  }
  const std::string link = s.link;
  rows.push_back(referralTappable(
      referralKey(ReferralPage::kLinkKey),
      [weak, link] { ReferralPageState::_copy(weak, link, "referral_link_copied", "link").ignore(); },
      ui::Container::create(
          {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 12}),
           .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                           .border = ui::Border::all({.color = ui::Color(0x26FFFFFF), .width = 1}),
                                           .borderRadius = ui::BorderRadius::circular(12)},
           .child = ui::Row::create(
               {.children = {
                    ui::Expanded::create({.child = ui::Text::create(
                                              {.data = inviteLinkShown(link),
                                               .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14},
                                               .textDirection = ui::TextDirection::ltr,
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis})}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Icon::create(
                        {.icon = AppIcons::contentCopy, .size = 18, .color = KorvelPalette::caption})}})})));
  rows.push_back(ui::SizedBox::create({.height = 10}));
  rows.push_back(ui::Row::create(
      {.children = {
           ui::Expanded::create({.child = referralAction({.key = referralKey(ReferralPage::kShareKey),
                                                          .icon = AppIcons::share,
                                                          .text = t.tr("referral_share"),
                                                          .onTap = [weak] { ReferralPageState::_share(weak).ignore(); },
                                                          .filled = true})}),
           ui::SizedBox::create({.width = 10}),
           ui::Expanded::create({.child = referralAction({.key = referralKey(ReferralPage::kQrKey),
                                                          .icon = AppIcons::qrCode,
                                                          .text = t.tr("referral_qr"),
                                                          .onTap = [weak] {
                                                            if (auto me = weak.lock(); me && me->mounted())
                                                              me->_showQr();
                                                          }})})}}));
  rows.push_back(ui::SizedBox::create({.height = 14}));
  const std::string code = s.code;
  rows.push_back(ui::Row::create(
      {.children = {line(t.tr("referral_code_label"), KorvelPalette::muted, 13), ui::SizedBox::create({.width = 8}),
                    referralTappable(
                        referralKey(ReferralPage::kCodeKey),
                        [weak, code] { ReferralPageState::_copy(weak, code, "referral_code_copied", "code").ignore(); },
                        ui::Text::create({.data = code,
                                          .style = ui::TextStyle{.color = KorvelPalette::accent,
                                                                 .fontSize = 16,
                                                                 .fontWeight = ui::FontWeight::w700,
                                                                 .letterSpacing = 2.5},
                                          .textDirection = ui::TextDirection::ltr}))}}));
  return referralCard(
      ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}));
}

}  // namespace korvel::app::detail
