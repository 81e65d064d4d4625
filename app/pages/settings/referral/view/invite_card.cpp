/*
 * Draws the part of the page the user invites others from: an optional tariff picker, an optional
 * promo switch for invitees, the link, the share and QR actions, an optional share error, and the
 * code. inviteCard appends these from top to bottom to one list of rows and has promoRow build the
 * switch. Nothing is stored here: the look comes from the summary and the page state at the moment
 * of the build, and taps go back to ReferralPageState. The page's promo override feeds both the
 * picker's percent and the switch, so both follow a toggle in the same build.
 */
#include <chrono>
#include <utility>

#include "app/pages/settings/referral/invite/invite_tariff_options.h"
#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/pages/settings/referral/view/referral_view_rules.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/tariff_picker/invite_tariff_picker.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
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

// Shared by the colour change and the dimming of the promo row, so that both end together.
constexpr std::chrono::milliseconds kPromoLookChange{180};

ui::WidgetPtr line(const std::string& text, ui::Color color, double size,
                   ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create(
      {.data = text, .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

// Builds one tappable row whose look and behaviour hang on two flags: active (the promo can be
// switched) and on (it is drawn as switched on). When inactive the row gains a warning line, is
// dimmed, and both of its handlers are empty functions, so neither the row nor the switch starts a
// toggle.
ui::WidgetPtr promoRow(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                       const ReferralInviteePromo& promo) {
  // The handlers below can run long after this build, so they hold the weak reference and not the
  // page reference, which would not keep the page alive.
  Weak weak = page.self();
  const bool active = promo.available;
  // The page's override, when set, wins over the value in the summary: with enabled false and an
  // override of true the row is drawn on. Without an override the summary decides. An unavailable
  // promo is drawn off whatever the two say.
  const bool on = active && page._promoOverride.value_or(promo.enabled);
  const std::string percent = std::to_string(promo.percent);
  ui::WidgetList words = {
      line(t.tr("referral_invitee_promo_title", {{"percent", percent}}), KorvelPalette::white, 15,
           ui::FontWeight::w600),
      line(t.tr("referral_invitee_promo_hint", {{"code", promo.code}}), KorvelPalette::caption, 13),
      line(t.tr("referral_invitee_promo_rewards", {{"percent", percent}}), KorvelPalette::muted, 12)};
  // Added under the three fixed texts only while the promo is unavailable. The Flexible gives the
  // warning the width left beside the 14 wide icon and the 4 wide gap, so a long translation can
  // wrap inside the row.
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
                                                    // The switch hands over the value it should take, so
                                                    // it is passed on as it is. The callback returns
                                                    // nothing, hence the result of the call is
                                                    // explicitly ignored.
                                                    ReferralPageState::_toggleInviteePromo(weak, value).ignore();
                                                  })
                                                                      : std::function<void(bool)>{}})})}})});
  // Wraps the finished container, so the 0.6 dims the texts, the icon and the switch alike. The
  // old widget is moved into the wrapper and the variable then names the wrapper.
  row = ui::AnimatedOpacity::create({.opacity = active ? 1.0 : 0.6, .duration = kPromoLookChange, .child = std::move(row)});
  // The row asks for the opposite of the state it was drawn with, since a plain tap carries no
  // value. The flag is captured by value: a row drawn on asks for false, the same as its switch
  // would, and the next build makes a new handler with the new state.
  return referralTappable(
      referralKey(ReferralPage::kPromoRowKey),
      active ? std::function<void()>([weak, on] { ReferralPageState::_toggleInviteePromo(weak, !on).ignore(); })
             : std::function<void()>{},
      std::move(row));
}

}  // namespace

// The page and the summary are used only during this call. What the handlers need later they
// capture as the weak reference or as copies of strings, and a new handler should do the same.
ui::WidgetPtr inviteCard(ReferralPageState& page, const toolkit::l10n::Localizations& t, const ReferralSummary& s) {
  Weak weak = page.self();
  ui::WidgetList rows = {line(t.tr("referral_invite_title"), KorvelPalette::white, 17, ui::FontWeight::w700),
                         ui::SizedBox::create({.height = 4}),
                         line(t.tr("referral_invite_hint"), KorvelPalette::caption, 13),
                         ui::SizedBox::create({.height = 14})};
  // Without a plan in the summary the picker is left out altogether, and the page's selected plan,
  // prices and saving flag are not read here.
  if (s.invitePlan) {
    // Computed once, with the override applied, and given both to the picker and to its options,
    // so the percent and the option texts cannot come from different promo states.
    const int percent = promoPercentShown(s, page._promoOverride);
    const std::optional<std::string> selectedName = page._selectedPlan();
    // A name for which inviteTariffNamed finds no tariff falls back to personal, so the picker is
    // always given a definite selection.
    const InviteTariff selected =
        inviteTariffNamed(selectedName.value_or("")).value_or(InviteTariff::personal);
    // The picker only reports a choice; this card does not change the selection itself. The choice
    // goes to _selectInvitePlan, and the drawn selection is read from the page again on the next
    // build. The page's _planSaving flag is handed on as busy.
    rows.push_back(InviteTariffPicker::create(
        {.percent = percent,
         .options = inviteTariffOptions(s, page._prices, percent, page._freeInvite),
         .selected = selected,
         .onSelected = [weak](InviteTariff tariff) { ReferralPageState::_selectInvitePlan(weak, tariff).ignore(); },
         .busy = page._planSaving}));
    // The gap belongs to the optional block above it, here and after the promo row, so a missing
    // block leaves no double space.
    rows.push_back(ui::SizedBox::create({.height = 12}));
  }
  if (s.inviteePromo) {
    rows.push_back(promoRow(page, t, *s.inviteePromo));
    rows.push_back(ui::SizedBox::create({.height = 12}));
  }
  // The handler needs its own copy: the summary is a local of the page's build and is gone by the
  // time of a tap.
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
  // The two Expanded children share the width left by the gap equally, so both actions keep the
  // same size whatever the length of their texts. Only sharing is filled, which marks it as the
  // main action.
  rows.push_back(ui::Row::create(
      {.children = {
           ui::Expanded::create({.child = referralAction({.key = referralKey(ReferralPage::kShareKey),
                                                          .icon = AppIcons::share,
                                                          .text = t.tr("referral_share"),
                                                          .onTap = [weak] { ReferralPageState::_share(weak).ignore(); },
                                                          .filled = true})}),
           ui::SizedBox::create({.width = 10}),
           ui::Expanded::create({.child = referralAction({.key = referralKey(ReferralPage::kQrActionKey),
                                                          .icon = AppIcons::qrCode,
                                                          .text = t.tr("referral_qr"),
                                                          .onTap = [weak] {
                                                            // _showQr is called on the object itself, not
                                                            // through a static method that takes the weak
                                                            // reference, so the handler has to check first that
                                                            // the page still exists and is mounted.
                                                            if (auto me = weak.lock(); me && me->mounted())
                                                              me->_showQr();
                                                          }})})}}));
  // Drawn right under the buttons it belongs to, apart from the page's general error banner. The
  // subtree wrapper is there to carry the key, as line() takes none.
  if (page._shareError) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(ui::KeyedSubtree::create(
        {.key = referralKey(ReferralPage::kShareErrorKey), .child = line(*page._shareError, kReferralRed, 13)}));
  }
  rows.push_back(ui::SizedBox::create({.height = 14}));
  // Copied for the same reason as the link, and drawn left to right as well so its characters keep
  // their order.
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
