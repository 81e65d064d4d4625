// The App Store gift intent as read from the backend and sent to it, and the drafts that keep
// one idempotency key per account, store flow and form.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/records/gift_store_intent.h"
#include "app/features/gifts/store/gift_intent_form.h"
#include "app/features/gifts/store/gift_store_draft.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"
#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/time/clock.h"

namespace korvel::app {
namespace {

using json::Json;

// The accepted baseline. Every row of the test below changes or removes one key of a fresh copy,
// so a refusal can be put down to that key alone.
Json validIntent() {
  return Json{{"purpose", "gift"},
              {"gift_id", 7},
              {"invoice_id", "42"},
              {"product_id", "app.korvelvpn.gift.3months.q1"},
              {"service_id", 0},
              {"status", "pending_payment"},
              {"store_account_token", "5f0c2a9e-4b1d-4c3a-9e7f-000000000001"}};
}

TEST(GiftAppleIntentTest, AReplyThatBreaksARuleIsRefused) {
  struct Case {
    const char* name;
    const char* key;
    Json value;  // null with `erase`: the key is left out
    bool erase;
    bool accepted;
  };
  // The gift and invoice ids must be positive and may come as text or number. The service id must
  // be present and equal 0, also as "0"; leaving it out is refused, not read as 0. Purpose and
  // status must be known words. The token needs its hyphens, but its letters may be upper case.
  const Case cases[] = {
      {"as sent", "gift_id", 7, false, true},
      {"gift id as text", "gift_id", "7", false, true},
      {"gift id 0", "gift_id", 0, false, false},
      {"another purpose", "purpose", "service", false, false},
      {"invoice 0", "invoice_id", "0", false, false},
      {"negative invoice", "invoice_id", "-3", false, false},
      {"invoice not a number", "invoice_id", "abc", false, false},
      {"invoice as a number", "invoice_id", 42, false, true},
      {"service id 5", "service_id", 5, false, false},
      {"service id as text", "service_id", "0", false, true},
      {"no service id", "service_id", nullptr, true, false},
      {"settled", "status", "paid", false, true},
      {"activated", "status", "activated", false, true},
      {"unknown status", "status", "refunded", false, false},
      {"upper-case token", "store_account_token", "5F0C2A9E-4B1D-4C3A-9E7F-00000000000A", false, true},
      {"token without hyphens", "store_account_token", "5f0c2a9e4b1d4c3a9e7f000000000001", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json reply = validIntent();
    if (c.erase) {
      reply.erase(c.key);
    } else {
      reply[c.key] = c.value;
    }
    if (c.accepted) {
      const GiftAppleIntent intent = GiftAppleIntent::fromJson(reply);
      // The invoice id ends up as text whichever way it was sent: both "42" and 42 read as "42".
      EXPECT_EQ(intent.invoiceId, "42");
      EXPECT_EQ(intent.isSettled(), intent.status != "pending_payment");
    } else {
      // EXPECT_THROW looks only at the type. The inner catch therefore compares the message first
      // and then rethrows, so that the outer check still sees the exception.
      EXPECT_THROW(
          {
            try {
              (void)GiftAppleIntent::fromJson(reply);
            } catch (const std::runtime_error& e) {
              EXPECT_STREQ(e.what(), "Invalid gift intent");
              throw;
            }
          },
          std::runtime_error);
    }
  }
}

TEST(GiftAppleIntentTest, TheBodyCarriesTheFormAndADeliveryOnlyWithAnAddress) {
  // This count of milliseconds is 2027-02-03T09:00:00.000Z, the text expected in the body below.
  const time::WallTime at = time::fromUnixMillis(1801645200000);
  // The language and design are not set, so the "en" and "jelly" in the body come from the form's
  // defaults. The spaces around the name and address are there to be trimmed.
  GiftAppleIntentArgs args{.form = {.termMonths = 3,
                                    .recipientName = " Ann ",
                                    .message = "Hi",
                                    .senderName = "Bo",
                                    .email = " ann@example.org ",
                                    .sendAt = at},
                           .idempotencyKey = "k",
                           .billing = GiftBilling::once};
  Json body = GiftApi::appleIntentBody(args);
  EXPECT_EQ(body.dump(),
            R"({"term_months":3,"idempotency_key":"k","recipient_name":"Ann","message":"Hi","sender_name":"Bo",)"
            R"("lang":"en","design":"jelly","delivery":{"email":"ann@example.org","send_at":"2027-02-03T09:00:00.000Z"}})")
      << "no billing for a one-off gift, and no copy_to_me:false";

  args.form.copyToMe = true;
  args.billing = GiftBilling::subscription;
  args.promoCode = "SPRING";
  body = GiftApi::appleIntentBody(args);
  std::vector<std::string> keys;
  // The keys are collected in the order they are written, so the comparison covers their order and
  // not only their presence.
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"billing", "promo_code", "store_offer_id", "term_months", "idempotency_key",
                                            "recipient_name", "message", "sender_name", "lang", "design", "delivery"}));
  // A subscription with a promo code but no store offer still sends the offer key, as null.
  EXPECT_TRUE(body["store_offer_id"].is_null());
  EXPECT_EQ(body["delivery"]["copy_to_me"], true);

  args.form.email = "";
  EXPECT_FALSE(GiftApi::appleIntentBody(args).contains("delivery")) << "an empty address: no delivery, moment or not";
  // An unset address is a different state from an empty one and is checked separately. The moment
  // and the copy flag are still set in both cases, and they do not bring the delivery back.
  args.form.email.reset();
  EXPECT_FALSE(GiftApi::appleIntentBody(args).contains("delivery"));
}

