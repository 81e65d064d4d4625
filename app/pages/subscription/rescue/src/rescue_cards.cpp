/*
 * Builds the cards that offer another way to pay or a cheaper tariff. A builder only reads the
 * page state and returns null while its flag is off, so showing or hiding a card means changing
 * the flag in a rebuild. Button callbacks hold the page weakly, look it up again at the tap and
 * pass the work to the rescue actions. Which buttons appear depends on the methods offered now,
 * the last order's method and the country.
 */
#include "app/pages/subscription/rescue/rescue_cards.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/rescue/rescue_actions.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/rescue/binding_rescue_card.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;

constexpr const char* kSberPay = "payssion_sberpay_ru";
constexpr const char* kBankCard = "payssion_bankcard_ru";
constexpr const char* kApplePay = "stripe_applepay";
// Shown when the checkout context is missing or its onePrice is missing or blank.
constexpr const char* kDefaultPersonalPrice = "$5.99";

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

bool hasMethod(const SubscriptionPageState& page, std::string_view id) {
  for (const CheckoutMethod& method : webMethods(page)) {
    if (method.id == id) return true;
  }
  return false;
}

// A cart that already carries a code, a trial or the shared tariff gets no promo offer.
std::optional<std::pair<std::string, double>> promoOffer(const SubscriptionPageState& page) {
  if (page._trialSelected || page._sharedTier) return std::nullopt;
  // The typed code is trimmed first, so a field with only spaces counts as empty and does not
  // block the offer.
  if (!text::trim(page._promoCode).empty() || page._appliedPromoCode) return std::nullopt;
  return rescuePromoOffer(page);
}

// Runs a rescue action as the page's own work (it keeps the page alive while it waits).
template <class Action>
std::function<void()> onPage(SubscriptionPageState& page, Action action) {
  // Weak, so a callback kept by a widget does not own the page. The strong pointer is made at the
  // tap, and a page no longer mounted turns the tap into nothing.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action] {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) action(live);
  };
}

}  // namespace

// The Cryptomus prompt goes first: if both flags are set, only the prompt is drawn, and the
// binding card appears once the prompt's builder returns null.
ui::WidgetPtr buildRescueCard(SubscriptionPageState& page, ui::BuildContext& context) {
  if (ui::WidgetPtr prompt = buildCryptomusUnpaidPromptCard(page, context)) return prompt;
  return buildBindingRescueCard(page, context);
}

ui::WidgetPtr buildBindingRescueCard(SubscriptionPageState& page, ui::BuildContext& context) {
  // Being busy hides the card without clearing its flag, so it comes back if the payment ends and
  // the flag is still set.
  if (!page._bindingRescueShown || page._webBusy) return nullptr;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string last = page._lastOrderMethod.value_or("");
  BindingRescueCardProps props{.key = key(BindingRescueCard::kKey)};
  // This is the one callback set without a condition; the others stay empty unless their tests
  // below pass.
  props.onSite = [weak = std::weak_ptr<ui::StateBase>(page.weak_from_this())] {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) rescueOnSite(*live);
  };
  // Replaces the title too, so the recurring wording and the pay-once button come and go together.
  if (recurringRescueOffered(page)) {
    props.title = texts.tr("binding_rescue_recurring_title");
    props.onPayOnce = onPage(page, [](const std::shared_ptr<SubscriptionPageState>& live) {
      rescueWithSbpOneTime(live).future().ignore();
    });
  }
  if (last != kSberPay && hasMethod(page, kSberPay)) {
    props.onSberPay = onPage(page, [](const std::shared_ptr<SubscriptionPageState>& live) {
      rescueWithSberPay(live).future().ignore();
    });
  }
  // The card is also left out after a SberPay order, not just after a card order. With both
  // methods offered, a last order by SBP gives both buttons, one by bank card gives only SberPay,
  // and one by SberPay gives neither.
  if (last != kSberPay && last != kBankCard && hasMethod(page, kBankCard)) {
    props.onMirCard = onPage(page, [](const std::shared_ptr<SubscriptionPageState>& live) {
      rescueWithMirCard(live).future().ignore();
    });
  }
  if (std::optional<std::pair<std::string, double>> offer = promoOffer(page)) {
    props.promoLabel = texts.tr("binding_rescue_promo_offer",
                                {{"percent", toolkit::l10n::formatCount(offer->second)}, {"code", offer->first}});
    // The code is copied into the callback, because offer ends with this block while the button
    // lives on.
    props.onPromo = [weak = std::weak_ptr<ui::StateBase>(page.weak_from_this()), code = offer->first] {
      if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
        rescueWithServerPromo(*live, code);
      }
    };
  }
  return BindingRescueCard::create(std::move(props));
}

