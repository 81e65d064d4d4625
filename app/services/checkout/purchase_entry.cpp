#include "app/services/checkout/purchase_entry.h"

#include "lib/log/log.h"

namespace korvel::app {

namespace {

PurchaseEntryOpener& opener() {
  static auto* value = new PurchaseEntryOpener();
  return *value;
}

std::string textOf(const std::optional<std::string>& value) { return value ? *value : "null"; }
std::string textOf(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string_view toString(PurchaseTab tab) {
  switch (tab) {
    case PurchaseTab::personal:
      return "personal";
    case PurchaseTab::shared:
      return "shared";
    case PurchaseTab::free:
      return "free";
  }
  return "personal";
}

PurchaseEntry PurchaseEntry::freeLink() {
  PurchaseEntry entry;
  entry.tab = PurchaseTab::free;
  entry.checkUnpaid = true;
  return entry;
}

std::string toString(const PurchaseEntry& e) {
  return "PurchaseEntry(tab: " + std::string(toString(e.tab)) + ", trial: " + textOf(e.trial) +
         ", term: " + (e.term ? std::to_string(*e.term) : "null") + ", promo: " + textOf(e.promo) +
         ", invoice: " + textOf(e.invoice) + ", renew: " + textOf(e.renew) + ", service: " + textOf(e.service) +
         ", exit: " + textOf(e.exit) + "/" + textOf(e.exitCity) + ", freeRoute: " + textOf(e.freeRoute) + ")";
}

toolkit::async::Future<void> openPurchaseEntry(toolkit::ui::BuildContext& context, const PurchaseEntry& entry,
                                               const std::string& source, std::optional<std::string> promoLink) {
  const PurchaseEntryOpener& open = opener();
  // Every entry into a purchase is logged with its caller, also when no flow is there to open it.
  log::debug(kPurchaseEntryLogTag, "open from " + source + ": " + toString(entry) + (open ? "" : " (no purchase flow)"));
  if (open) return open(context, entry, source, promoLink);
  return toolkit::async::makeReadyFuture();
}

void setPurchaseEntryOpener(PurchaseEntryOpener opener_) { opener() = std::move(opener_); }

}  // namespace korvel::app
