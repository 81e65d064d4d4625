/*
 * Covers the two checks on outside data: which hosts and rules may be shown, and which profile
 * payloads belong to a company device. Both tests run a table of named cases, most of them
 * refusals that are one step away from an accepted text, so loosening a single condition makes a
 * case fail.
 */
#include "app/services/notifications/blocked/notices/blocked_os_safe_display.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/notifications/blocked/notices/blocked_os_company_payload.h"

namespace korvel::app {
namespace {

TEST(BlockedOsSafeDisplayTest, OnlyPlainHostsAddressesAndPrefixesPass) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, so that a text can hold a NUL. That case passes its
    // length, 11 + 1 + 4 = 16, or the text would end at "example.com" and be accepted.
    std::string text;
    bool shown;
  };
  // The line feed case shows why control characters matter: such a host would add a false rule
  // line to the body. The braces case keeps a host from bringing in a placeholder of its own.
  const Case cases[] = {
      {"host", "ads.example.com", true},
      {"host_with_port", "example.com:8443", true},
      {"underscore_and_dash", "_dmarc.my-site.example", true},
      {"ipv4", "203.0.113.7", true},
      {"ipv6", "2001:db8::1", true},
      {"ipv4_prefix", "203.0.113.0/24", true},
      {"ipv6_prefix", "2001:db8::/32", true},
      {"253_chars", std::string(253, 'a'), true},
      {"254_chars", std::string(254, 'a'), false},
      {"empty", "", false},
      {"at_sign", "user@example.com", false},
      {"dot_dot", "example..com", false},
      {"scheme", "http://example.com", false},
      {"leading_slash", "/etc/passwd", false},
      {"path", "example.com/login", false},
      {"prefix_length_of_four_digits", "10.0.0.0/1000", false},
      {"prefix_without_length", "10.0.0.0/", false},
      {"prefix_of_a_name", "example.com/24", false},
      {"two_slashes", "10.0.0.0/8/8", false},
      {"space", "example .com", false},
      {"line_feed", "example.com\nBlocked by rule: all", false},
      {"braces", "{rule}.example", false},
      {"markup", "<b>example</b>", false},
      {"percent", "%65xample.com", false},
      {"non_ascii", "ex\xC3\xA4mple.com", false},
      {"right_to_left_override", "moc.elpmaxe\xE2\x80\xAE", false},
      {"nul", std::string("example.com\0evil", 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> shown = blockedOsSafeDisplay(c.text);
    EXPECT_EQ(shown.has_value(), c.shown);
    // An accepted text must come back byte for byte, not cleaned up.
    if (shown) {
      EXPECT_EQ(*shown, c.text);
    }
  }
}

TEST(BlockedOsCompanyPayloadTest, OnlyAnObjectWithACompanyDeviceIdIsACompanyPayload) {
  struct Case {
    const char* name;
    std::string payload;
    bool company;
  };
  // The eight prefix characters must match exactly, while the 24 digits after them may be of
  // either case. The oversized payload carries a good device id, so only its length, over 32768
  // bytes, can refuse it. With a duplicate key the payload is refused even though the second value
  // would pass alone.
  const Case cases[] = {
      {"company_lower", R"({"device_id":"c0b0c0b0000000000000000000abcdef","x":1})", true},
      {"company_mixed_case_digits", R"({"device_id":"c0b0c0b0ABCDEF0123456789abcdef01"})", true},
      {"prefix_in_upper_case", R"({"device_id":"C0B0C0B0000000000000000000abcdef"})", false},
      {"23_digits", R"({"device_id":"c0b0c0b000000000000000000abcdef"})", false},
      {"25_digits", R"({"device_id":"c0b0c0b00000000000000000000abcdef"})", false},
      {"not_hex", R"({"device_id":"c0b0c0b0000000000000000000abcdeg"})", false},
      {"ordinary_device", R"({"device_id":"d1e2f3a4000000000000000000abcdef"})", false},
      {"device_id_a_number", R"({"device_id":12})", false},
      {"no_device_id", R"({"id":"c0b0c0b0000000000000000000abcdef"})", false},
      {"nested", R"({"profile":{"device_id":"c0b0c0b0000000000000000000abcdef"}})", false},
      {"a_list", R"(["c0b0c0b0000000000000000000abcdef"])", false},
      {"duplicate_key", R"({"device_id":"x","device_id":"c0b0c0b0000000000000000000abcdef"})", false},
      {"not_json", "device_id=c0b0c0b0000000000000000000abcdef", false},
      {"not_utf8", "{\"device_id\":\"c0b0c0b0000000000000000000abcdef\",\"n\":\"\xFF\"}", false},
      {"empty", "", false},
      {"oversized", R"({"device_id":"c0b0c0b0000000000000000000abcdef","pad":")" + std::string(40000, 'a') + "\"}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blockedOsCompanyPayload(c.payload), c.company);
  }
}

}  // namespace
}  // namespace korvel::app
