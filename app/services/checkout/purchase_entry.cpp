/*
 * Carries a request to open a purchase from any caller to the one registered opener, and gives
 * entries the equality, hash and text they need. The opener is kept in shared process state: it
 * has to be set before openPurchaseEntry can do more than log. Equality and hash are built from
 * the same tuple of fields, so they agree.
 */
#include "app/services/checkout/purchase_entry.h"

#include <functional>
#include <tuple>
#include <utility>

#include "lib/log/log.h"

namespace korvel::app {

namespace {

PurchaseEntryOpener& opener() {
  // Allocated once and not deleted, so it can still be used while other static objects are being
  // destroyed.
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
  // Reached only by a value outside the enum, which then reads as personal.
  return "personal";
}

PurchaseEntry PurchaseEntry::freeLink() {
  PurchaseEntry entry;
  entry.tab = PurchaseTab::free;
  entry.checkUnpaid = true;
  return entry;
}

// Both exit fields are replaced, so passing no city clears an earlier one.
PurchaseEntry PurchaseEntry::withExit(std::optional<std::string> exitCountry, std::optional<std::string> city) const {
  PurchaseEntry copy = *this;
  copy.exit = std::move(exitCountry);
  copy.exitCity = std::move(city);
  return copy;
}

namespace {

// The tuple holds references into the entry and must not outlive it. A new field belongs here, or
// two entries that differ in it compare equal.
auto fieldsOf(const PurchaseEntry& e) {
  return std::tie(e.tab, e.trial, e.term, e.promo, e.invoice, e.checkUnpaid, e.renew, e.service, e.exit, e.exitCity,
                  e.freeRoute);
}

template <class T>
void combine(std::size_t& seed, const T& value) {
  seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

bool operator==(const PurchaseEntry& a, const PurchaseEntry& b) { return fieldsOf(a) == fieldsOf(b); }

std::size_t hashOf(const PurchaseEntry& e) {
  std::size_t seed = 0;
  std::apply([&seed](const auto&... field) { (combine(seed, field), ...); }, fieldsOf(e));
  return seed;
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
  // Without an opener the caller gets a finished future, so waiting on it ends at once.
  return toolkit::async::makeReadyFuture();
}

// Setting an empty opener brings back the state in which opening is just logged.
void setPurchaseEntryOpener(PurchaseEntryOpener opener_) { opener() = std::move(opener_); }

const PurchaseEntryOpener& purchaseEntryOpener() { return opener(); }

}  // namespace korvel::app
