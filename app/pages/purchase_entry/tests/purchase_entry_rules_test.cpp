// The choices the purchase entry makes from what the backend lists: the unpaid order an entry
// resumes, and the service a renewal without a service id means.

#include "app/pages/purchase_entry/purchase_entry_flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Builds the order through fromJson, as a backend answer would be read. The entry_for_exit key is
// left out when there is no value, rather than sent as null.
PendingOrder order(const std::string& invoice, int term, const std::string& tier = "personal",
                   std::optional<int> entryForExit = std::nullopt) {
  json::Json o{{"invoice_id", invoice}, {"term_months", term}, {"vpn_tier", tier}};
  if (entryForExit) o["entry_for_exit"] = *entryForExit;
  return PendingOrder::fromJson(o).value();
}

// Reduces the result to its invoice, so a case can state "no order" as nullopt and compare
// directly.
std::optional<std::string> invoiceOf(const std::optional<PendingOrder>& o) {
  return o ? std::optional<std::string>(o->invoiceId) : std::nullopt;
}

TEST(UnpaidOrderRuleTest, TheFirstOrderOfTheEntrysTierTermAndPromo) {
  // The sequence matters, as the first match wins. Orders 3 and 4 share tier and term and differ
  // only in the exit's entry: a plain 3-month entry takes 3, one with a promo code passes on to 4.
  // Order 2 is the only shared one, so a shared entry of 12 months finds nothing although order 1
  // has that term.
  const std::vector<PendingOrder> orders = {order("1", 12), order("2", 3, "shared"), order("3", 3, "personal", 9),
                                            order("4", 3)};
  struct Case {
    const char* name;
    PurchaseEntry entry;
    std::optional<std::string> invoice;
  };
  const std::vector<Case> cases = {
      {"personal, any term", {}, "1"},
      {"personal, 3 months", {.term = 3}, "3"},
      {"personal, 3 months, promo: not for an exit's entry", {.term = 3, .promo = std::string("X1Y")}, "4"},
      {"shared", {.tab = PurchaseTab::shared}, "2"},
      {"shared, 12 months", {.tab = PurchaseTab::shared, .term = 12}, std::nullopt},
      {"personal, 6 months", {.term = 6}, std::nullopt},
      {"by invoice, whatever the tier", {.term = 1, .invoice = std::string("2")}, "2"},
      {"by invoice, none matches", {.invoice = std::string("9")}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the cases share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(invoiceOf(unpaidOrderFor(c.entry, orders)), c.invoice);
  }
  // An empty list gives none, even for an entry without any condition.
  EXPECT_FALSE(unpaidOrderFor({}, {}));
}

// The ids in the first test below are mostly JSON numbers, while the expected results are text.
SuspendedService suspended(const std::string& text) { return SuspendedService::fromJson(json::parse(text).value()); }
ActiveServicePtr active(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

TEST(ServiceToRenewRuleTest, TheSuspendedServiceWithTheEarliestRestoreDateFirst) {
  // Sorted, the ids run 3, 2, 1: January before March, and the undated service last although it is
  // listed first.
  EXPECT_EQ(suspendedServiceToRenew({suspended(R"({"id": 1})"),
                                     suspended(R"({"id": 2, "restore_until": "2027-03-01T00:00:00Z"})"),
                                     suspended(R"({"id": 3, "restore_until": "2027-01-01T00:00:00Z"})")}),
            "3");
  // The blank id is dropped before sorting, which leaves 5 despite its lack of a date.
  EXPECT_EQ(suspendedServiceToRenew({suspended(R"({"id": "  "})"), suspended(R"({"id": 5})")}), "5");
  // Neither has a date, so the tie keeps the list's order.
  EXPECT_EQ(suspendedServiceToRenew({suspended(R"({"id": 6})"), suspended(R"({"id": 7})")}), "6");
  EXPECT_FALSE(suspendedServiceToRenew({}));
  EXPECT_FALSE(suspendedServiceToRenew({suspended(R"({"id": ""})")}));
}

TEST(ServiceToRenewRuleTest, ThePaidActiveServiceThatRunsOutFirst) {
  // Services 12 to 14, the two free ids and the blank one have earlier dates than 11 and 15, so a
  // filter that let one through would change the result.
  const ActiveServiceList services = {
      active(R"({"id": "10", "paid_until": ""})"),
      active(R"({"id": "11", "paid_until": "2027-05-01"})"),
      active(R"({"id": "12", "paid_until": "2026-01-01", "access": "guest"})"),
      active(R"({"id": "13", "paid_until": "2026-01-02", "corporate_organization_id": "org-1"})"),
      active(R"({"id": "14", "paid_until": "2026-01-03", "vpn_tier": "free"})"),
      active(R"({"id": "free:saved", "paid_until": "2026-01-04"})"),
      active(R"({"id": "free:x", "paid_until": "2026-01-05"})"),
      active(R"({"id": "  ", "paid_until": "2026-01-06"})"),
      active(R"({"id": "15", "paid_until": "2027-02-01"})"),
      nullptr,
  };
  // What remains is 10, 11 and 15; 15 ends in February, 11 in May, and 10 with its empty date goes
  // last.
  EXPECT_EQ(activeServiceToRenew(services), "15");
  // An empty date only ranks a service last; when it is the sole candidate it is still chosen.
  EXPECT_EQ(activeServiceToRenew({services[0]}), "10");
  // With guest, corporate and free services alone, nothing is left to renew.
  EXPECT_FALSE(activeServiceToRenew({services[2], services[3], services[4], services[5]}));
  EXPECT_FALSE(activeServiceToRenew({}));
}

}  // namespace
}  // namespace korvel::app