// The storage is scripted so that a test can make writes be refused or fail halfway through. Each
// test gets a new fixture object and so starts with an empty store.
class GiftStoreDraftTest : public testing::AppLoopTest {
 protected:
  void SetUp() override { Preferences::setStorage(storage); }
  // The preferences storage is shared by the whole process, so it is reset here to keep this
  // test's store out of the next one.
  void TearDown() override { Preferences::setStorage(nullptr); }

  // Runs the same steps as a purchase attempt: the form and marks become the payload text, and the
  // key kept under draftKey for that payload is returned or a new one is made. The result is
  // nullopt when no key could be stored.
  std::optional<std::string> keyFor(const std::string& draftKey, const GiftIntentForm& form, GiftPayloadMarks marks = {}) {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return await(GiftPromoAttempt::key(prefs, draftKey, giftStorePayload(form, marks)).future());
  }

  std::shared_ptr<testing::ScriptedPreferencesStorage> storage = std::make_shared<testing::ScriptedPreferencesStorage>();
};

// The key must survive a resend, so that the backend can recognise the same purchase, and must
// change as soon as the content differs.
TEST_F(GiftStoreDraftTest, TheSameFormKeepsItsKeyAndAnyChangeMakesANewOne) {
  const std::string draft = giftDraftKey(kGiftAppleDraftPrefix, "owner-1");
  const GiftIntentForm form{.termMonths = 3, .recipientName = "Ann", .message = "Hi"};
  const std::optional<std::string> first = keyFor(draft, form);
  ASSERT_TRUE(first);
  EXPECT_TRUE(crypto::isUuidV4Text(*first));
  EXPECT_EQ(keyFor(draft, form), first) << "sent again";
  EXPECT_EQ(keyFor(draft, {.termMonths = 3, .recipientName = " Ann ", .message = "Hi "}), first) << "texts go trimmed";

  struct Change {
    const char* name;
    GiftIntentForm form;
    GiftPayloadMarks marks;
  };
  const time::WallTime at = time::fromUnixMillis(1801645200000);
  // The subscription row keeps the form and changes only the marks, which shows that the marks are
  // part of the payload too.
  const Change changes[] = {
      {"message", {.termMonths = 3, .recipientName = "Ann", .message = "Hello"}, {}},
      {"design", {.termMonths = 3, .recipientName = "Ann", .message = "Hi", .design = "stars"}, {}},
      {"moment",
       {.termMonths = 3, .recipientName = "Ann", .message = "Hi", .email = "a@b.co", .sendAt = at},
       {}},
      {"subscription", form, {.subscription = true}},
  };
  std::optional<std::string> previous = first;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::optional<std::string> changed = keyFor(draft, change.form, change.marks);
    ASSERT_TRUE(changed);
    // Each key is compared with the one just before it, because the store holds only the latest
    // entry.
    EXPECT_NE(changed, previous);
    previous = changed;
  }
  // The subscription payload was stored last, so the original form no longer matches and gets a
  // third kind of answer: neither its old key nor the last one.
  EXPECT_NE(keyFor(draft, form), first) << "one entry per flow: the last form replaced it";

  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  const std::optional<std::string> entry = prefs->getString(draft);
  ASSERT_TRUE(entry);
  const Json stored = Json::parse(*entry);
  const std::string payload = giftStorePayload(form, {});
  EXPECT_EQ(payload, R"([3,"Ann","Hi","","en","jelly",null,null])");
  // The entry holds the SHA-256 of the payload, not the names and message themselves. The cast
  // only presents the text as the bytes the hash function takes.
  EXPECT_EQ(stored["payload"], crypto::sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())));
}

TEST_F(GiftStoreDraftTest, AnUnreadableDraftIsNoneAndAnUnwrittenOneGivesNoKey) {
  const std::string draft = GiftPromoAttempt::draftKey("owner-1");
  EXPECT_TRUE(draft.starts_with("gift_apple_promo_draft_"));
  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  ASSERT_TRUE(await(prefs->setString(draft, "not json")));
  int made = 0;
  // The entry is not JSON, so it counts as no draft and the supplied maker runs. The counter in
  // the key would give "made-2" if it ran twice.
  const std::optional<std::string> key =
      await(GiftPromoAttempt::key(prefs, draft, "[1]", [&] { return "made-" + std::to_string(++made); }).future());
  EXPECT_EQ(key, "made-1");

  storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;
  // The payload "[1]" already has a key from the call above, yet a key that cannot be written
  // again is not handed out. A caller must therefore treat nullopt as a reason not to go on.
  EXPECT_EQ(await(GiftPromoAttempt::key(prefs, draft, "[1]").future()), std::nullopt) << "the kept key, but not stored";
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  // A write that fails with an error ends the same way as one that is refused: nullopt, with no
  // exception from await.
  EXPECT_EQ(await(GiftPromoAttempt::key(prefs, draft, "[2]").future()), std::nullopt);
}

TEST(GiftStoreDraftKeyTest, AnAccountWithoutOwnerClaimUsesItsRevision) {
  // The length 7 covers "owner-1" without its terminating zero, which must not be part of the
  // hash.
  const std::string hashed = crypto::sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>("owner-1"), 7));
  EXPECT_EQ(giftDraftKey(kGiftAppleDraftPrefix, "owner-1"), "gift_apple_draft_" + hashed);
  testing::FakeAccountState session;
  const AccountRequestScope scope(session, 4, "", std::nullopt, 0);
  // With an empty owner the name is built from the revision, here 4, so a later revision does not
  // pick up this session's draft.
  EXPECT_EQ(giftDraftOwner(scope), "opaque-session:4");
  const AccountRequestScope owned(session, 4, "owner-1", std::nullopt, 0);
  EXPECT_EQ(giftDraftOwner(owned), "owner-1");
}

}  // namespace
}  // namespace korvel::app
