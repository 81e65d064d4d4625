#include "native/draxo/dnswire/dns_message.h"

#include "native/draxo/dnswire/tests/dns_test_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::core::dnswire {
namespace {

using namespace testing;

Wire truncated(Wire w, std::size_t size) {
  w.resize(size);
  return w;
}

struct NameCase {
  const char* what;
  Wire message;
  std::optional<std::string> name;
};

// "corp" at 12, then a question for "printer" + pointer to offset 12 (compressed name).
Wire compressedQuery() {
  Wire w = header(0x01);
  putLabel(w, "printer");
  put(w, {0xC0, 0x0C, 0, 1, 0, 1});
  return w;
}

TEST(DnsQueryNameTest, ReadsOnlyPlainStandardQueries) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  // 4 labels of 63 give 63*4+3 = 255 characters; three of 63 and one of 61 give 253.
  const NameCase cases[] = {
      {"well-formed, lower-cased", query({"Printer", "CORP"}), "printer.corp"},
      {"root name", query({}), ""},
      {"non-ASCII bytes kept", query({"caf\xC3\x89"}), "caf\xC3\x89"},
      {"header only", header(0x01), std::nullopt},
      {"truncated header", truncated(query({"a"}), 11), std::nullopt},
      {"QR set", query({"a"}, 0x81), std::nullopt},
      {"opcode 1", query({"a"}, 0x09), std::nullopt},
      {"QDCOUNT 0", query({"a"}, 0x01, 0), std::nullopt},
      {"QDCOUNT 2", query({"a"}, 0x01, 2), std::nullopt},
      {"compression pointer", compressedQuery(), std::nullopt},
      {"label of 64", query({label64}), std::nullopt},
      {"label of 63", query({label63}), label63},
      {"name of 253", query({label63, label63, label63, std::string(61, 'b')}),
       label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b')},
      {"name over 253", query({label63, label63, label63, label63}), std::nullopt},
      {"label past the end", truncated(query({"printer"}), 16), std::nullopt},
      {"no zero byte", truncated(query({"printer"}), 20), std::nullopt},
      {"QTYPE and QCLASS cut", truncated(query({"printer"}), 24), std::nullopt},
      {"dot inside a label", query({"corp.local"}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dnsQueryName(c.message), c.name) << c.what;
  }
}

// A query whose NSCOUNT bytes (8, 9) read as the name "a" (0x01 'a', then ARCOUNT's 0x00),
// so that a question may point back into the header; the question is `name` then type/class.
Wire pointingQuery(std::initializer_list<int> name, int flags2 = 0x01, int qtype = 1) {
  Wire w = header(flags2);
  w[8] = std::byte{0x01};
  w[9] = std::byte{'A'};
  put(w, name);
  put(w, {qtype >> 8, qtype & 0xFF, 0, 1});
  return w;
}

TEST(DnsQuestionDigestTest, SameQuestionGivesSameDigestWhateverCaseOrCompression) {
  const auto plain = dnsQuestionDigest(query({"a", "a"}), false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(dnsQuestionDigest(query({"A", "a"}), false), plain);
  // "a" then a pointer to the header's "a": the same name, compressed.
  EXPECT_EQ(dnsQuestionDigest(pointingQuery({0x01, 'a', 0xC0, 0x08}), false), plain);
  EXPECT_EQ(dnsQuestionDigest(pointingQuery({0xC0, 0x08}), false), dnsQuestionDigest(query({"a"}), false));

  EXPECT_NE(dnsQuestionDigest(query({"a", "a"}, 0x01, 1, 28), false), plain);     // QTYPE AAAA
  EXPECT_NE(dnsQuestionDigest(query({"a", "a"}, 0x01, 1, 1, 3), false), plain);   // QCLASS CH
  EXPECT_NE(dnsQuestionDigest(query({"a", "b"}), false), plain);

  // The reply to the query (QR set, RA, answers after the question) matches with `response`.
  Wire reply = query({"A", "A"}, 0x81);
  reply[3] = std::byte{0x80};
  reply[7] = std::byte{1};
  put(reply, {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 0, 0, 1});
  EXPECT_EQ(dnsQuestionDigest(reply, true), plain);
  EXPECT_FALSE(dnsQuestionDigest(reply, false));
  EXPECT_FALSE(dnsQuestionDigest(query({"a", "a"}), true));
}

struct DigestCase {
  const char* what;
  Wire message;
  bool ok;
};

TEST(DnsQuestionDigestTest, RefusesMalformedQuestions) {
  const std::string l63(63, 'x');
  const DigestCase cases[] = {
      {"name of 253", query({l63, l63, l63, std::string(61, 'y')}), true},
      {"name of 254", query({l63, l63, l63, std::string(62, 'y')}), false},
      {"label of 64 (length byte 0x40)", query({std::string(64, 'x')}), false},
      {"length byte 0x80", pointingQuery({0x80, 0x08}), false},
      {"truncated header", truncated(query({"a"}), 11), false},
      {"QDCOUNT 2", query({"a"}, 0x01, 2), false},
      {"opcode 1", query({"a"}, 0x09), false},
      {"QR set given as a query", query({"a"}, 0x81), false},
      {"forward pointer", pointingQuery({0xC0, 0x0E, 0x01, 'a', 0x00}), false},
      {"pointer to itself", pointingQuery({0xC0, 0x0C}), false},
      {"loop of pointers", pointingQuery({0x01, 'a', 0xC0, 0x0C}), false},
      {"pointer cut after one byte", truncated(pointingQuery({0xC0, 0x08}), 13), false},
      {"label past the end", truncated(query({"abc"}), 15), false},
      {"no zero byte", truncated(query({"abc"}), 16), false},
      {"QTYPE and QCLASS cut", truncated(query({"abc"}), 20), false},
      {"type and class after a pointer cut", truncated(pointingQuery({0xC0, 0x08}), 17), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dnsQuestionDigest(c.message, false).has_value(), c.ok) << c.what;
  }
}

// A name that follows `pointers` pointers without a loop: each pointer jumps back one
// byte onto a length byte whose label covers the pointer and lands on the next one.
Wire pointerChain(int pointers) {
  Wire w = header(0x01);
  put(w, {0x03, 'a', 'a'});
  for (int k = 0; k < pointers; ++k) put(w, {0x03, 0xC0, 15 + 3 * k});
  put(w, {'z', 0x00, 0, 1, 0, 1});
  return w;
}

TEST(DnsQuestionDigestTest, FollowsAtMostSixteenPointers) {
  EXPECT_TRUE(dnsQuestionDigest(pointerChain(1), false));
  EXPECT_TRUE(dnsQuestionDigest(pointerChain(16), false));
  EXPECT_FALSE(dnsQuestionDigest(pointerChain(17), false));

  // From 12 on: "a" then a pointer back to 12, walked again and again. Each turn counts
  // two label bytes, far below the name limit, so only the pointer count stops it.
  Wire loop = header(0x01);
  put(loop, {0x01, 'a', 0xC0, 0x0C, 0, 1, 0, 1});
  EXPECT_FALSE(dnsQuestionDigest(loop, false));

  // A loop of 63-byte labels stops on the name limit after a few turns instead.
  Wire longLoop = header(0x01);
  putLabel(longLoop, std::string(63, 'x'));
  put(longLoop, {0xC0, 0x0C, 0, 1, 0, 1});
  EXPECT_FALSE(dnsQuestionDigest(longLoop, false));
}

TEST(LocalDnsServfailTest, RepliesWithHeaderAndQuestionOnly) {
  // RD set, an EDNS OPT record after the question.
  Wire q = query({"Printer", "corp"}, 0x01, 1, 28);
  q[11] = std::byte{1};
  put(q, {0, 0, 41, 0x10, 0x00, 0, 0, 0, 0, 0, 0});
  Wire expected = header(0x81, 0x82);
  putLabel(expected, "Printer");
  putLabel(expected, "corp");
  put(expected, {0, 0, 28, 0, 1});
  EXPECT_EQ(localDNSServfail(q), expected);

  // RD clear, AA/TC and an odd rcode in the query are not copied; answers dropped.
  Wire plain = query({"a"}, 0x06);
  plain[3] = std::byte{0x35};
  plain[7] = std::byte{2};
  plain[9] = std::byte{3};
  Wire plainExpected = header(0x80, 0x82);
  putLabel(plainExpected, "a");
  put(plainExpected, {0, 0, 1, 0, 1});
  EXPECT_EQ(localDNSServfail(plain), plainExpected);

  // QDCOUNT stays the query's.
  const auto two = localDNSServfail(query({"a"}, 0x01, 2));
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)[5], std::byte{2});
  EXPECT_EQ(dnsRcode(*two), kDnsRcodeServfail);
}

TEST(LocalDnsServfailTest, NoReplyWhenTheQuestionIsCut) {
  const Wire q = query({"abc"});  // 12 + 5 + 4 = 21 bytes
  EXPECT_TRUE(localDNSServfail(q));
  for (std::size_t size : {0, 11, 12, 15, 16, 17, 20}) {
    EXPECT_FALSE(localDNSServfail(truncated(q, size))) << size;
  }
  // A length byte that jumps past the end.
  Wire jump = header(0x01);
  put(jump, {0xC0, 0x0C, 0, 1, 0, 1});
  EXPECT_FALSE(localDNSServfail(jump));
}

TEST(DnsRcodeTest, ReadsLowFourBitsOfByteThree) {
  EXPECT_EQ(dnsRcode(header(0x81, 0x83)), 3);
  EXPECT_EQ(dnsRcode(header(0x81, 0xF0)), 0);
  EXPECT_EQ(dnsRcode(truncated(header(0x81, 0x82), 4)), 2);
  EXPECT_EQ(dnsRcode(truncated(header(0x81, 0x82), 3)), kDnsNoRcode);
  EXPECT_EQ(dnsRcode(Wire{}), kDnsNoRcode);
}

}  // namespace
}  // namespace korvel::core::dnswire
