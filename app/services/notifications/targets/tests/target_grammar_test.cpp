// The one target grammar: every payload form a notification, a push message or an inbox item
// carries, read from hostile text as well as good, and the push target's encoding with its
// bounds. A text that is not a target of a form is simply none for that form.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/push_notification_id.h"
#include "app/services/notifications/targets/push_target.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/notifications/targets/text_targets.h"
#include "app/services/notifications/targets/vpn_target.h"
#include "lib/crypto/base64.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using Id = std::optional<std::string>;

// The longest id the grammar takes and one digit more. The nineteen digits here also fit a signed
// 64-bit integer, which the notification id cases below rely on.
const std::string k19 = "1234567890123456789";
const std::string k20 = "12345678901234567890";

// One payload and what each of the three readers must make of it; {} stands for none.
struct PrefixCase {
  std::string payload;
  Id renewal;
  Id changeIp;
  Id vpn;
};

TEST(TargetGrammarTest, EachPrefixTakesExactlyOneServiceId) {
  // At most one ":autorenew" is taken off, so the doubled suffix leaves "42:autorenew", which is
  // not all digits. The suffix belongs to "service_renewal:" alone, hence none for
  // "renew:42:autorenew". The explicit length 7 keeps the NUL inside the text; built from the
  // literal alone, the string would end before it and be the good target "vpn:42".
  const PrefixCase cases[] = {
      {"service_renewal:42", "42", {}, {}},
      {"service_renewal:42:autorenew", "42", {}, {}},
      {"renew:42", "42", {}, {}},
      {"change_ip:42", {}, "42", {}},
      {"vpn:42", {}, {}, "42"},
      {"service_renewal:" + k19, k19, {}, {}},
      {"vpn:" + k19, {}, {}, k19},
      // Not ids: leading zero, zero, too long, empty, signs, blanks, control characters.
      {"service_renewal:042", {}, {}, {}},
      {"service_renewal:", {}, {}, {}},
      {"service_renewal::autorenew", {}, {}, {}},
      {"service_renewal:42:autorenew:autorenew", {}, {}, {}},
      {"renew:42:autorenew", {}, {}, {}},
      {"renew:" + k20, {}, {}, {}},
      {"change_ip:0", {}, {}, {}},
      {"change_ip:-1", {}, {}, {}},
      {"change_ip:+1", {}, {}, {}},
      {"change_ip: 42", {}, {}, {}},
      {"change_ip:42 ", {}, {}, {}},
      {"vpn:42\n", {}, {}, {}},
      {std::string("vpn:42\0", 7), {}, {}, {}},
      {"vpn:\x1b[2J42", {}, {}, {}},
      {"vpn:" + k20, {}, {}, {}},
      {"vpn:" + std::string(100000, '9'), {}, {}, {}},
      {"vpn:\xd9\xa4\xd9\xa2", {}, {}, {}},  // Arabic-Indic digits are not ASCII digits
      {"vpn:0x2a", {}, {}, {}},
      {"VPN:42", {}, {}, {}},
      {" vpn:42", {}, {}, {}},
      {"xvpn:42", {}, {}, {}},
      {"vpn:42;change_ip:7", {}, {}, {}},
      {"", {}, {}, {}},
      {"home", {}, {}, {}},
  };
  // Each payload goes to all three readers, so one that takes another's prefix fails here as well.
  // The message is cut to 60 characters because one payload holds 100000 digits.
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(renewal_target::renewalServiceId(c.payload), c.renewal) << c.payload.substr(0, 60);
    EXPECT_EQ(change_ip_target::changeIpServiceId(c.payload), c.changeIp) << c.payload.substr(0, 60);
    EXPECT_EQ(vpn_target::vpnOpenServiceId(c.payload), c.vpn) << c.payload.substr(0, 60);
  }
  // The writers must give the very forms that the readers accept above.
  EXPECT_EQ(renewal_target::renewalPayload("42"), "service_renewal:42");
  EXPECT_EQ(renewal_target::renewalAutorenewPayload("42"), "service_renewal:42:autorenew");
  EXPECT_EQ(change_ip_target::changeIpPayload("42"), "change_ip:42");
}

