#pragma once

// The catalogue of web (gateway) payment methods and the orderings every purchase screen
// shares (the subscription page, renewal and gifts): the two method tables, one per payment
// mode, what the app offers of them, and the order for a checkout country and language.
//
//   auto methods = orderCheckoutWebMethods(availableWebMethods(oneTimeWebMethodTable()), "RU",
//                                          /*googlePay=*/false, "en");   // sbp, sberpay, ...
//   isKnownForeignCountryCode(" de ") == true;  isKnownForeignCountryCode("XX") == false

#include <string>
#include <string_view>
#include <vector>

#include "app/widgets/checkout/methods/checkout_method_grid.h"

namespace korvel::app {

// The one-time table: every method, the only one with the crypto gateway, T-Bank and Mir Pay.
const std::vector<CheckoutMethod>& oneTimeWebMethodTable();
// The auto-renewal table.
const std::vector<CheckoutMethod>& subscriptionWebMethodTable();
// ("googlepay", "checkout_method_google_pay"): added by an ordering only on request.
const CheckoutMethod& googlePayWebMethod();

// The entries of a table that the app offers: all but "stripe_applepay".
std::vector<CheckoutMethod> availableWebMethods(const std::vector<CheckoutMethod>& methods);

// An id that begins with "payssion_" and ends with "_ru".
bool isRussianWebMethod(std::string_view methodId);

// Russian methods in their order (SBP or SberPay first), international ones in theirs, the
// rest in list order after each group. Russian: Russian part, international part, Google Pay;
// Iran: the crypto gateway, the other international ones, Google Pay, the Russian part;
// otherwise Google Pay, international, Russian. Google Pay only when asked for.
std::vector<CheckoutMethod> orderWebMethods(const std::vector<CheckoutMethod>& methods, bool googlePay,
                                            bool russian, bool sbpFirst, bool iran = false);

// orderWebMethods for a checkout country (trimmed, any case) and language: Russian for "RU",
// not for a known foreign code, else for the language "ru"; Iran for "IR"; SBP first.
std::vector<CheckoutMethod> orderCheckoutWebMethods(const std::vector<CheckoutMethod>& methods,
                                                    std::string_view checkoutCountry, bool googlePay,
                                                    std::string_view languageCode);

// Trimmed and upper-cased, two letters A-Z other than "RU", "XX" and "ZZ".
bool isKnownForeignCountryCode(std::string_view code);

// The methods whose pick turns a subscription into a one-time payment where the backend
// enables that default: "payssion_sbp_ru" and "payssion_bankcard_ru".
bool isRuV1DefaultWebMethod(std::string_view methodId);

// The label key of a method id in either table, "checkout_method_google_pay" for
// "googlepay", else the id itself.
std::string webMethodLabelKey(std::string_view methodId);

}  // namespace korvel::app