ui::WidgetPtr buildCryptomusUnpaidPromptCard(SubscriptionPageState& page, ui::BuildContext& context) {
  if (!page._cryptomusPromptShown || page._webBusy) return nullptr;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // name becomes the button's widget key, label is the id of its text, and method is the id handed
  // to switchFromCryptomusTo.
  struct Choice {
    const char* name;
    const char* label;
    std::string method;
  };
  std::vector<Choice> choices;
  // This can hold the SberPay id when SBP itself is not offered; the button keeps the SBP key and
  // label either way.
  const std::optional<std::string> sbp = preferredCryptomusFallbackSbpMethod(page);
  const std::optional<std::string> card = preferredCryptomusFallbackCardMethod(page);
  const bool russian = isRussianCheckout(page);
  // A method that is not offered adds no entry, so the loop below numbers only buttons that really
  // exist.
  auto add = [&choices](const char* name, const char* label, const std::optional<std::string>& method) {
    if (method) choices.push_back({name, label, *method});
  };
  // The order of these calls is the order on screen, and the first entry gets the filled look.
  // Apple Pay is a choice only outside the Russian checkout.
  if (russian) {
    add("cryptomus-switch-sbp", "cryptomus_switch_to_sbp", sbp);
    add("cryptomus-switch-card", "cryptomus_switch_to_card", card);
  } else {
    add("cryptomus-switch-card", "cryptomus_switch_to_card", card);
    add("cryptomus-switch-applepay", "checkout_method_apple_pay",
        hasMethod(page, kApplePay) ? std::optional<std::string>(kApplePay) : std::nullopt);
    add("cryptomus-switch-sbp", "cryptomus_switch_to_sbp", sbp);
  }
  ui::WidgetList column{
      ui::Text::create({.data = texts.tr("cryptomus_unpaid_return_title"),
                        .style = partText(KorvelPalette::white, 17, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = texts.tr("cryptomus_unpaid_return_body"), .style = partText(KorvelPalette::muted, 14)})};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Copied out of the vector, which is gone by the time the button is tapped.
    const std::string method = choices[i].method;
    column.push_back(ui::SizedBox::create({.height = 10}));
    // The emphasis follows the position, not the method: in a Russian checkout without an SBP
    // choice, the card button moves to index 0 and is the filled one.
    column.push_back(checkoutCardButton(key(choices[i].name), texts.tr(choices[i].label),
                                        onPage(page,
                                               [method](const std::shared_ptr<SubscriptionPageState>& live) {
                                                 switchFromCryptomusTo(live, method).future().ignore();
                                               }),
                                        i == 0 ? CardButtonLook::filled : CardButtonLook::outlined));
  }
  // With no choices the card is still returned, with its title and text but no buttons.
  return checkoutCard(key("cryptomus-unpaid-return-prompt"), std::move(column));
}

// Unlike the other two cards, this one is not hidden while a payment is busy, and buildRescueCard
// does not pick it, so it has to be placed separately.
ui::WidgetPtr buildNopayPairDownsellRescueCard(SubscriptionPageState& page, ui::BuildContext& context) {
  if (!page._pairDownsellRescueShown) return nullptr;
  // The texts exist in two languages here: "ru" gets Russian, and every other language gets
  // English.
  const bool ru = ui::Localizations::of(context).languageCode() == "ru";
  const std::shared_ptr<NopayCheckoutContext>& nopay = page.props().nopayCheckout;
  std::string price = kDefaultPersonalPrice;
  // The price is trimmed before use: " $4.50 " becomes "$4.50", while a blank text keeps "$5.99".
  // The body and the button label both take it from this variable, so they cannot disagree.
  if (nopay && nopay->onePrice && !text::trim(*nopay->onePrice).empty()) price = std::string(text::trim(*nopay->onePrice));
  const std::string header = ru ? "Хотите снизить стоимость подписки в 2–6 раз?" : "Want a lower monthly price right now?";
  const std::string body =
      ru ? "Двойной тариф включает 2 сервера. Вы можете перейти на 1 выделенный сервер PERSONAL (" + price +
               "/мес) или тариф SHARED ($1.99/мес · $0.99 по промокоду PASS99) в 1 нажатие:"
         : "The paired plan includes 2 servers. Switch to 1 dedicated PERSONAL VPN (" + price +
               "/mo) or SHARED VPN ($1.99/mo · $0.99 with PASS99) in 1 tap:";
  const std::string personal = "1x PERSONAL VPN — " + price + (ru ? "/мес" : "/mo");
  // The shared tariff's prices and code are fixed text, written here and in the body in both
  // languages. A change has to reach all four strings.
  const std::string shared = ru ? "SHARED VPN — $1.99/мес ($0.99 PASS99)" : "SHARED VPN — $1.99/mo ($0.99 PASS99)";
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList column{
      ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::localOffer, .size = 20, .color = KorvelPalette::accent}),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = header,
                                                               .style = partText(KorvelPalette::white, 17,
                                                                                 ui::FontWeight::w700)})})}}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = body, .style = partText(KorvelPalette::muted, 14)}),
      ui::SizedBox::create({.height = 10}),
      checkoutCardButton(key("nopay-pair-downsell-personal-1x"), personal,
                         [weak] {
                           // The lookup gives a strong pointer that lasts for the whole call, so
                           // the page stays alive while it is being popped.
                           if (auto live = SubscriptionPageState::mountedPage(weak)) switchToNopaySinglePersonalExit(*live);
                         },
                         CardButtonLook::outlined),
      ui::SizedBox::create({.height = 10}),
      checkoutCardButton(key("nopay-pair-downsell-shared"), shared,
                         [weak] {
                           if (auto live = SubscriptionPageState::mountedPage(weak)) switchToNopaySharedExit(*live);
                         },
                         CardButtonLook::accent)};
  return checkoutCard(key("nopay-pair-downsell-rescue-card"), std::move(column));
}

}  // namespace korvel::app
