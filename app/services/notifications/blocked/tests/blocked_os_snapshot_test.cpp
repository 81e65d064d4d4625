// The native side's snapshots, read strictly: only a bounded JSON object text that names the
// start's own custody and a well-formed history is accepted; a tampered or mismatched one is
// refused before anything of it is adopted.

#include "app/services/notifications/blocked/blocked_os_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/notifications/blocked/tests/blocked_os_world.h"
#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using testing::kHistoryGeneration;
using testing::kProfileScope;
using testing::textOf;

// Holds a start built by hand, without an account or a runner, so that the matching rules are
// tested by themselves.
class BlockedOsSnapshotTest : public ::testing::Test {
 protected:
  BlockedOsSnapshotTest() {
    // A later snapshot is compared with what the start adopted earlier. Setting the scope and
    // generation here stands for that earlier adoption.
    start.profileScope = kProfileScope;
    start.ownerStartHistoryGeneration = kHistoryGeneration;
  }

  // Declared before start, because members are built in order of declaration and start is handed
  // the clock.
  time::VirtualClock clock;
  // The digests and the nonce consist of a different digit each, so a comparison against the wrong
  // one of them would fail the accepted rows.
  BlockedOsStart start{std::make_shared<BlockedOsOwner>(ReminderAccountScope("1001", 3, 1), std::string(64, '1'),
                                                        std::string(32, '2'), std::string(64, '3'), "4242",
                                                        [] { return true; }),
                       std::string(64, '4'), std::nullopt, clock};
};

