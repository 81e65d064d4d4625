#pragma once

// FreeVpnLinks: the bare free-tier link "korvelvpn://free" (no path, user, port, query or
// fragment). The link router offers every link here first; a free-tier link sets `pending`,
// which the root state opens (the purchase entry of the free tab) and clears.
//
//   if (FreeVpnLinks::consider(link)) return;   // FreeVpnLinks::pending() is true now

#include <optional>
#include <string_view>

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class FreeVpnLinks {
 public:
  // False at start.
  static toolkit::async::ValueNotifier<bool>& pending();
  // Whether the link is the free-tier link.
  static bool accepts(std::optional<std::string_view> link);
  // Sets pending for the free-tier link and answers true; false (and nothing changed) for
  // any other link.
  static bool consider(std::optional<std::string_view> link);
};

}  // namespace korvel::app
