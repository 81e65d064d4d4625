// The paired entry records, read leniently from the entry-options answer: the kind to
// preselect, the price a promo gives, the regions an entry may stand in and the states of the
// current entry.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/models/entry_options.h"

namespace korvel::app {
namespace {

json::Json parsed(const std::string& text) { return json::Json::parse(text); }

// The check here is EXPECT because an ASSERT macro returns void and cannot stand in a function
// with a result. On unreadable options the failure is recorded and the caller goes on with a
// default EntryOptions instead of dereferencing an empty optional.
EntryOptions optionsOf(const std::string& text) {
  std::optional<EntryOptions> options = EntryOptions::fromJson(parsed(text));
  EXPECT_TRUE(options.has_value()) << text;
  return options.value_or(EntryOptions{});
}

TEST(EntryOptionsTest, TheInitialKindFallsBackToAnAvailableSharedOrFreeEntry) {
  struct Case {
    const char* name;
    const char* json;
    EntryKind initial;
  };
  // The order of choice is the default kind if its option is available, then shared, then free,
  // and at last the default kind again, available or not. In the second row personal is
  // unavailable and free stands before shared in the list, yet shared wins, so the fallback goes
  // by kind and not by position. In the fourth row the only available option is personal, and the
  // answer is still the default, shared.
  const Case cases[] = {
      {"the default kind when available",
       R"({"default_kind":"personal","options":[{"kind":"shared","available":true},{"kind":"personal","available":true}]})",
       EntryKind::personal},
      {"shared before free",
       R"({"default_kind":"personal","options":[{"kind":"personal","available":false},{"kind":"free","available":true},
           {"kind":"shared","available":true}]})",
       EntryKind::shared},
      {"free when shared is not available",
       R"({"options":[{"kind":"shared","available":false},{"kind":"free","available":true}]})", EntryKind::free},
      {"personal is never a fallback",
       R"({"default_kind":"shared","options":[{"kind":"personal","available":true}]})", EntryKind::shared},
      {"nothing available: the default kind", R"({"default_kind":"free","options":[{"kind":"free"}]})", EntryKind::free},
      {"no default kind counts as personal", R"({"options":[{"kind":"personal","available":"true"}]})",
       EntryKind::personal},
      {"a null default kind counts as personal", R"({"default_kind":null,"options":[]})", EntryKind::personal},
      {"an unknown default kind", R"({"default_kind":"Personal","options":[{"kind":"legacy_free","available":true}]})",
       EntryKind::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(optionsOf(c.json).initialKind(), c.initial);
  }
}

TEST(EntryOptionsTest, AnOptionIsTheFirstOfItsKind) {
  // The options here sit under "data", which is read when the body has none of its own. Of the
  // four elements the bare 7 is dropped, which leaves three.
  const EntryOptions options = optionsOf(
      R"({"data":{"options":[{"kind":" shared ","term":2},{"kind":"shared","term":6},7,{"kind":"legacy_free"}]}})");
  ASSERT_EQ(options.options.size(), 3u) << "an element that is no option is left out";
  // The ASSERT guards the arrow on the next line, which must not be used on an empty result.
  ASSERT_TRUE(options.option(EntryKind::shared));
  EXPECT_EQ(options.option(EntryKind::shared)->term, 2) << "the kind's text is trimmed; the first one wins";
  EXPECT_TRUE(options.option(EntryKind::legacyFree));
  EXPECT_FALSE(options.option(EntryKind::personal));

  // The body's own options, even empty ones, win over its data; null ones do not.
  EXPECT_TRUE(optionsOf(R"({"options":[],"data":{"options":[{"kind":"free"}]}})").options.empty());
  // Null counts as absent, so the search goes on to "data" and finds its one option; an empty list
  // is an answer and ends the search.
  EXPECT_EQ(optionsOf(R"({"options":null,"data":{"options":[{"kind":"free"}]}})").options.size(), 1u);
}