TEST_F(BlockedOsSnapshotTest, OnlyASnapshotOfThisStartsCustodyAndAWellFormedHistoryIsAccepted) {
  struct Case {
    const char* name;
    std::function<void(json::Json&)> change;
    // A first snapshot has nothing adopted to agree with. The profile scope and the owner's start
    // generation may then be new, while the fields the start was prepared with must match either
    // way.
    bool initial;   // a first snapshot
    bool accepted;
  };
  // Rows that differ just in the initial flag show which comparisons depend on it: scope d
  // repeated 64 times passes first and fails later. Agreement inside the snapshot is asked of a
  // first one too, so a start scope unlike the profile scope is refused. Types count as well: the
  // service must be text and the native generation a whole number above 0. The hundred events are
  // bare numbers and still pass, because here the list is judged by its type and length and not by
  // its entries.
  const std::vector<Case> cases = {
      {"as the native side answers", [](json::Json&) {}, false, true},
      {"a first snapshot", [](json::Json&) {}, true, true},
      {"another owner epoch", [](json::Json& s) { s["owner_epoch"] = std::string(64, '9'); }, false, false},
      {"another command nonce", [](json::Json& s) { s["command_nonce"] = std::string(32, '9'); }, false, false},
      {"another payload digest", [](json::Json& s) { s["payload_sha256"] = std::string(64, '9'); }, false, false},
      {"another auth binding", [](json::Json& s) { s["auth_binding"] = std::string(64, '9'); }, false, false},
      {"another service", [](json::Json& s) { s["service_id"] = "4243"; }, false, false},
      {"the service as a number", [](json::Json& s) { s["service_id"] = 4242; }, false, false},
      {"not supported", [](json::Json& s) { s["supported"] = false; }, false, false},
      {"schema 2", [](json::Json& s) { s["schema_version"] = 2; }, false, false},
      {"no schema", [](json::Json& s) { s.erase("schema_version"); }, false, false},
      {"a profile scope in upper case",
       [](json::Json& s) { s["profile_scope"] = s["owner_start_profile_scope"] = std::string(64, 'A'); }, true, false},
      {"an applied digest too short", [](json::Json& s) { s["applied_payload_sha256"] = std::string(63, 'c'); }, false,
       false},
      {"the owner's start scope differs", [](json::Json& s) { s["owner_start_profile_scope"] = std::string(64, 'd'); },
       true, false},
      {"the owner's start generation differs",
       [](json::Json& s) { s["owner_start_history_generation"] = std::string(32, 'e'); }, false, false},
      {"the owner's start generation differs on a first snapshot",
       [](json::Json& s) { s["owner_start_history_generation"] = std::string(32, 'e'); }, true, true},
      {"generation other than the history generation", [](json::Json& s) { s["generation"] = std::string(32, 'f'); },
       false, false},
      {"a history generation too long",
       [](json::Json& s) { s["history_generation"] = s["generation"] = std::string(33, 'b'); }, false, false},
      {"native generation 0", [](json::Json& s) { s["native_generation"] = 0; }, false, false},
      {"native generation negative", [](json::Json& s) { s["native_generation"] = -3; }, false, false},
      {"native generation as text", [](json::Json& s) { s["native_generation"] = "7"; }, false, false},
      {"native generation fractional", [](json::Json& s) { s["native_generation"] = 7.5; }, false, false},
      {"another profile scope later",
       [](json::Json& s) { s["profile_scope"] = s["owner_start_profile_scope"] = std::string(64, 'd'); }, false,
       false},
      {"another profile scope first",
       [](json::Json& s) { s["profile_scope"] = s["owner_start_profile_scope"] = std::string(64, 'd'); }, true, true},
      {"100 events",
       [](json::Json& s) { s["events"] = json::Json::array(); for (int i = 0; i < 100; ++i) s["events"].push_back(i); },
       false, true},
      {"101 events",
       [](json::Json& s) { s["events"] = json::Json::array(); for (int i = 0; i < 101; ++i) s["events"].push_back(i); },
       false, false},
      {"events not a list", [](json::Json& s) { s["events"] = json::Json::object(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Json snapshot = testing::BlockedOsTest::snapshotFor(start);
    // Set before the row's change is applied, so that a row can still replace it.
    snapshot["owner_start_history_generation"] = kHistoryGeneration;
    c.change(snapshot);
    // Goes through text and back, as a real reply does, so the rules see the types a parsed reply
    // has.
    const std::optional<json::Json> decoded = decodeBlockedOsReply(toolkit::channels::EncodableValue(textOf(snapshot)));
    // The altered snapshots still decode, which shows that a refusal comes from the match and not
    // from the reading.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(blockedOsSnapshotMatches(start, *decoded, c.initial), c.accepted);
  }
}

TEST_F(BlockedOsSnapshotTest, RepliesThatAreNoBoundedJsonObjectTextAreNotRead) {
  const std::string valid = textOf(testing::BlockedOsTest::snapshotFor(start));
  std::string padded = valid;
  // The spaces go in before the closing brace, where JSON allows them. The text stays valid and
  // keeps its meaning, so the length alone decides. If the limit were 1000 and the text 400 bytes,
  // 601 spaces would make it 1001.
  padded.insert(padded.size() - 1, std::string(kBlockedOsMaxReplyBytes - valid.size() + 1, ' '));
  ASSERT_EQ(padded.size(), kBlockedOsMaxReplyBytes + 1);
  std::string fits = valid;
  // One space fewer than above, which lands exactly on the limit and must still be read.
  fits.insert(fits.size() - 1, std::string(kBlockedOsMaxReplyBytes - valid.size(), ' '));

  struct Case {
    const char* name;
    toolkit::channels::EncodableValue reply;
    bool read;
  };
  // The refused rows cover separate stages: length, a repeated key, broken JSON, a top level that
  // is no object, invalid UTF-8, and a reply that isn't text at all. With a repeated key, two
  // readers could pick different values for the owner epoch, so neither value is taken.
  const std::vector<Case> cases = {
      {"the snapshot text", valid, true},
      {"exactly at the bound", fits, true},
      {"one byte over the bound", padded, false},
      {"a key given twice", R"({"schema_version":1,"owner_epoch":"a","owner_epoch":"b"})", false},
      {"not JSON", "{\"schema_version\":1", false},
      {"a list", "[1,2]", false},
      {"a text", "\"snapshot\"", false},
      {"not UTF-8", std::string("{\"a\":\"\xff\"}"), false},
      {"a map instead of a text", toolkit::channels::EncodableMap{{"schema_version", std::int32_t{1}}}, false},
      {"nothing", toolkit::channels::EncodableValue(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeBlockedOsReply(c.reply).has_value(), c.read);
  }
}

}  // namespace
}  // namespace korvel::app
