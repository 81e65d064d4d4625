#include "native/draxo/notice/notice_envelope.h"

#include <gtest/gtest.h>

#include "native/draxo/notice/tests/notice_fixtures.h"

namespace korvel::core::notice {
namespace {

TEST(NoticeEnvelope, ReadsThePayloadHashAndTheRouting) {
  const auto read = noticeEnvelope(testing::envelopeFor(testing::kPayloadText));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->payloadHash, testing::kPayloadHash);
  EXPECT_EQ(read->routing, "\"{\\\"revision\\\":1,\\\"rules\\\":[]}\"");
}

TEST(NoticeEnvelope, RoutingIsEmptyWhenAbsent) {
  const auto read = noticeEnvelope(testing::envelopeFor(testing::kPayloadText, ""));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->routing, "");
}

TEST(NoticeEnvelope, RoutingChangesShowInItsText) {
  EXPECT_NE(noticeEnvelope(testing::envelopeFor(testing::kPayloadText, R"({"revision":2,"rules":[]})"))->routing,
            noticeEnvelope(testing::envelopeFor(testing::kPayloadText))->routing);
}

TEST(NoticeEnvelope, RefusesEnvelopesWithoutAPayload) {
  for (const char* envelope : {"", "[]", "{}", R"({"payload":""})", R"({"payload":7})", R"({"payload":"cA"})",
                               R"({"payload":"c-A="})", R"({"payload":"cA==","payload":"cA=="})",
                               R"({"payload":"cA=="} trailing)"}) {
    EXPECT_FALSE(noticeEnvelope(envelope)) << envelope;
  }
  EXPECT_TRUE(noticeEnvelope(R"({"payload":"cA=="})"));
}

}  // namespace
}  // namespace korvel::core::notice