TEST(EntryOptionsTest, AnOptionReadsItsPriceOrderPromoAndRegions) {
  // The fields are deliberately uneven in type and spacing, since each has its own leniency: some
  // texts are trimmed, some numbers may come as text, and null stands for absent in the reason.
  const std::optional<EntryOption> option = EntryOption::fromJson(parsed(R"({
      "kind":"personal","available":true,"unavailable_reason":null,"recommended":true,
      "price":{"amount":" 399 ","amount_minor":"39900","currency":"rub"},
      "order":{"pricing_id":12,"group_id":"  ","region":" msk "},
      "term":"3","period":"year","speed_limit_mbps":"5",
      "regions":[{"region":"msk","name_ru":"Москва","name_en":"Moscow","available":false},"x",
                 {"region":"spb","name_en":"Saint Petersburg","available":null},{"region":"kzn"}]})"));
  ASSERT_TRUE(option);
  EXPECT_EQ(option->kind, EntryKind::personal);
  EXPECT_TRUE(option->available);
  EXPECT_TRUE(option->recommended);
  EXPECT_FALSE(option->unavailableReason);
  // The amount keeps its spaces because it is carried as it came, while the minor amount is turned
  // from the text "39900" into a number and the currency is put in capitals.
  EXPECT_EQ(option->price, (EntryMoney{.amount = " 399 ", .amountMinor = 39900, .currency = "RUB"}));
  // The pricing id arrives as the number 12 and is held as text. The blank group id becomes no
  // group id rather than an empty one, and the region loses its spaces.
  EXPECT_EQ(option->order, (EntryOrderSpec{.pricingId = "12", .groupId = std::nullopt, .region = "msk"}));
  EXPECT_EQ(option->term, 1) << "a term given as text is not taken";
  EXPECT_EQ(option->period, "year");
  EXPECT_EQ(option->speedLimitMbps, 5) << "a speed limit given as text is";
  EXPECT_EQ(option->promo, EntryPromo{}) << "no promo is the empty promo";

  // Four elements were sent and "x" is no region, so the indexes below close up: 0 is msk, 1 is
  // spb and 2 is kzn.
  ASSERT_EQ(option->regions.size(), 3u);
  EXPECT_FALSE(option->regions[0].available);
  EXPECT_TRUE(option->regions[1].available) << "null is not false";
  EXPECT_TRUE(option->regions[2].available) << "absent is available";
  ASSERT_TRUE(option->firstAvailableRegion());
  // The search skips msk, whose flag is false, and stops at spb, whose flag is null.
  EXPECT_EQ(option->firstAvailableRegion()->region, "spb");
  EXPECT_EQ(option->regions[0].name("ru"), "Москва");
  // A language without a name of its own here, such as "de", gets the English name.
  EXPECT_EQ(option->regions[0].name("de"), "Moscow");
  EXPECT_EQ(option->regions[1].name("ru"), "Saint Petersburg") << "no Russian name: the English one";

  // The bare option shows the defaults: unavailable, term 1 and period "month". Note that a
  // missing "available" means false for an option but true for a region.
  const std::optional<EntryOption> bare = EntryOption::fromJson(parsed(R"({"kind":"free","order":{"group_id":"g"}})"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->available);
  EXPECT_FALSE(bare->price);
  EXPECT_FALSE(bare->order) << "no order without a pricing id";
  EXPECT_EQ(bare->term, 1);
  EXPECT_EQ(bare->period, "month");
  EXPECT_FALSE(bare->speedLimitMbps);
  EXPECT_FALSE(EntryOption::fromJson(parsed(R"("personal")")));
}

TEST(EntryOptionsTest, APromoIsAppliedOnlyWithACode) {
  struct Case {
    const char* json;
    bool applied;
    std::optional<std::string> code;
  };
  // Two things must hold for a promo to count as applied: the literal true and a code that is not
  // blank after trimming. The code is read separately, so "SPRING" survives in the rows where
  // applied is false or the text "true". A promo that is no object reads as one that is not
  // applied, without failing.
  const Case cases[] = {
      {R"({"applied":true,"code":" SPRING ","price":{"amount":"199"}})", true, "SPRING"},
      {R"({"applied":true,"code":"   ","price":{"amount":"199"}})", false, std::nullopt},
      {R"({"applied":true,"price":{"amount":"199"}})", false, std::nullopt},
      {R"({"applied":"true","code":"SPRING"})", false, "SPRING"},
      {R"({"applied":false,"code":"SPRING"})", false, "SPRING"},
      {R"("SPRING")", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const EntryPromo promo = EntryPromo::fromJson(parsed(c.json));
    EXPECT_EQ(promo.applied, c.applied);
    EXPECT_EQ(promo.code, c.code);
  }
  const EntryPromo full = EntryPromo::fromJson(
      parsed(R"({"applied":true,"code":"A","quote_id":" q1 ","reason":"first_month","price":{"amount":"199","currency":"rub"}})"));
  EXPECT_EQ(full.quoteId, "q1");
  EXPECT_EQ(full.reason, "first_month");
  ASSERT_TRUE(full.price);
  // The label joins amount and currency with a space, and is the amount alone when no currency was
  // sent, as with 299 on the next line.
  EXPECT_EQ(full.price->label(), "199 RUB");
  EXPECT_EQ(EntryMoney::fromJson(parsed(R"({"amount":299})"))->label(), "299");
}

TEST(EntryOptionsTest, TheCurrentEntryStateReadsFromItsWireTexts) {
  struct Case {
    const char* wire;
    EntryState state;
  };
  // Several wire texts share one state: "payment_pending" joins "awaiting_payment", "released"
  // joins "canceled", and the paid and legacy kinds count as active. Surrounding white space is
  // ignored but letter case is not, and a text outside the table becomes unknown rather than an
  // error.
  const Case cases[] = {
      {"preparing", EntryState::preparing},
      {"provisioning", EntryState::provisioning},
      {"trial_pending", EntryState::trialPending},
      {"awaiting_payment", EntryState::awaitingPayment},
      {"payment_pending", EntryState::awaitingPayment},
      {"trial", EntryState::trial},
      {"trial_active", EntryState::trial},
      {"free_switching", EntryState::freeSwitching},
      {"grace", EntryState::grace},
      {"free_entry", EntryState::freeEntry},
      {"direct_fallback", EntryState::directFallback},
      {"active", EntryState::active},
      {"paid_personal", EntryState::active},
      {"paid_shared", EntryState::active},
      {"legacy_free", EntryState::active},
      {"stopped", EntryState::stopped},
      {"canceled", EntryState::canceled},
      {"released", EntryState::canceled},
      {" active\t", EntryState::active},
      {"Active", EntryState::unknown},
      {"none", EntryState::unknown},
      {"", EntryState::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    // The body is built as a value and then dumped so that the tab in " active\t" is escaped; JSON
    // does not allow a raw tab inside a string.
    const EntryOptions options = optionsOf(json::Json{{"current_entry", {{"state", c.wire}}}}.dump());
    ASSERT_TRUE(options.currentEntry);
    EXPECT_EQ(options.currentEntry->state, c.state);
  }
  // Writing gives one text per state, so it does not undo reading: "payment_pending" reads as
  // awaitingPayment and is written as "awaiting_payment".
  EXPECT_EQ(wireName(EntryState::awaitingPayment), "awaiting_payment");
  EXPECT_EQ(wireName(EntryState::canceled), "canceled");
  EXPECT_EQ(wireName(EntryKind::legacyFree), "legacy_free");

  // An object with a missing or wrongly typed state still yields a current entry, in the unknown
  // state. Callers must therefore tell "no entry" from "entry in an unknown state".
  EXPECT_EQ(optionsOf(R"({"current_entry":{"state":7}})").currentEntry->state, EntryState::unknown);
  EXPECT_EQ(optionsOf(R"({"current_entry":{}})").currentEntry->state, EntryState::unknown);
  EXPECT_FALSE(optionsOf(R"({"current_entry":"active"})").currentEntry) << "a current entry is an object";
  EXPECT_FALSE(optionsOf(R"({})").currentEntry);
}

}  // namespace
}  // namespace korvel::app
