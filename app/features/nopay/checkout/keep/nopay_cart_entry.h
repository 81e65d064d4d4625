#pragma once

// NopayCartEntry: how a checkout of the keep-and-buy flow was entered — the keep button of
// the test drive, or a purchase entry elsewhere that opens the remembered test cart — with
// the flags the order is made with and the page that stands in for the ordinary order list.
//
//   NopayCartEntry entry = NopayCartEntry::keep();
//   if (entry.fromKeep) reportKeepResult("checkout", why);

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayCartEntry {
  // Only the keep button.
  bool fromKeep = false;
  // Where the entry was tapped, for events.
  std::string source;
  bool trial = false;
  bool oneTime = false;
  // The order is for the shared-services tab.
  bool shared = false;
  // Opened instead of the ordinary order list; empty: the order list.
  std::function<toolkit::async::Future<void>()> fallback;

  // The keep button's entry: source "nopay_keep", every flag false, no fallback.
  static NopayCartEntry keep() { return NopayCartEntry{.fromKeep = true, .source = "nopay_keep"}; }
};

}  // namespace korvel::app