TEST(TargetGrammarTest, APushMessageNamesItsRenewalOrChangeOfIpByPayloadOrByAction) {
  struct Case {
    const char* name;
    json::Json data;
    Id renewal;
    Id changeIp;
  };
  // A bare "service_id" names nothing until a category or action says what it is for. A whole
  // number is read as its text, so 9 and "9" agree, but a list, an object, a fraction or true is
  // no id: 5.5 must not become "5". The id "9:autorenew" passes for a renewal because it is read
  // behind "service_renewal:", where that suffix is allowed. Data that is not an object gives none
  // instead of failing.
  const Case cases[] = {
      {"renewal payload", {{"payload", "renew:9"}}, "9", {}},
      {"renewal category", {{"category", "renewal"}, {"service_id", "9"}}, "9", {}},
      {"renewal action, numeric id", {{"action", "service_renewal"}, {"service_id", 9}}, "9", {}},
      {"renewal action, no id", {{"action", "service_renewal"}}, {}, {}},
      {"renewal action, leading zero", {{"action", "service_renewal"}, {"service_id", "09"}}, {}, {}},
      {"renewal action, 20 digits", {{"action", "service_renewal"}, {"service_id", k20}}, {}, {}},
      {"renewal action, id with suffix", {{"action", "service_renewal"}, {"service_id", "9:autorenew"}}, "9", {}},
      {"change-IP action", {{"action", "change_ip"}, {"service_id", "5"}}, {}, "5"},
      {"change-IP id without the action", {{"service_id", "5"}}, {}, {}},
      {"change-IP payload", {{"payload", "change_ip:5"}, {"action", "open_target"}}, {}, "5"},
      {"change-IP action, id a list", {{"action", "change_ip"}, {"service_id", json::Json::array({5})}}, {}, {}},
      {"change-IP action, id an object", {{"action", "change_ip"}, {"service_id", {{"id", 5}}}}, {}, {}},
      {"change-IP action, id a fraction", {{"action", "change_ip"}, {"service_id", 5.5}}, {}, {}},
      {"change-IP action, id true", {{"action", "change_ip"}, {"service_id", true}}, {}, {}},
      {"payload a number", {{"payload", 42}}, {}, {}},
      {"payload nested", {{"payload", {{"payload", "renew:9"}}}}, {}, {}},
      {"data a list", json::Json::array({"renew:9"}), {}, {}},
      {"data a text", json::Json("renew:9"), {}, {}},
      {"data null", json::Json(), {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renewal_target::renewalTargetFromData(c.data), c.renewal) << c.name;
    EXPECT_EQ(change_ip_target::changeIpTargetFromData(c.data), c.changeIp) << c.name;
  }
}

TEST(TargetGrammarTest, WhatARenewalMessageAsksFor) {
  // The offer is enough by itself, even beside a "renew:" payload, which cannot carry the suffix.
  EXPECT_TRUE(renewal_target::renewalWantsAutorenew({{"payload", "renew:4"}, {"renewal_offer", "autorenew"}}));
  EXPECT_TRUE(renewal_target::renewalWantsAutorenew({{"payload", "service_renewal:4:autorenew"}}));
  EXPECT_FALSE(renewal_target::renewalWantsAutorenew({{"payload", "service_renewal:4"}}));
  // The offer is compared as exact text, so capitals do not ask for automatic renewal.
  EXPECT_FALSE(renewal_target::renewalWantsAutorenew({{"renewal_offer", "AUTORENEW"}}));

  EXPECT_TRUE(renewal_target::isGiftRenewal({{"payload", "renew:4"}}));
  EXPECT_TRUE(renewal_target::isGiftRenewal({{"template", "gift_ending"}}));
  EXPECT_TRUE(renewal_target::isGiftRenewal({{"key", "notif_gift_ending_3d"}}));
  // The key would match here, but it is looked at only when no template is given.
  EXPECT_FALSE(renewal_target::isGiftRenewal({{"template", "renewal_due_today"}, {"key", "gift_ending"}}))
      << "the template wins over the key";
  EXPECT_FALSE(renewal_target::isGiftRenewal({{"payload", "service_renewal:4"}}));

  EXPECT_EQ(renewal_target::preferredRenewalTerm({{"preferred_term_months", "12"}}), 12);
  // The number is turned into text before it is compared, so 12 and "12" give the same term. The
  // comparison is of texts, not of values, which is why "012" below gives none.
  EXPECT_EQ(renewal_target::preferredRenewalTerm({{"preferred_term_months", 12}}), 12);
  EXPECT_EQ(renewal_target::preferredRenewalTerm({{"preferred_term_months", "6"}}), std::nullopt);
  EXPECT_EQ(renewal_target::preferredRenewalTerm({{"preferred_term_months", "012"}}), std::nullopt);
}

TEST(TargetGrammarTest, AGiftRenewalTapIsReportedWithItsServiceId) {
  log::ScopedLogCapture logs;
  renewal_target::reportGiftRenewTap({{"payload", "renew:42"}}, "42");
  EXPECT_TRUE(logs.containsFragment("gift_renew_clicked service_id=42")) << ::testing::PrintToString(logs.formatted());
  // Without this the record of the first tap would still be captured and the check for its absence
  // below would fail.
  logs.clear();
  renewal_target::reportGiftRenewTap({{"payload", "service_renewal:42"}}, "42");
  EXPECT_FALSE(logs.containsFragment("gift_renew_clicked")) << "not a gift";
}

TEST(TargetGrammarTest, TheWordAndPrefixTargets) {
  EXPECT_TRUE(text_targets::isCheckoutPayload("catalog"));
  EXPECT_TRUE(text_targets::isCheckoutPayload("checkout"));
  // The rest after "checkout:" is free, whereas the two bare words must match whole and in lower
  // case.
  EXPECT_TRUE(text_targets::isCheckoutPayload("checkout:trial"));
  EXPECT_FALSE(text_targets::isCheckoutPayload("Checkout"));
  EXPECT_FALSE(text_targets::isCheckoutPayload("home"));

  // Blanks around the slug are dropped before the test for emptiness, so a payload with nothing
  // but blanks after its prefix is none.
  EXPECT_EQ(text_targets::announcementSlug("announcement: spring-sale "), "spring-sale");
  EXPECT_EQ(text_targets::announcementSlug("announcement:"), std::nullopt);
  EXPECT_EQ(text_targets::announcementSlug("announcement:   "), std::nullopt);

  // Six and twelve digits are the two ends of the allowed range; the list below starts with five
  // and thirteen, one step outside each.
  EXPECT_EQ(text_targets::supportTicket("support_ticket:S123456"), "S123456");
  EXPECT_EQ(text_targets::supportTicket("support_ticket: S123456789012 "), "S123456789012");
  for (const char* bad : {"support_ticket:S12345", "support_ticket:S1234567890123", "support_ticket:s123456",
                          "support_ticket:T123456", "support_ticket:S12345x", "support_ticket:", "S123456"}) {
    EXPECT_EQ(text_targets::supportTicket(bad), std::nullopt) << bad;
  }
}

// Wraps any text as a push target without going through pushTargetPayload, so that the tests can
// build targets that function would not write: broken JSON, missing parts, or base64 without its
// fill.
std::string encoded(const std::string& json, crypto::Base64Padding padding = crypto::Base64Padding::With) {
  return std::string(kPushTargetPrefix) + crypto::base64Encode(crypto::asBytes(json), crypto::Base64Alphabet::Url, padding);
}

TEST(TargetGrammarTest, APushTargetReadsOnlyWhenEveryPartIsThere) {
  // The brackets are balanced, 600 opened and 600 closed, so the document is well-formed JSON and
  // only its depth gives the reader a reason to refuse it.
  std::string nested;
  for (int i = 0; i < 600; ++i) nested += "[";
  for (int i = 0; i < 600; ++i) nested += "]";
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  // The fill is optional when reading, though the writer adds it. Title and body may be empty but
  // must be there as texts, and data must be an object: null and a list are both refused. Five
  // characters cannot be base64, since one left over after a group of four holds only 6 bits, less
  // than a byte. The last case holds 30000 characters of payload, which grow by a third to over
  // 40000 and so pass the bound.
  const Case cases[] = {
      {"whole", encoded(R"({"data":{"payload":"renew:12"},"title":"T","body":"B"})"), true},
      {"without fill", encoded(R"({"data":{},"title":"T","body":"B"})", crypto::Base64Padding::Without), true},
      {"empty parts", encoded(R"({"data":{},"title":"","body":""})"), true},
      {"no title", encoded(R"({"data":{},"body":"B"})"), false},
      {"no data", encoded(R"({"title":"T","body":"B"})"), false},
      {"data a list", encoded(R"({"data":[],"title":"T","body":"B"})"), false},
      {"data null", encoded(R"({"data":null,"title":"T","body":"B"})"), false},
      {"title a number", encoded(R"({"data":{},"title":1,"body":"B"})"), false},
      {"body an object", encoded(R"({"data":{},"title":"T","body":{}})"), false},
      {"a list", encoded(R"([{"data":{},"title":"T","body":"B"}])"), false},
      {"a text", encoded(R"("push")"), false},
      {"a number", encoded("7"), false},
      {"null", encoded("null"), false},
      {"not JSON", encoded("not json"), false},
      {"trailing junk", encoded(R"({"data":{},"title":"T","body":"B"} x)"), false},
      {"key twice", encoded(R"({"data":{},"title":"T","title":"U","body":"B"})"), false},
      {"nesting past the reader's depth", encoded(R"({"data":{"x":)" + nested + R"(},"title":"T","body":"B"})"), false},
      {"invalid UTF-8", encoded("{\"data\":{},\"title\":\"\xff\xfe\",\"body\":\"B\"}"), false},
      {"standard alphabet", std::string(kPushTargetPrefix) + "+/+/", false},
      {"not base64", std::string(kPushTargetPrefix) + "%%%", false},
      {"impossible length", std::string(kPushTargetPrefix) + "abcde", false},
      {"white space", std::string(kPushTargetPrefix) + " " + encoded("{}").substr(kPushTargetPrefix.size()), false},
      {"nothing after the prefix", std::string(kPushTargetPrefix), false},
      {"no prefix", "renew:12", false},
      {"prefix in capitals", "PUSH_TARGET_V1:e30=", false},
      {"past 32768", encoded(R"({"data":{"payload":")" + std::string(30000, 'x') + R"("},"title":"T","body":"B"})"),
       false},
  };
  // Only whether the text parses is compared here; the values read back are checked in
  // APushTargetKeepsOnlyTheKeysATapNeeds.
  for (const Case& c : cases) EXPECT_EQ(parsePushTarget(c.text).has_value(), c.parses) << c.name;
}

TEST(TargetGrammarTest, ThePushTargetLengthBoundIsExact) {
  const std::string head = R"({"data":{},"title":")";
  const std::string tail = R"(","body":""})";
  // Base64 of n bytes (n a multiple of 3) is 4n/3 characters.
  const std::size_t room = (kMaxPushTargetLength - kPushTargetPrefix.size()) / 4 * 3;
  const std::string fits = encoded(head + std::string(room - head.size() - tail.size(), 'a') + tail);
  ASSERT_LE(fits.size(), kMaxPushTargetLength);
  EXPECT_TRUE(parsePushTarget(fits).has_value());
  // With 32767 characters in fits, this adds two "=" and reaches 32769.
  const std::string over = fits + std::string(kMaxPushTargetLength + 1 - fits.size(), '=');
  ASSERT_EQ(over.size(), kMaxPushTargetLength + 1);
  EXPECT_FALSE(parsePushTarget(over).has_value()) << "32769 characters";
}

