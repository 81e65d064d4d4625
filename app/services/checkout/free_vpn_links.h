#pragma once

// FreeVpnLinks: set by the link router when a link asked for the free tier page; the root
// state opens the page and clears it.

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class FreeVpnLinks {
 public:
  // False at start.
  static toolkit::async::ValueNotifier<bool>& pending();
};

}  // namespace korvel::app
