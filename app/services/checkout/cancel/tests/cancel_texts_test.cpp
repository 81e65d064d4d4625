// The small functions of a cancellation: the comment's byte cut, the cancel-reason body, the
// refusal texts and the money format cut to whole cents.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/cancel/cancel_reason_body.h"
#include "app/services/checkout/cancel/cancel_service_error_text.h"
#include "app/services/checkout/cancel/comment_limit.h"
#include "app/services/checkout/cancel/money_floor.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

// Repeats a whole multi-byte unit, which the std::string fill constructor cannot do because it
// repeats a single char.
std::string times(std::size_t n, const std::string& unit) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Each row places a character on, before or across the 500-byte edge. Three-byte letters show the
// rounding down: 166 of them take 498 bytes, and a 167th would need 501.
TEST(TruncateUtf8Test, CutsToTheLimitOnCodePointBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  // For the four-byte rows, 498 + 4 is 502, so the emoji is dropped whole, while 496 + 4 is
  // exactly 500 and only the "b" goes. The "\xFF" after 498 letters is 499 raw bytes, within the
  // limit, but its replacement makes 501 and is left out.
  const std::vector<Case> cases = {
      {"short text unchanged", "hello", "hello"},
      {"exactly 500 bytes kept", std::string(500, 'a'), std::string(500, 'a')},
      {"600 ASCII letters: the first 500", std::string(600, 'a'), std::string(500, 'a')},
      {"300 two-byte letters: the first 250", times(300, "\xC3\xA9"), times(250, "\xC3\xA9")},
      {"a four-byte character past the 500th byte is left out", std::string(498, 'a') + emoji, std::string(498, 'a')},
      {"a four-byte character ending at byte 500 stays", std::string(496, 'a') + emoji + "b", std::string(496, 'a') + emoji},
      {"three-byte letters never split", times(200, "\xE2\x82\xAC"), times(166, "\xE2\x82\xAC")},
      {"an ill-formed byte counts as the three bytes of U+FFFD", std::string(498, 'a') + "\xFF", std::string(498, 'a')},
      {"an ill-formed byte in a short text is sent as U+FFFD", "a\xFF", "a\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    const std::string cut = truncateUtf8(c.text);
    EXPECT_EQ(cut, c.expected) << c.name;
    // The limit and valid UTF-8 must hold for every row, including those with ill-formed input.
    EXPECT_LE(cut.size(), kCommentByteLimit) << c.name;
    EXPECT_TRUE(text::isValidUtf8(cut)) << c.name;
  }
}

// The two 700-byte rows show the difference between the members: the comment is cut to 500 bytes,
// the reason passes whole.
TEST(CancelReasonBodyTest, KeepsWhatIsNotBlankAndCutsOnlyTheComment) {
  struct Case {
    const char* name;
    std::optional<std::string> reason;
    std::optional<std::string> comment;
    std::optional<json::Json> expected;
  };
  // Blank input must give no body at all, not an empty object. The unicode row surrounds the word
  // with U+00A0 and U+2003, which a trim of ASCII blanks alone would leave in place.
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"both blank", "  ", "\t\n", std::nullopt},
      {"reason trimmed", "  price ", std::nullopt, json::Json{{"reason", "price"}}},
      {"comment trimmed", std::nullopt, " slow ", json::Json{{"comment", "slow"}}},
      {"both, in order", "other", "moved abroad", json::Json{{"reason", "other"}, {"comment", "moved abroad"}}},
      {"comment cut to 500 bytes", std::nullopt, std::string(700, 'x'), json::Json{{"comment", std::string(500, 'x')}}},
      {"reason not cut", std::string(700, 'r'), std::nullopt, json::Json{{"reason", std::string(700, 'r')}}},
      {"unicode blanks trimmed", "\xC2\xA0price\xE2\x80\x83", std::nullopt, json::Json{{"reason", "price"}}},
  };
  for (const Case& c : cases) {
    const std::optional<json::Json> body = cancelReasonBody(c.reason, c.comment);
    EXPECT_EQ(body, c.expected) << c.name;
    if (body) {
      // With both members present, the first key must be the reason, which is added before the
      // comment.
      EXPECT_EQ(body->begin().key(), c.expected->begin().key()) << c.name << ": reason first";
    }
  }
}

TEST(CancelServiceErrorTextTest, MapsTheKnownRefusalsAndNothingElse) {
  // The upper-case row pins the exact comparison, and the last two rows show that an empty code
  // and a missing one both give no key.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {"store_founder", "recurring_store_founder_cancel"},
      {"not_subscription_service", "recurring_not_subscription_service"},
      {"service_restoring", "suspended_delete_unavailable"},
      {"not_suspended", "suspended_delete_not_suspended"},
      {"not_pending", "pending_order_delete_processing"},
      {"payment_in_progress", "pending_order_delete_processing"},
      {"gateway_stop_failed", "pending_order_delete_gateway_failed"},
      {"STORE_FOUNDER", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(cancelServiceErrorKey(code), key) << code.value_or("<none>");
  EXPECT_FALSE(cancelServiceErrorText("busy").has_value());
  // Checks only that a text exists, so the test does not depend on the wording of a translation.
  EXPECT_TRUE(cancelServiceErrorText("not_pending").has_value());
}

TEST(FormatMoneyFloorTest, CutsDownToWholeCents) {
  // 9.999 is 999.9 cents and is floored to 999, never rounded up to 10. 0.05 needs the padding
  // zero before its single digit, and 0.004 has no whole cent, so it shows as a bare "0". 1e300
  // exceeds the largest amount the function converts to an integer and gives "0" too.
  const std::vector<std::pair<double, std::string>> cases = {
      {12.5, "12.50"},  {9.999, "9.99"}, {10, "10"},     {0.29, "0.29"}, {0.004, "0"},
      {-3, "0"},        {0, "0"},        {0.05, "0.05"}, {1.1, "1.10"},  {199.0, "199"},
      {1e300, "0"},     {std::nan(""), "0"}, {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(formatMoneyFloor(amount), expected) << amount;
}

}  // namespace
}  // namespace korvel::app