TEST(TargetGrammarTest, APushTargetKeepsOnlyTheKeysATapNeeds) {
  // The keys stand in another order than the one they are written in, and keys a tap does not need
  // are mixed in. The payload is one character too long and the template exactly at the limit of
  // 512. The null notification id has no text, so it is left out as well.
  const json::Json data = {{"body", "dropped"},
                           {"preferred_term_months", 12},
                           {"payload", std::string(513, 'p')},
                           {"service_id", "42"},
                           {"category", "renewal"},
                           {"language", "de"},
                           {"template", std::string(512, 't')},
                           {"action", "open_target"},
                           {"notification_id", json::Json()},
                           {"invoice_id", "9"}};
  const std::string payload = pushTargetPayload(data, "Title", "Body");
  const std::optional<PushTarget> read = parsePushTarget(payload);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->title, "Title");
  EXPECT_EQ(read->body, "Body");
  // The term comes back as the text "12" although it went in as a number.
  const json::Json expected = {{"action", "open_target"},
                               {"category", "renewal"},
                               {"service_id", "42"},
                               {"template", std::string(512, 't')},
                               {"preferred_term_months", "12"}};
  // Comparing the dumped texts makes the order of the keys count.
  EXPECT_EQ(read->data.dump(), expected.dump()) << "in the kept order, values as text, the 513-character payload gone";
  // With its fill base64 comes in groups of four, so the length after the prefix divides by 4.
  EXPECT_EQ((payload.size() - kPushTargetPrefix.size()) % 4, 0u) << "written with its fill";
}

