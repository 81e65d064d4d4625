#pragma once

// SharedPriceHint: the lowest monthly price of a shared service in the latest package
// catalogue, for labelling the "shared" offer buttons of notices with a price. The package
// list call hands every catalogue it loads to remember; the hint holds only for the account
// revision it was remembered at.
//
//   SharedPriceHint::remember(countries);
//   std::optional<std::string> p = SharedPriceHint::price();   // "€3.99"; none in US dollars
//   std::string label = noticeButtonLabel("notice_action_shared");
//
// A quote counts when its pricing is for one month, the shared quote is available, its price
// reads as a number above zero and its currency is known; the first counted quote fixes the
// currency.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

class SharedPriceHint {
 public:
  static void remember(const std::vector<VpnCountry>& countries);
  // The remembered price per month, formatted for its currency; none for another account
  // revision, without a price, or in US dollars.
  static std::optional<std::string> price();
};

// An offer button's label: "notice_action_shared" with the shared price when one is known
// ("notice_action_shared_price"), else the key's own text.
std::string noticeButtonLabel(std::string_view labelKey);

}  // namespace korvel::app
