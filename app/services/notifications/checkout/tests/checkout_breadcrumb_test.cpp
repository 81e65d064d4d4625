/*
 * Checks a breadcrumb's JSON form, the price a resolved checkout shows and the store that keeps
 * one breadcrumb per account. The store tests start signed in as acc-1 and, where the stored form
 * matters, read the raw preference text beside the store's own answer. The fixture's await helper
 * drives the futures to their end.
 */
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/api/my_api.h"
#include "app/services/notifications/checkout/resolved_checkout.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// Both results are dereferenced unchecked, so the text must be a valid ISO 8601 time.
time::WallTime utc(std::string_view text) { return *time::toWallTime(*time::parseIso8601(text)); }

constexpr auto signIn = testing::signInForTest;
constexpr auto signOut = testing::signOutForTest;

TEST(CheckoutBreadcrumbTest, JsonFormAndReading) {
  const CheckoutBreadcrumb full{.startedAt = utc("2026-03-01T10:00:00Z"),
                                .kind = "web",
                                .serviceId = "77",
                                .price = "590",
                                .currency = "RUB",
                                .freeTrial = false};
  // The text is compared whole, so key order, the milliseconds and the Z are part of the expected
  // form.
  EXPECT_EQ(full.toJson().dump(),
            R"({"started_at":"2026-03-01T10:00:00.000Z","kind":"web","service_id":"77","price":"590","currency":"RUB","free_trial":false})");
  EXPECT_EQ(CheckoutBreadcrumb::fromJson(full.toJson()), full);
  const CheckoutBreadcrumb bare{.startedAt = utc("2026-03-01T10:00:00Z"), .freeTrial = true};
  // Unset text fields leave no key at all, while the kind falls back to "store" and the trial flag
  // is still written.
  EXPECT_EQ(bare.toJson().dump(), R"({"started_at":"2026-03-01T10:00:00.000Z","kind":"store","free_trial":true})");

  struct Case {
    const char* name;
    const char* json;
    bool read;
  };
  const Case cases[] = {
      {"no_time", R"({"kind":"web"})", false},
      {"bad_time", R"({"started_at":"soon"})", false},
      {"not_a_map", R"("x")", false},
      {"minimal", R"({"started_at":"2026-03-01T10:00:00Z"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CheckoutBreadcrumb> crumb = CheckoutBreadcrumb::fromJson(json::Json::parse(c.json));
    ASSERT_EQ(crumb.has_value(), c.read);
    if (!crumb) continue;
    EXPECT_EQ(crumb->kind, "store");
    EXPECT_FALSE(crumb->serviceId);
    EXPECT_FALSE(crumb->freeTrial);
  }
  // A date without a time is enough to be read. The trial flag must be a JSON boolean: the string
  // "true" reads as false.
  EXPECT_FALSE(CheckoutBreadcrumb::fromJson(json::Json::parse(R"({"started_at":"2026-03-01","free_trial":"true"})"))->freeTrial);
  // A numeric id becomes text, so 77 compares equal to "77".
  EXPECT_EQ(CheckoutBreadcrumb::fromJson(json::Json::parse(R"({"started_at":"2026-03-01","service_id":77})"))->serviceId, "77");
}

TEST(ResolvedCheckoutTest, DisplayPriceAndWhatThePlanSees) {
  ResolvedCheckout checkout{.startedAt = utc("2026-03-01T10:00:00Z"), .price = " 12.34567 EUR ", .freeTrial = false};
  EXPECT_EQ(checkout.displayPrice(), "12.35 EUR");
  // The plan gets the price untrimmed and unrounded; only the display form becomes 12.35 EUR.
  EXPECT_EQ(checkout.forPlanner(), (PendingCheckout{.startedAt = checkout.startedAt, .price = " 12.34567 EUR "}));
  checkout.freeTrial = true;
  EXPECT_EQ(checkout.forPlanner(), (PendingCheckout{.startedAt = checkout.startedAt, .trial = true}))
      << "a trial checkout carries no price";
  // Blank and missing prices both display as none. The trial flag set above plays no part in the
  // display price.
  checkout.price = "  ";
  EXPECT_FALSE(checkout.displayPrice());
  checkout.price.reset();
  EXPECT_FALSE(checkout.displayPrice());
}

class CheckoutBreadcrumbStoreTest : public testing::AppLoopTest {
 protected:
  CheckoutBreadcrumbStoreTest() { signIn("acc-1"); }
  ~CheckoutBreadcrumbStoreTest() override { signOut(); }

  // Built from the account of the moment, so after a switch it names another preference.
  std::string key() const { return ReminderAccount::capture().key(CheckoutBreadcrumbStore::kPreferenceKey); }
  std::optional<std::string> storedText() { return await(Preferences::getInstance())->getString(key()); }
  void storeText(const std::string& text) { ASSERT_TRUE(await(await(Preferences::getInstance())->setString(key(), text))); }

  const CheckoutBreadcrumb crumb{.startedAt = utc("2026-03-01T10:00:00Z"), .kind = "web", .serviceId = "77"};
};

TEST_F(CheckoutBreadcrumbStoreTest, OneBreadcrumbPerAccount) {
  EXPECT_FALSE(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())));
  ASSERT_TRUE(await(CheckoutBreadcrumbStore::save(crumb, ReminderAccount::capture())));
  EXPECT_EQ(key(), "notifications.pending_checkout.v1.owner.acc-1");
  // The owner is stored inside the document as well as in the key, which lets a load turn away a
  // document of another account.
  EXPECT_EQ(json::Json::parse(*storedText()), (json::Json{{"owner", "acc-1"}, {"checkout", crumb.toJson()}}));
  EXPECT_EQ(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())), crumb);

  // A newer checkout overwrites it.
  CheckoutBreadcrumb newer = crumb;
  newer.serviceId.reset();
  ASSERT_TRUE(await(CheckoutBreadcrumbStore::save(newer, ReminderAccount::capture())));
  EXPECT_EQ(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())), newer);

  // Another account has none of its own; signed out nothing is read or written.
  signIn("acc-2");
  EXPECT_FALSE(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())));
  signOut();
  EXPECT_FALSE(await(CheckoutBreadcrumbStore::save(crumb, ReminderAccount::capture())));
  signIn("acc-1");
  // Signing back in finds the newer breadcrumb: neither the load as acc-2 nor the refused save
  // touched it.
  EXPECT_EQ(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())), newer);

  await(CheckoutBreadcrumbStore::clear(ReminderAccount::capture()));
  EXPECT_FALSE(storedText());
}

