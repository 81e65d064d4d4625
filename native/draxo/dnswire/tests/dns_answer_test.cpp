#include "native/draxo/dnswire/dns_answer.h"

#include "native/draxo/dnswire/tests/dns_test_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::dnswire {
namespace {

using testing::put;
using testing::query;
using testing::Wire;

TEST(DnsQuestionOf, ReadsTheOneQuestion) {
  const Wire q = query({"NAS", "Example"}, 0x01, 1, 28);
  auto got = dnsQuestionOf(q);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->name, "nas.example");
  EXPECT_EQ(got->type, 28);
  EXPECT_EQ(got->klass, 1);
  EXPECT_EQ(got->end, q.size());
  auto root = dnsQuestionOf(query({}));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "");
}

TEST(DnsQuestionOf, RefusesWhatIsNoPlainQuery) {
  Wire pointer = testing::header(0x01);
  put(pointer, {0xC0, 0x0C, 0, 1, 0, 1});
  Wire longName = testing::header(0x01);
  for (int i = 0; i < 5; ++i) testing::putLabel(longName, std::string(63, 'a'));
  put(longName, {0, 0, 1, 0, 1});
  Wire noZero = testing::header(0x01);
  testing::putLabel(noZero, "abc");
  Wire pastEnd = testing::header(0x01);
  put(pastEnd, {9, 'a', 'b'});
  Wire noType = query({"a", "example"});
  noType.resize(noType.size() - 2);
  struct Case {
    const char* name;
    Wire message;
    std::string error;
    runtime::ErrorKind kind;
  };
  const Case cases[] = {
      {"short", Wire(11), "invalid DNS query", runtime::ErrorKind::invalidArgument},
      {"too long", Wire(4097), "invalid DNS query", runtime::ErrorKind::invalidArgument},
      {"two questions", query({"a", "example"}, 0x01, 2), "invalid DNS query", runtime::ErrorKind::invalidArgument},
      {"a response", query({"a", "example"}, 0x81), "invalid DNS query", runtime::ErrorKind::invalidArgument},
      {"compression pointer", pointer, "invalid DNS name", runtime::ErrorKind::invalidArgument},
      {"label past the end", pastEnd, "invalid DNS name", runtime::ErrorKind::invalidArgument},
      {"name over 255 bytes", longName, "DNS name too long", runtime::ErrorKind::invalidArgument},
      {"no terminating zero", noZero, "unexpected EOF", runtime::ErrorKind::unexpectedEnd},
      {"no type and class", noType, "unexpected EOF", runtime::ErrorKind::unexpectedEnd},
  };
  for (const auto& c : cases) {
    auto got = dnsQuestionOf(c.message);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.error) << c.name;
    EXPECT_EQ(got.error().kind(), c.kind) << c.name;
  }
}

TEST(DnsAnswers, KeepIdAndQuestionAndDropTheRest) {
  Wire q = query({"a", "example"});
  const std::size_t end = q.size();
  q[11] = std::byte{1};  // one additional record (an extension record) follows
  put(q, {0, 0, 41, 16, 0, 0, 0, 0, 0, 0, 0});

  Wire empty = dnsEmptyAnswer(q, end);
  Wire expected(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(end));
  expected[2] = std::byte{0x81};
  expected[3] = std::byte{0x80};
  expected[11] = std::byte{0};
  EXPECT_EQ(empty, expected);

  const Wire address = {std::byte{198}, std::byte{18}, std::byte{1}, std::byte{2}};
  Wire reply = dnsAddressAnswer(q, end, 1, address);
  Wire want = expected;
  want[7] = std::byte{1};
  put(want, {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 198, 18, 1, 2});
  EXPECT_EQ(reply, want);
}

}  // namespace
}  // namespace korvel::core::dnswire
