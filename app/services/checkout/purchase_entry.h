#pragma once

// PurchaseEntry: how a purchase flow is entered — the tab the user came for, a trial, a
// term, a promo code, an invoice to resume, a service to renew, an exit to buy, a free-tier
// route — and openPurchaseEntry, which opens the flow for it.
//
//   co_await openPurchaseEntry(context, PurchaseEntry::freeLink(), "free_link");
//   co_await openPurchaseEntry(context, link.entry, link.source, link.text);

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

// The purchase screen's tabs, in order.
enum class PurchaseTab { personal, shared, free };

std::string_view toString(PurchaseTab tab);

struct PurchaseEntry {
  PurchaseTab tab = PurchaseTab::personal;
  bool trial = false;
  std::optional<int> term;
  std::optional<std::string> promo;
  std::optional<std::string> invoice;
  bool checkUnpaid = false;
  bool renew = false;
  std::optional<std::string> service;
  std::optional<std::string> exit;
  std::optional<std::string> exitCity;
  bool freeRoute = false;
  // The free tier's upsell offer; not part of the entry's equality.
  std::optional<FreeUpsell> upsell;

  // The entry the free-tier link opens: the free tab, looking for an unpaid order first.
  static PurchaseEntry freeLink();

  // A copy with only the exit and its city replaced.
  PurchaseEntry withExit(std::optional<std::string> exitCountry, std::optional<std::string> city) const;

  // Every field but the upsell.
  friend bool operator==(const PurchaseEntry& a, const PurchaseEntry& b);
};

// Combines the same fields as the equality, in order.
std::size_t hashOf(const PurchaseEntry& entry);

// "PurchaseEntry(tab: free, trial: false, ...)".
std::string toString(const PurchaseEntry& entry);

// The log tag of openPurchaseEntry's line: "open from <source>: PurchaseEntry(...)", with
// " (no purchase flow)" after it while no opener is installed.
inline constexpr const char* kPurchaseEntryLogTag = "CHECKOUT";

using PurchaseEntryOpener = std::function<toolkit::async::Future<void>(
    toolkit::ui::BuildContext& context, const PurchaseEntry& entry, const std::string& source,
    const std::optional<std::string>& promoLink)>;

// Opens the purchase flow for the entry (asking for sign-in first when needed); completes
// when the landing screen was opened or the flow gave up. The root state installs the flow
// (app/pages/purchase_entry); without an opener it completes at once.
toolkit::async::Future<void> openPurchaseEntry(toolkit::ui::BuildContext& context, const PurchaseEntry& entry,
                                               const std::string& source,
                                               std::optional<std::string> promoLink = std::nullopt);
void setPurchaseEntryOpener(PurchaseEntryOpener opener);
// The opener installed now (empty while none is).
const PurchaseEntryOpener& purchaseEntryOpener();

}  // namespace korvel::app
