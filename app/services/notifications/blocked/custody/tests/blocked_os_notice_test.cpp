/*
 * Checks which notices valid() accepts and which texts isBlockedPayload recognises. The validity
 * test starts each case from a fresh notice(), changes at most one field and asks valid() again,
 * so a refusal can only come from that field. The payload tests tie writing to reading: what
 * payload() produces must match one exact text and must be recognised by isBlockedPayload, which
 * is then tried on hand-written texts.
 */
#include "app/services/notifications/blocked/custody/blocked_os_notice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/notifications/scope/reminder_account.h"

namespace korvel::app {
namespace {

const std::string kEpoch(64, 'e');
const char* const kNoticeId = "0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b";

// Texts near the bounds, counted in UTF-16 units: the emoji takes two.
const std::string kEmoji = "\xF0\x9F\x98\x80";
// 126 letters and the emoji's two units make 128, the longest title accepted. The same text is 130
// bytes in UTF-8, so a bound counted in bytes would refuse it.
const std::string kTitle128 = std::string(126, 't') + kEmoji;
// 127 + 2 = 129 units but only 128 code points, so a bound counted in code points would let it
// through.
const std::string kTitle129 = std::string(127, 't') + kEmoji;
const std::string kBody768 = std::string(766, 'b') + kEmoji;
const std::string kBody769 = std::string(767, 'b') + kEmoji;

// Passes valid() unchanged, with an id inside 43000 to 43063. Cases that expect false rely on
// this: a fault in the base notice would make them pass for the wrong reason.
BlockedOsNotice notice() {
  auto owner = std::make_shared<BlockedOsOwner>(ReminderAccountScope("acc-1", 1, 1), kEpoch, std::string(32, 'c'),
                                                std::string(64, 'd'), "1001", [] { return true; });
  return BlockedOsNotice{owner, 43006, kNoticeId, "Site blocked", "ads.example\nBlocked by rule: ads", "Why?"};
}

TEST(BlockedOsNoticeTest, ValidOnlyWithALowerCaseNoticeIdTextsWithinTheirBoundsAndABlockId) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the long texts the cases
    // use have to live at namespace scope.
    void (*change)(BlockedOsNotice&);
    bool valid;
  };
  // The shifted notice id moves one digit across the first hyphen (groups of 9-3-4-4-12). It keeps
  // the usual 36 characters, so a check of length and digits alone would miss it.
  const Case cases[] = {
      {"as_built", [](BlockedOsNotice&) {}, true},
      {"first_id", [](BlockedOsNotice& n) { n.id = 43000; }, true},
      {"last_id", [](BlockedOsNotice& n) { n.id = 43063; }, true},
      {"id_below", [](BlockedOsNotice& n) { n.id = 42999; }, false},
      {"id_above", [](BlockedOsNotice& n) { n.id = 43064; }, false},
      {"upper_case_notice_id", [](BlockedOsNotice& n) { n.noticeId = "0F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B"; }, false},
      {"notice_id_in_braces", [](BlockedOsNotice& n) { n.noticeId = "{0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b}"; }, false},
      {"notice_id_groups_shifted", [](BlockedOsNotice& n) { n.noticeId = "0f1e2d3c4-b5a-4978-8a6b-5c4d3e2f1a0b"; }, false},
      {"notice_id_too_long", [](BlockedOsNotice& n) { n.noticeId += "0"; }, false},
      {"notice_id_empty", [](BlockedOsNotice& n) { n.noticeId.clear(); }, false},
      {"title_128_units", [](BlockedOsNotice& n) { n.title = kTitle128; }, true},
      {"title_129_units", [](BlockedOsNotice& n) { n.title = kTitle129; }, false},
      {"title_empty", [](BlockedOsNotice& n) { n.title.clear(); }, false},
      {"body_768_units", [](BlockedOsNotice& n) { n.body = kBody768; }, true},
      {"body_769_units", [](BlockedOsNotice& n) { n.body = kBody769; }, false},
      {"body_empty", [](BlockedOsNotice& n) { n.body.clear(); }, false},
      {"action_129_units", [](BlockedOsNotice& n) { n.actionTitle = kTitle129; }, false},
      {"action_empty", [](BlockedOsNotice& n) { n.actionTitle.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockedOsNotice n = notice();
    c.change(n);
    EXPECT_EQ(n.valid(), c.valid);
  }
}

TEST(BlockedOsNoticeTest, ThePayloadNamesTheKindTheOwnersEpochAndTheNoticeInThatOrder) {
  // Compared as a whole string, so a reordered member or an added space fails here even though the
  // JSON would mean the same.
  EXPECT_EQ(notice().payload(),
            R"({"kind":"blocked_site_native_v1","owner_epoch":")" + kEpoch + R"(","notice_id":")" + kNoticeId + "\"}");
  EXPECT_TRUE(BlockedOsNotice::isBlockedPayload(notice().payload()));
}

TEST(BlockedOsNoticeTest, ABlockedPayloadIsAJsonObjectOfTheBlockedKind) {
  struct Case {
    const char* name;
    std::string payload;
    bool blocked;
  };
  // The kind alone decides: an object without an epoch or notice id still counts, while the right
  // text outside a "kind" member does not.
  const Case cases[] = {
      {"kind_only", R"({"kind":"blocked_site_native_v1"})", true},
      {"other_kind", R"({"kind":"reminder"})", false},
      {"kind_not_a_text", R"({"kind":1})", false},
      {"a_list", R"(["blocked_site_native_v1"])", false},
      {"a_target_text", "renew:1001", false},
      {"unclosed", R"({"kind":"blocked_site_native_v1")", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BlockedOsNotice::isBlockedPayload(c.payload), c.blocked);
  }
}

}  // namespace
}  // namespace korvel::app