TEST(TargetGrammarTest, APushNotificationIdComesFromTheMessageOrItsService) {
  struct Case {
    json::Json data;
    std::string fallback;
    std::optional<int> id;
  };
  // An id is 1000000 plus the number modulo 1000000000, so "1000000005" gives 1000005 and the
  // largest sum still fits an int. The remainder is brought above zero: -1 counts as 999999999.
  // Text that is not wholly a number, such as "x7" or " 7", and a number past 64 bits give way to
  // the service id, here "42" and so 1000042. When that does not fit either, as with nineteen
  // nines, there is no id.
  const Case cases[] = {
      {{{"notification_id", "7"}}, "0", 1000007},
      {{{"notification_id", 7}}, "99", 1000007},
      {{{"notification_id", "1000000005"}}, "0", 1000005},
      {{{"notification_id", "-1"}}, "0", 1000000 + 999999999},
      {{{"notification_id", "9223372036854775807"}}, "0", 1000000 + static_cast<int>(9223372036854775807LL % 1000000000)},
      {{{"notification_id", "x7"}}, "42", 1000042},
      {{{"notification_id", " 7"}}, "42", 1000042},
      {{{"notification_id", "99999999999999999999"}}, "42", 1000042},
      {json::Json::object(), "0", 1000000},
      {json::Json::object(), k19, 1000000 + static_cast<int>(1234567890123456789LL % 1000000000)},
      {json::Json::object(), "9999999999999999999", std::nullopt},
  };
  // Several cases share a fallback, so a failure prints the data as well.
  for (const Case& c : cases) EXPECT_EQ(pushNotificationId(c.data, c.fallback), c.id) << c.data.dump() << " " << c.fallback;
}

}  // namespace
}  // namespace korvel::app
