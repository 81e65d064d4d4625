#pragma once

// A buy-more link: the app's own scheme with the host "buy" ("korvelvpn://buy?..."). Such a
// link continues the pending checkout and is never labelled as a purchase of its own.
//
//   isBuyMoreLink("korvelvpn://buy?plan=12") == true

#include <optional>
#include <string_view>

namespace korvel::app {

bool isBuyMoreLink(std::optional<std::string_view> link);

}  // namespace korvel::app
