/*
 * Pins how reply words are read and how request words are written. The reading tests cover exact
 * matching first, then the separate fallback rule of each reader, using small case tables that
 * compare text forms so that a missing value can be shown as "none". The writing tests compare
 * wireName with literals and run the network word through its accepted and rejected inputs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_network.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/enums/nopay_via.h"

namespace korvel::app {
namespace {

using Word = std::optional<std::string_view>;

TEST(NopayWireWordsTest, ReadingComparesWordsExactly) {
  EXPECT_EQ(modeFromWire("pair"), NopayMode::pair);
  EXPECT_EQ(modeFromWire("PAIR"), std::nullopt);
  // Word{} is an optional holding no value, so wireMember returns before it searches the table.
  EXPECT_EQ(modeFromWire(Word{}), std::nullopt);
  EXPECT_EQ(flowFromWire("B"), NopayFlow::b);
  // The flow words are capitals, so the member's own lower-case name is rejected.
  EXPECT_EQ(flowFromWire("b"), std::nullopt);
  EXPECT_EQ(audienceFromWire("signed_in_no_service"), NopayAudience::signedInNoService);
  EXPECT_EQ(audienceFromWire("signedInNoService"), std::nullopt);
}

TEST(NopayWireWordsTest, EachEnumerationHasItsOwnRuleForUnknownWords) {
  struct Case {
    const char* what;
    Word word;
    std::string expected;  // text form, or "none"
  };
  // Serves the two readers that return an optional. The doors and trial-state readers return a
  // plain value, so their loops call toString directly.
  auto text = [](const auto& value) { return value ? toString(*value) : std::string("none"); };
  const Case doors[] = {{"all", "all", "NopayDoorsScope.all"},
                        {"other", "ALL", "NopayDoorsScope.nopay"},
                        {"absent", Word{}, "NopayDoorsScope.nopay"}};
  // "ALL" fails the exact comparison and so ends in the same default as an absent word.
  for (const Case& c : doors) EXPECT_EQ(toString(doorsScopeFromWire(c.word)), c.expected) << c.what;

  const Case offers[] = {{"known", "min_build", "NopayOfferReason.minBuild"},
                         {"unrecognised", "maintenance", "NopayOfferReason.disabled"},
                         {"absent", Word{}, "none"}};
  for (const Case& c : offers) EXPECT_EQ(text(offerReasonFromWire(c.word)), c.expected) << c.what;

  const Case ends[] = {{"known", "traffic_cap", "NopayEndReason.trafficCap"},
                       {"the word unknown", "unknown", "NopayEndReason.unknown"},
                       {"unlisted", "lease_gone", "NopayEndReason.unknown"},
                       {"absent", Word{}, "none"}};
  // "unknown" matches its own row while "lease_gone" matches none and gets the value_or default.
  // Both give the same member, and only the absent word gives none.
  for (const Case& c : ends) EXPECT_EQ(text(endReasonFromWire(c.word)), c.expected) << c.what;

  const Case states[] = {{"known", "paused", "NopayTrialState.paused"},
                         {"capitals", "ACTIVE", "NopayTrialState.unknown"},
                         {"absent", Word{}, "NopayTrialState.unknown"}};
  // Unlike the end reasons, an absent word has a text form here, because trialStateFromWire gives
  // unknown for it.
  for (const Case& c : states) EXPECT_EQ(toString(trialStateFromWire(c.word)), c.expected) << c.what;
}

TEST(NopayWireWordsTest, WrittenWords) {
  EXPECT_EQ(wireName(NopayHeartbeatPhase::pauseStart), "pause_start");
  EXPECT_EQ(wireName(NopayPauseCause::checkout), "checkout");
  EXPECT_EQ(wireName(NopayStopReason::signedInExisting), "signed_in_existing");
  EXPECT_EQ(wireName(NopaySwitchKind::localDirect), "local_direct");
  EXPECT_EQ(wireName(NopaySwitchReason::checkFailed), "check_failed");
  EXPECT_EQ(wireName(NopayVia::door), "door");
  EXPECT_EQ(toString(NopayStopReason::cancelPick), "NopayStopReason.cancelPick");
  EXPECT_EQ(wireName(NopayMode::single), "single");
  EXPECT_EQ(wireName(NopayFlow::c), "C");
}

TEST(NopayWireWordsTest, NetworkWordForStart) {
  const std::pair<Word, std::string> cases[] = {
      {"wifi", "wifi"},     {"cellular", "cellular"}, {"ethernet", "ethernet"}, {"unknown", "unknown"},
      {"WIFI", "unknown"},  {"vpn", "unknown"},       {"", "unknown"},          {Word{}, "unknown"},
  };
  // Word{} fails the presence test, while "WIFI" and "vpn" fail the four comparisons; both routes
  // end at the final return.
  for (const auto& [word, expected] : cases) EXPECT_EQ(NopayNetwork::forStart(word), expected);
}

}  // namespace
}  // namespace korvel::app
