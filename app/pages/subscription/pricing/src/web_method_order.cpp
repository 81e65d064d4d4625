/*
 * Holds the web payment methods and puts them in the order the buyer sees. orderCheckoutWebMethods
 * turns a country and a language into flags, and orderWebMethods splits the list into Russian and
 * other methods, sorts each part with `grouped` and joins them in the order the flags call for.
 * Methods missing from the order arrays are kept at the end of their part, so a new table entry
 * shows up even before it is given a rank.
 */
#include "app/pages/subscription/pricing/web_method_order.h"

#include <algorithm>
#include <array>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 4> kInternationalOrder{"stripe_applepay", "stripe_card", "paypal", "cryptomus"};
constexpr std::array<std::string_view, 6> kRussianOrderSbpFirst{"payssion_sbp_ru",      "payssion_sberpay_ru",
                                                                "payssion_tbank_ru",    "payssion_bankcard_ru",
                                                                "payssion_mirpay_ru",   "payssion_yoomoney_ru"};
constexpr std::array<std::string_view, 6> kRussianOrderSberPayFirst{"payssion_sberpay_ru",  "payssion_sbp_ru",
                                                                    "payssion_tbank_ru",    "payssion_bankcard_ru",
                                                                    "payssion_mirpay_ru",   "payssion_yoomoney_ru"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& order, std::string_view id) {
  return std::find(order.begin(), order.end(), id) != order.end();
}

// The entries that `keep` accepts, grouped by `order` (each id's entries in list order), then the
// others that `keep` accepts in list order.
template <std::size_t N, class Keep>
std::vector<CheckoutMethod> grouped(const std::vector<CheckoutMethod>& methods, const std::array<std::string_view, N>& order,
                                    Keep keep) {
  std::vector<CheckoutMethod> out;
  // The order array drives the outer loop, so its sequence decides and not that of `methods`:
  // paypal, an unlisted id and stripe_card come out as stripe_card, paypal and the unlisted id.
  for (std::string_view id : order) {
    for (const CheckoutMethod& m : methods) {
      if (keep(m) && m.id == id) out.push_back(m);
    }
  }
  for (const CheckoutMethod& m : methods) {
    if (keep(m) && !listed(order, m.id)) out.push_back(m);
  }
  return out;
}

