/*
 * Checks the query builder and the reply parser on hand-written DNS messages, without a runtime or
 * a connection. The reply tests start from stubQuery's output and patch its flags and counts, so
 * header and question always fit together.
 */
#include "native/draxo/split/dns/stub_resolver.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> list) {
  std::vector<std::byte> out;
  for (int b : list) out.push_back(static_cast<std::byte>(b));
  return out;
}

TEST(StubQuery, OneQuestionWithRecursionDesired) {
  EXPECT_EQ(stubQuery(0xABCD, "a.bc.", 28),
            bytes({0xAB, 0xCD, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 'a', 2, 'b', 'c', 0, 0, 28, 0, 1}));
}

TEST(StubAnswers, TakesRecordsOfTheAskedTypeAndFollowsNoPointer) {
  auto reply = stubQuery(7, "a.bc.", 1);
  reply[2] = std::byte{0x81};
  reply[3] = std::byte{0x80};
  // Low byte of the answer count, matching the three records below.
  reply[7] = std::byte{3};
  // 0xC0 0x0C points to offset 12, the question's name. The CNAME is skipped by type, while the
  // last record counts although its owner is "x".
  const auto answers = bytes({0xC0, 0x0C, 0, 5, 0, 1, 0, 0, 0, 9, 0, 2, 0xC0, 0x0C,  // CNAME
                              0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 9, 0, 4, 192, 0, 2, 1,
                              1, 'x', 0, 0, 1, 0, 1, 0, 0, 0, 9, 0, 4, 192, 0, 2, 2});
  reply.insert(reply.end(), answers.begin(), answers.end());
  auto got = stubAnswers(reply, 7, 1);
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].toString(), "192.0.2.1");
  EXPECT_EQ((*got)[1].toString(), "192.0.2.2");
}

TEST(StubAnswers, ErrorsOfTheServerAndOfTheWire) {
  auto nx = stubQuery(7, "a.bc.", 1);
  nx[2] = std::byte{0x81};
  // The low four bits are the rcode: 0x83 gives 3, no such name, and 0x82 below gives 2.
  nx[3] = std::byte{0x83};
  auto got = stubAnswers(nx, 7, 1);
  ASSERT_FALSE(got);
  EXPECT_TRUE(runtime::is(got.error(), runtime::ErrorKind::noSuchHost));

  auto servfail = nx;
  servfail[3] = std::byte{0x82};
  EXPECT_FALSE(stubAnswers(servfail, 7, 1));

  auto cut = stubQuery(7, "a.bc.", 1);
  // The message ends with its question at byte 22, so the parser finds no name to skip there.
  cut[7] = std::byte{1};
  EXPECT_FALSE(stubAnswers(cut, 7, 1));   // an answer promised, none there
  EXPECT_FALSE(stubAnswers(cut, 8, 1));   // another id
}

}  // namespace
}  // namespace korvel::core::split
