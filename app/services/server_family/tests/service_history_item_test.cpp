// Reading one item of the service history: the tier, the status and its getters, the
// restore rule for a cancelled service, the strict flags, the pending order that makes an
// item payable, and the events (readable ones only, oldest first).

#include "app/services/server_family/service_history_item.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/dates/service_dates.h"

namespace korvel::app {
namespace {

using json::Json;

// Dereferences without a check, so it must be given readable dates only.
time::MicroTime at(const char* text) { return *parseServiceDate(text); }
// The fixed present for all reads in these tests; the restore cases place their dates a month
// before and after it.
const time::MicroTime kNow = at("2026-06-01 12:00:00");

ServiceHistoryItem read(Json value) { return ServiceHistoryItem::fromJson(value, kNow); }

// The tier is checked through both getters: fromJson has already reduced it to one of the three
// words, so normalizedTier must return the same word.
TEST(ServiceHistoryItemTest, TierIsSharedFreeOrPersonal) {
  struct Case {
    const char* name;
    Json value;
    std::string tier;
  };
  const std::vector<Case> cases = {
      {"vpn_tier in capitals", {{"vpn_tier", " SHARED "}}, "shared"},
      {"service_tier when vpn_tier is missing", {{"service_tier", "free"}}, "free"},
      {"vpn_tier wins over service_tier", {{"vpn_tier", "personal"}, {"service_tier", "free"}}, "personal"},
      {"another word", {{"vpn_tier", "business"}}, "personal"},
      {"neither", Json::object(), "personal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServiceHistoryItem item = read(c.value);
    EXPECT_EQ(item.tier(), c.tier);
    EXPECT_EQ(item.normalizedTier(), c.tier);
  }
}

// Capitals and surrounding blanks must not matter. "deleted" and the empty status match no getter,
// which is how a state the app does not know shows itself.
TEST(ServiceHistoryItemTest, StatusGetters) {
  struct Case {
    const char* status;
    bool active, suspended, canceled, pending, known;
  };
  const std::vector<Case> cases = {
      {"active", true, false, false, false, true},     {"PAST_DUE", true, false, false, false, true},
      {"pending", false, false, false, true, true},    {" Suspended ", false, true, false, false, true},
      {"Canceled", false, false, true, false, true},   {"deleted", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const ServiceHistoryItem item = read({{"status", c.status}});
    EXPECT_EQ(item.isActive(), c.active);
    EXPECT_EQ(item.isSuspended(), c.suspended);
    EXPECT_EQ(item.isCanceled(), c.canceled);
    EXPECT_EQ(item.isPending(), c.pending);
    EXPECT_EQ(item.hasKnownStatus(), c.known);
  }
}

// The first rows have no "can_restore" and use the fallback: with the present at 2026-06-01, a
// cancelled service paid until 2026-07-01 can be restored and one paid until 2026-05-01 cannot.
// The active row has the same future date and still gives false, because the fallback also needs
// the cancelled status. The suspended row shows that the backend's true skips both conditions. In
// the last row the text "true" is ignored, so the past date decides; taken as a flag it would have
// given true.
TEST(ServiceHistoryItemTest, CanRestoreFollowsTheBackendElseAStillPaidCancellation) {
  struct Case {
    const char* name;
    Json value;
    bool canRestore;
  };
  const std::vector<Case> cases = {
      {"cancelled, paid into the future", {{"status", "Canceled"}, {"paid_until", "2026-07-01"}}, true},
      {"cancelled, paid until the past", {{"status", "Canceled"}, {"paid_until", "2026-05-01"}}, false},
      {"cancelled without a date", {{"status", "canceled"}}, false},
      {"active, paid into the future", {{"status", "active"}, {"paid_until", "2026-07-01"}}, false},
      {"the backend's false wins", {{"status", "canceled"}, {"paid_until", "2026-07-01"}, {"can_restore", false}}, false},
      {"the backend's true wins", {{"status", "suspended"}, {"can_restore", true}}, true},
      {"a text is no flag", {{"status", "canceled"}, {"paid_until", "2026-05-01"}, {"can_restore", "true"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.value).canRestore(), c.canRestore);
  }
}

// Flags count only as JSON booleans, while texts accept other values in their text form and are
// trimmed.
TEST(ServiceHistoryItemTest, StrictFlagsAndTexts) {
  EXPECT_EQ(read({{"can_delete", "true"}}).canDelete(), std::nullopt) << "a text is not a flag";
  EXPECT_EQ(read({{"can_delete", false}}).canDelete(), std::optional<bool>(false));
  EXPECT_EQ(read({{"can_delete", true}}).canDelete(), std::optional<bool>(true));
  EXPECT_FALSE(read({{"forever", "true"}}).foreverFlag());
  // No paid-until date is given, so the flag alone is enough; the next two lines leave the flag
  // out and test the date alone.
  EXPECT_TRUE(read({{"forever", true}}).isForever());
  EXPECT_TRUE(read({{"paid_until", "2100-01-01"}}).isForever()) << "a date without end";
  // One day before the date above, this still counts as an ordinary end.
  EXPECT_FALSE(read({{"paid_until", "2099-12-31"}}).isForever());
  // Blanks trim to an empty text, which is stored as none and not as an empty reason.
  EXPECT_EQ(read({{"end_reason", "  "}}).endReason(), std::nullopt);
  EXPECT_EQ(read({{"end_reason", " refunded "}}).endReason(), std::optional<std::string>("refunded"));
  EXPECT_EQ(read({{"id", 42}}).id(), "42") << "a number in its text form";
  EXPECT_EQ(read({{"paid_until", "soon"}}).paidUntil(), std::nullopt);
}

// The false rows break one condition of payable() at a time: the order's service id, its invoice,
// its form, or the item's status.
TEST(ServiceHistoryItemTest, PayableNeedsAPendingOrderOfItsOwnWithAnInvoice) {
  struct Case {
    const char* name;
    Json value;
    bool payable;
  };
  // Fixes the id "77" and the pending status, so the rows built with it differ only in their
  // order.
  auto pending = [](Json order) { return Json{{"id", "77"}, {"status", "pending"}, {"pending_order", std::move(order)}}; };
  const std::vector<Case> cases = {
      {"its own order with an invoice", pending({{"service_id", "77"}, {"invoice_id", "inv-1"}}), true},
      {"its own order, ids as numbers", pending({{"service_id", 77}, {"invoice_id", 9}}), true},
      {"another service's order", pending({{"service_id", "78"}, {"invoice_id", "inv-1"}}), false},
      {"an empty invoice", pending({{"service_id", "77"}, {"invoice_id", ""}}), false},
      {"an order that is no object", pending(Json("inv-1")), false},
      {"not pending", Json{{"id", "77"}, {"status", "active"},
                           {"pending_order", {{"service_id", "77"}, {"invoice_id", "inv-1"}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.value).payable(), c.payable);
  }
  // The order is absent altogether, not present with empty fields.
  EXPECT_EQ(read(pending(Json("inv-1"))).pendingOrder(), std::nullopt);
}

// Of the five elements two are dropped: the "paid" one has no time and the text is no object. The
// others arrive as 3, 1 and 2 January and must come back as 1, 2 and 3 January.
TEST(ServiceHistoryItemTest, EventsAreTheReadableOnesOldestFirst) {
  const ServiceHistoryItem item = read(
      {{"events", Json::array({Json{{"at", "2026-01-03 10:00"}, {"kind", " RENEWED "}},
                               Json{{"at", "2026-01-01 10:00"}, {"kind", "created"}, {"reason", "  "}},
                               Json{{"kind", "paid"}},
                               Json("not an event"),
                               Json{{"at", "2026-01-02 10:00"}, {"kind", "canceled"}, {"reason", " refunded "}}})}});
  ASSERT_EQ(item.events().size(), 3u);
  EXPECT_EQ(item.events()[0].kind(), "created");
  // The reason was blanks only, so it reads as none.
  EXPECT_EQ(item.events()[0].reason(), std::nullopt);
  EXPECT_EQ(item.events()[1].kind(), "canceled");
  EXPECT_EQ(item.events()[1].reason(), std::optional<std::string>("refunded"));
  EXPECT_EQ(item.events()[2].kind(), "renewed");
  EXPECT_EQ(item.events()[2].at(), at("2026-01-03 10:00"));
  // A single event object in place of the list is ignored, not treated as a list of one.
  EXPECT_TRUE(read({{"events", Json{{"at", "2026-01-01"}}}}).events().empty()) << "anything but a list";
}

}  // namespace
}  // namespace korvel::app