TEST_F(CheckoutBreadcrumbStoreTest, DamagedOrForeignDocumentsReadAsNone) {
  const std::string inner = crumb.toJson().dump();
  // Each document sits under the key of acc-1, so it is the content that makes the load answer
  // none rather than fail.
  const std::pair<const char*, std::string> cases[] = {
      {"another_owner", R"({"owner":"acc-2","checkout":)" + inner + "}"},
      {"checkout_not_a_map", R"({"owner":"acc-1","checkout":[1]})"},
      {"damaged", R"({"owner":"acc-1","checkout":)"},
      {"empty", ""},
      {"unreadable_breadcrumb", R"({"owner":"acc-1","checkout":{"kind":"web"}})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    storeText(text);
    EXPECT_FALSE(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())));
  }
}

TEST_F(CheckoutBreadcrumbStoreTest, SavesAndClearsApplyInCallOrder) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  // All three calls start before any is awaited. The clear must fall between the saves: run last,
  // it would erase the later breadcrumb.
  auto saving = CheckoutBreadcrumbStore::save(crumb, scope);
  auto clearing = CheckoutBreadcrumbStore::clear(scope);
  CheckoutBreadcrumb later = crumb;
  later.kind = "store";
  auto savingAgain = CheckoutBreadcrumbStore::save(later, scope);
  await(clearing);
  EXPECT_TRUE(await(saving));
  EXPECT_TRUE(await(savingAgain));
  EXPECT_EQ(await(CheckoutBreadcrumbStore::load(scope)), later);

  // A scope outdated by a token refresh is skipped.
  MyAPI::accountRevision().raise();
  // The scope still names acc-1, but its revision is behind after the raise, so the clear leaves
  // the text in place.
  await(CheckoutBreadcrumbStore::clear(scope));
  EXPECT_TRUE(storedText());
}

}  // namespace
}  // namespace korvel::app
