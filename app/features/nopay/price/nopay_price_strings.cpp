/*
 * Chooses the sentence for each place where a price is shown and pairs its translation key with
 * the built-in Russian text and the arguments. Prices come from the inputs, which already hide
 * whether the store or the hint supplied them. Some methods stay silent without a price, while the
 * keep lines and the pair footnote switch to a wording that promises the price later. Sentences
 * that say where the entry lies pass through entryWording.
 */
#include "app/features/nopay/price/nopay_price_strings.h"

#include <string>
#include <utility>

namespace korvel::app {

namespace {

// This must match the phrase in the pair sentences below letter for letter, case included; a
// sentence reworded without it would keep its text under the near key.
constexpr std::string_view kHome = "в вашей стране";
constexpr std::string_view kNear = "рядом с вами";

NopayPriceLine line(std::string key, std::string ru, NopayPriceArgs args = {}) {
  return {.key = std::move(key), .ru = std::move(ru), .args = std::move(args)};
}

NopayPriceArgs priceArg(const std::string& price) { return {{"price", price}}; }

// The wording for an entry that only lies near the user: its own key, "near you" for "in
// your country".
NopayPriceLine entryWording(NopayPriceLine home, bool entryHome) {
  if (entryHome) return home;
  // The suffix is added to whichever key was chosen: "nopay.a1.price_keep_pair" becomes
  // "nopay.a1.price_keep_pair_near", and the variant for an unknown price gets its own near key in
  // the same way.
  home.key += "_near";
  std::string ru;
  std::size_t from = 0;
  // The result is gathered in a separate string while the original is searched, so positions stay
  // valid though the phrases differ in length. "Вход в вашей стране и выход" turns into "Вход
  // рядом с вами и выход".
  for (std::size_t at = home.ru.find(kHome); at != std::string::npos; at = home.ru.find(kHome, from)) {
    ru.append(home.ru, from, at - from);
    ru += kNear;
    from = at + kHome.size();
  }
  ru.append(home.ru, from, std::string::npos);
  home.ru = std::move(ru);
  return home;
}

}  // namespace

std::optional<NopayPriceLine> NopayPriceStrings::afterTestOne() const {
  const std::optional<std::string> price = inputs.onePrice();
  if (!price) return std::nullopt;
  return line("nopay.a1.price_after_test_one", "После теста — 1 VPN, {price} в месяц.", priceArg(*price));
}

// Whether a pair is on offer is not asked here; a pair price is enough.
std::optional<NopayPriceLine> NopayPriceStrings::afterTestPair() const {
  const std::optional<std::string> price = inputs.pairPrice();
  if (!price) return std::nullopt;
  return line("nopay.a1.price_after_test_pair", "После теста — 2 VPN, {price} в месяц.", priceArg(*price));
}

// There is a line in every case: without a price, the text points to the store that will show it,
// and the store's name is the argument instead.
std::optional<NopayPriceLine> NopayPriceStrings::keepOne() const {
  if (const std::optional<std::string> price = inputs.onePrice()) {
    return line("nopay.a1.price_keep_one", "Личный VPN в той же стране · {price} в месяц", priceArg(*price));
  }
  return line("nopay.a1.price_keep_one_missing", "Личный VPN в той же стране · цену покажет {store} перед оплатой",
              {{"store", inputs.store}});
}

// Both wordings mention the entry's place, so both go through entryWording; the short form below
// names no place and does not need it.
std::optional<NopayPriceLine> NopayPriceStrings::keepPair() const {
  if (const std::optional<std::string> price = inputs.pairPrice()) {
    return entryWording(
        line("nopay.a1.price_keep_pair", "Вход в вашей стране и выход · 2 VPN · {price} в месяц", priceArg(*price)),
        entryHome);
  }
  return entryWording(
      line("nopay.a1.price_keep_pair_unknown", "Вход в вашей стране и выход · 2 VPN · цену покажем до оплаты"),
      entryHome);
}

std::optional<NopayPriceLine> NopayPriceStrings::keepPairShort() const {
  if (const std::optional<std::string> price = inputs.pairPrice()) {
    return line("nopay.a1.price_keep_pair_short", "2 VPN · {price} в месяц", priceArg(*price));
  }
  return line("nopay.a1.price_keep_pair_short_unknown", "2 VPN · цену покажем до оплаты");
}

std::optional<NopayPriceLine> NopayPriceStrings::trial() const {
  const std::optional<std::string> price = inputs.onePrice();
  // The price is required as well as the trial, because each trial text states what is charged
  // once the free days end.
  if (!inputs.trialAvailable() || !price) return std::nullopt;
  if (inputs.isStore()) {
    return line("nopay.a1.price_trial_store",
                "Или 7 дней без оплаты в {store}, потом {price} в месяц. Отменить можно в любой момент.",
                {{"store", inputs.store}, {"price", *price}});
  }
  // Asked after the store case. The Russian wording offers a card or SBP, while the other gateway
  // text speaks of a card alone: a trial hint of "4.99" and "USD" for country "DE" gets the card
  // text with "4.99 USD".
  if (inputs.isRuGateway()) {
    return line("nopay.a1.price_trial_gateway",
                "Или 7 дней без оплаты: привяжете карту или СБП, первое списание через 7 дней — {price} в месяц. "
                "Отменить можно в любой момент.",
                priceArg(*price));
  }
  return line("nopay.a1.price_trial_gateway_card",
              "Или 7 дней без оплаты: привяжете карту, первое списание через 7 дней — {price} в месяц. "
              "Отменить можно в любой момент.",
              priceArg(*price));
}

std::optional<NopayPriceLine> NopayPriceStrings::pairTrial() const {
  const std::optional<std::string> price = inputs.pairPrice();
  // The store route has no trial for a pair. With the store ruled out, the hint's own trial flag
  // is the one that counts, so it is read directly.
  if (inputs.isStore() || !inputs.hint.pairAvailable || !inputs.hint.trialAvailable || !price) return std::nullopt;
  if (inputs.isRuGateway()) {
    return line("nopay.a1.price_pair_trial",
                "Или 7 дней без оплаты — на оба VPN: привяжете карту или СБП, первое списание через 7 дней — "
                "{price} в месяц. Отменить можно в любой момент.",
                priceArg(*price));
  }
  return line("nopay.a1.price_pair_trial_card",
              "Или 7 дней без оплаты — на оба VPN: привяжете карту, первое списание через 7 дней — {price} в месяц. "
              "Отменить можно в любой момент.",
              priceArg(*price));
}

// Gives none instead of a substitute text, since the line consists of nothing but the price.
std::optional<NopayPriceLine> NopayPriceStrings::perMonthOne() const {
  const std::optional<std::string> price = inputs.onePrice();
  if (!price) return std::nullopt;
  return line("nopay.a1.price_per_month_one", "{price}/мес", priceArg(*price));
}

std::optional<NopayPriceLine> NopayPriceStrings::perMonthPair() const {
  const std::optional<std::string> price = inputs.pairPrice();
  if (!price) return std::nullopt;
  return line("nopay.a1.price_per_month_pair", "{price}/мес", priceArg(*price));
}

std::optional<NopayPriceLine> NopayPriceStrings::pairFootnote() const {
  // Unlike the keep lines, the footnote is dropped when no pair is on offer. If one is offered
  // without a price, as with an empty pair amount in the hint, the text for an unknown price is
  // used.
  if (!inputs.hint.pairAvailable) return std::nullopt;
  if (const std::optional<std::string> price = inputs.pairPrice()) {
    return entryWording(line("nopay.a1.price_pair_footnote",
                             "Через вход в вашей стране — это 2 VPN: вход и выход. Если решите оставить, {price} в "
                             "месяц — покажем до оплаты",
                             priceArg(*price)),
                        entryHome);
  }
  return entryWording(line("nopay.a1.price_pair_footnote_unknown",
                           "Через вход в вашей стране — это 2 VPN: вход и выход. Если решите оставить, цену покажем до "
                           "оплаты"),
                      entryHome);
}

}  // namespace korvel::app
