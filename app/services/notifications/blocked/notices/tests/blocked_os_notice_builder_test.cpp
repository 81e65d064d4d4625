/*
 * Checks the id ring, the filled texts and the point at which a built notice stops being valid.
 * The notices here have no owner and can still be valid, so valid() does not depend on one.
 */
#include "app/services/notifications/blocked/notices/blocked_os_notice_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {
namespace {

TEST(BlockedOsNoticeBuilderTest, TheIdSlotIsTheSequenceNumberModulo64) {
  struct Case {
    std::int64_t seq;
    int id;
  };
  // 6 and 70 share a slot, and 63 and 64 sit on either side of the wrap. INT64_MAX leaves
  // remainder 63 and INT64_MIN leaves 0, so both extremes stay in range.
  const Case cases[] = {{6, 43006}, {70, 43006}, {0, 43000}, {63, 43063}, {64, 43000}, {-1, 43063},
                        {INT64_MAX, 43063}, {INT64_MIN, 43000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    EXPECT_EQ(blockedOsNoticeId(c.seq), c.id);
  }
}

TEST(BlockedOsNoticeBuilderTest, FillsTheTextsAndDrawsAFreshNoticeIdEachTime) {
  // A fixed seed makes every run draw the same ids. The second notice differs because it continues
  // the same sequence.
  crypto::InsecureSeededRandom random(7);
  const BlockedOsText text = BlockedOsText::forSource("fr_CA", false);
  const BlockedOsNotice first = makeBlockedOsNotice(nullptr, 70, "ads.example", "*.example", text, random);
  EXPECT_EQ(first.id, 43006);
  EXPECT_EQ(first.title, "Site bloqué");
  EXPECT_EQ(first.body, "ads.example\nBloqué par la règle : *.example");
  EXPECT_EQ(first.actionTitle, "Pourquoi est-il bloqué ?");
  EXPECT_TRUE(crypto::isUuidV4Text(first.noticeId)) << first.noticeId;
  EXPECT_TRUE(first.valid());

  const BlockedOsNotice second = makeBlockedOsNotice(nullptr, 70, "ads.example", "*.example", text, random);
  EXPECT_NE(second.noticeId, first.noticeId);
}

TEST(BlockedOsNoticeBuilderTest, AnOverlongRuleMakesANoticeThatMayNotBeShown) {
  // A rule passes the display check up to 253 characters; the body bound is the notice's.
  const BlockedOsText text{"t", "{site}\n{rule}{rule}{rule}{rule}", "a"};
  // Four times 200 plus the host and line feed is 802 units, over the body's 768; with 150 it is
  // 602.
  const std::string rule(200, 'r');
  EXPECT_FALSE(makeBlockedOsNotice(nullptr, 1, "h", rule, text).valid());
  EXPECT_TRUE(makeBlockedOsNotice(nullptr, 1, "h", std::string(150, 'r'), text).valid());
}

}  // namespace
}  // namespace korvel::app