void append(std::vector<CheckoutMethod>& to, const std::vector<CheckoutMethod>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

const std::vector<CheckoutMethod>& oneTimeWebMethodTable() {
  static const std::vector<CheckoutMethod> table{
      {"stripe_applepay", "checkout_method_apple_pay"}, {"stripe_card", "checkout_method_card"},
      {"paypal", "checkout_method_paypal"},             {"cryptomus", "checkout_method_crypto"},
      {"payssion_sbp_ru", "checkout_method_sbp"},       {"payssion_sberpay_ru", "checkout_method_sberpay"},
      {"payssion_tbank_ru", "checkout_method_tbank"},   {"payssion_bankcard_ru", "checkout_method_card_ru"},
      {"payssion_mirpay_ru", "checkout_method_mirpay"}, {"payssion_yoomoney_ru", "checkout_method_yoomoney"},
  };
  return table;
}

// Narrower than the one-time table: cryptomus, payssion_tbank_ru and payssion_mirpay_ru are
// absent. An id found in both tables has the same label key in each, which webMethodLabelKey
// relies on when it takes the first match.
const std::vector<CheckoutMethod>& subscriptionWebMethodTable() {
  static const std::vector<CheckoutMethod> table{
      {"stripe_applepay", "checkout_method_apple_pay"},     {"stripe_card", "checkout_method_card"},
      {"paypal", "checkout_method_paypal"},                 {"payssion_sbp_ru", "checkout_method_sbp"},
      {"payssion_sberpay_ru", "checkout_method_sberpay"},   {"payssion_bankcard_ru", "checkout_method_card_ru"},
      {"payssion_yoomoney_ru", "checkout_method_yoomoney"},
  };
  return table;
}

// Kept out of both tables; orderWebMethods adds it when its `googlePay` flag is set, so a list
// passed there should not already contain it.
const CheckoutMethod& googlePayWebMethod() {
  static const CheckoutMethod method{"googlepay", "checkout_method_google_pay"};
  return method;
}

std::vector<CheckoutMethod> availableWebMethods(const std::vector<CheckoutMethod>& methods) {
  std::vector<CheckoutMethod> out;
  for (const CheckoutMethod& m : methods) {
    // Drops Apple Pay alone and keeps the order of the rest.
    if (m.id != "stripe_applepay") out.push_back(m);
  }
  return out;
}

bool isRussianWebMethod(std::string_view methodId) {
  return methodId.starts_with("payssion_") && methodId.ends_with("_ru");
}

std::vector<CheckoutMethod> orderWebMethods(const std::vector<CheckoutMethod>& methods, bool googlePay, bool russian,
                                            bool sbpFirst, bool iran) {
  const auto isRussian = [](const CheckoutMethod& m) { return isRussianWebMethod(m.id); };
  const auto notRussian = [](const CheckoutMethod& m) { return !isRussianWebMethod(m.id); };
  // The two predicates are exact opposites, so each method lands in one part and none is lost or
  // doubled when the parts are joined.
  const std::vector<CheckoutMethod> russianPart =
      sbpFirst ? grouped(methods, kRussianOrderSbpFirst, isRussian) : grouped(methods, kRussianOrderSberPayFirst, isRussian);
  const std::vector<CheckoutMethod> international = grouped(methods, kInternationalOrder, notRussian);

  std::vector<CheckoutMethod> out;
  // Tested before `russian`, so it wins if both flags are set. Crypto is moved to the front and
  // the other methods still follow: this function orders the list and removes nothing.
  if (iran) {
    for (const CheckoutMethod& m : international) {
      if (m.id == "cryptomus") out.push_back(m);
    }
    for (const CheckoutMethod& m : international) {
      if (m.id != "cryptomus") out.push_back(m);
    }
    if (googlePay) out.push_back(googlePayWebMethod());
    append(out, russianPart);
  } else if (russian) {
    append(out, russianPart);
    append(out, international);
    // Google Pay stays with the international methods: behind them for a Russian buyer, ahead of
    // them for others.
    if (googlePay) out.push_back(googlePayWebMethod());
  } else {
    if (googlePay) out.push_back(googlePayWebMethod());
    append(out, international);
    append(out, russianPart);
  }
  return out;
}

std::vector<CheckoutMethod> orderCheckoutWebMethods(const std::vector<CheckoutMethod>& methods,
                                                    std::string_view checkoutCountry, bool googlePay,
                                                    std::string_view languageCode) {
  const std::string country = text::asciiUpper(text::trim(checkoutCountry));
  bool russian = false;
  if (country == "RU") {
    russian = true;
  } else if (!isKnownForeignCountryCode(country)) {
    // The language decides only when the country is unknown: an empty country or "XX" with "ru"
    // puts the Russian methods first, while "DE" with "ru" does not.
    russian = languageCode == "ru";
  }
  // "IR" passes as a known foreign code, so `russian` is false whenever `iran` is true on this
  // path.
  return orderWebMethods(methods, googlePay, russian, /*sbpFirst=*/true, /*iran=*/country == "IR");
}

bool isKnownForeignCountryCode(std::string_view code) {
  const std::string c = text::asciiUpper(text::trim(code));
  // Checks the form only, not a list of real countries, so any two ASCII letters pass unless
  // excluded below. The size test comes first because it makes reading c[0] and c[1] valid.
  if (c.size() != 2 || c[0] < 'A' || c[0] > 'Z' || c[1] < 'A' || c[1] > 'Z') return false;
  return c != "RU" && c != "XX" && c != "ZZ";
}

bool isRuV1DefaultWebMethod(std::string_view methodId) {
  return methodId == "payssion_sbp_ru" || methodId == "payssion_bankcard_ru";
}

std::string webMethodLabelKey(std::string_view methodId) {
  // Iterates over pointers to the static tables, which avoids copying them on each lookup.
  for (const std::vector<CheckoutMethod>* table : {&oneTimeWebMethodTable(), &subscriptionWebMethodTable()}) {
    for (const CheckoutMethod& m : *table) {
      if (m.id == methodId) return m.labelKey;
    }
  }
  if (methodId == googlePayWebMethod().id) return googlePayWebMethod().labelKey;
  // An unknown id serves as its own key, so the caller gets the id back and not an empty string,
  // unless the id itself was empty.
  return std::string(methodId);
}

}  // namespace korvel::app
