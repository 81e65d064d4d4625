// Speed limits between the wire's kbit/s and the Mbit/s people type, the check of a typed
// value, and the lenient reading of the limit answers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/share_speed_limit.h"
#include "app/models/speed_limit.h"
#include "app/models/speed_limit_units.h"
#include "app/services/speed_limits/speed_limit_value_text.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::Json::parse(text); }

// The text is a plain decimal without trailing zeros, grouping or an exponent: 1500 / 1000 gives
// "1.5" and 1500000 gives "1500".
TEST(SpeedLimitUnitsTest, KbpsReadAsMbps) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {1000, "1"}, {1500, "1.5"}, {64, "0.064"}, {12345, "12.345"}, {100, "0.1"}, {1500000, "1500"}, {10000000, "10000"}};
  for (const auto& [kbps, mbps] : cases) EXPECT_EQ(speedLimitKbpsToMbps(kbps), mbps) << kbps;
}

TEST(SpeedLimitUnitsTest, TypedMbpsBecomeKbps) {
  // A comma works as the decimal sign, blanks around the number are ignored, and the result is
  // rounded to the nearest kbit/s: 0.0644 is 64.4 and gives 64, 0.0645 is 64.5 and gives 65.
  // Hexadecimal, infinity and NaN are refused. "1e300" fits a double but not a 64-bit count, so it
  // has to be refused before the conversion to an integer.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"1,5", 1500}, {" 10 ", 10000}, {"0.0644", 64}, {"0.0645", 65}, {"2", 2000}, {"1e3", 1000000},
      {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}, {"0x10", std::nullopt},
      {"1e300", std::nullopt}};
  for (const auto& [text, kbps] : cases) EXPECT_EQ(speedLimitMbpsToKbps(text), kbps) << "'" << text << "'";
}

TEST(SpeedLimitUnitsTest, FieldErrors) {
  // Both ends of the range are allowed: 0.064 Mbit/s is 64 kbit/s and 10000 is 10000000. One step
  // beyond either end, 0.063 or 10000.001, is a range error. A blank field is no error, and a
  // negative number is out of range rather than unreadable.
  const std::vector<std::pair<std::string, std::optional<SpeedLimitInputError>>> cases = {
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"0.064", std::nullopt},
      {"10000", std::nullopt},
      {"0.063", SpeedLimitInputError::range},
      {"10000.001", SpeedLimitInputError::range},
      {"-1", SpeedLimitInputError::range},
      {"x", SpeedLimitInputError::invalid},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(speedLimitFieldError(text), error) << "'" << text << "'";
  EXPECT_EQ(speedLimitInputErrorKey(SpeedLimitInputError::range), "speed_limit_err_range");
}

TEST(SpeedLimitJsonTest, ModesAndValuesReadLeniently) {
  struct Case {
    const char* json;
    SpeedLimit expected;
  };
  // The mode is trimmed and compared without case, and an unknown or missing one becomes inherit.
  // Values are kept in limit mode only. A value of 0 or below counts as unset, and 1500.9 is cut
  // to 1500.
  const std::vector<Case> cases = {
      {R"({"mode":"  LIMIT ","download_kbps":"8000","upload_kbps":0})",
       {.mode = SpeedLimitMode::limit, .downloadKbps = 8000}},
      {R"({"mode":"limit","download_kbps":1500.9,"upload_kbps":-5})", {.mode = SpeedLimitMode::limit, .downloadKbps = 1500}},
      {R"({"mode":"unlimited","download_kbps":8000})", {.mode = SpeedLimitMode::unlimited}},
      {R"({"mode":"inherit","download_kbps":8000})", {.mode = SpeedLimitMode::inherit}},
      {R"({"mode":7})", {.mode = SpeedLimitMode::inherit}},
      {R"({})", {.mode = SpeedLimitMode::inherit}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedLimit::fromJson(parsed(c.json)), c.expected) << c.json;
  // The second argument replaces inherit as the mode used when no object was sent.
  EXPECT_EQ(SpeedLimit::fromJson(json::Json(), SpeedLimitMode::unlimited).mode, SpeedLimitMode::unlimited);

  // When neither direction holds a usable value the whole result is empty, so callers need not
  // test for a value with both sides unset.
  EXPECT_EQ(SpeedLimitValue::fromJson(parsed(R"({"download_kbps":0,"upload_kbps":"x"})")), std::nullopt);
  EXPECT_EQ(SpeedLimitValue::fromJson(parsed(R"({"upload_kbps":" 640 "})")), (SpeedLimitValue{.uploadKbps = 640}));
}

TEST(SpeedLimitJsonTest, WritingALimitWritesBothValuesInLimitModeOnly) {
  // In limit mode the unset direction is written as null instead of being left out. In the other
  // modes a leftover value such as 8000 is not written at all.
  EXPECT_EQ(SpeedLimit({.mode = SpeedLimitMode::limit, .downloadKbps = 8000}).toJson(),
            parsed(R"({"mode":"limit","download_kbps":8000,"upload_kbps":null})"));
  EXPECT_EQ(SpeedLimit({.mode = SpeedLimitMode::unlimited, .downloadKbps = 8000}).toJson(), parsed(R"({"mode":"unlimited"})"));
  // The two values are the lowest and the highest that the field check accepts.
  const SpeedLimit limit{.mode = SpeedLimitMode::limit, .downloadKbps = 64, .uploadKbps = 10000000};
  EXPECT_EQ(SpeedLimit::fromJson(limit.toJson()), limit) << "a written limit reads back the same";
}

TEST(SpeedLimitJsonTest, AShareAnswerWithItsDefaults) {
  // An object in place of the device list gives an empty list and does not fail the answer.
  const ShareSpeedLimit empty = ShareSpeedLimit::fromJson(parsed(R"({"available":"true","devices":{}})"));
  EXPECT_FALSE(empty.available) << "only the JSON true";
  EXPECT_EQ(empty.guest.mode, SpeedLimitMode::unlimited) << "no guest: unlimited";
  EXPECT_TRUE(empty.devices.empty());

  // The first device has a numeric id and no limit, the second a text id with a limit, an
  // effective value and a state the reader does not know. The text between them is skipped, so the
  // second device ends up at index 1.
  const ShareSpeedLimit full = ShareSpeedLimit::fromJson(parsed(R"({
      "available": true,
      "guest": {"speed_limit": {"mode": "limit", "download_kbps": 4000}},
      "devices": [
        {"device_id": 17, "label": "Laptop", "status": {"state": " Unsupported "}},
        "not a device",
        {"device_id": "d-2", "speed_limit": {"mode": "limit", "upload_kbps": 900},
         "effective": {"upload_kbps": 900}, "status": {"state": "queued"}}
      ]})"));
  EXPECT_TRUE(full.available);
  EXPECT_EQ(full.guest, (SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 4000}));
  ASSERT_EQ(full.devices.size(), 2u) << "elements that are no objects are skipped";
  EXPECT_EQ(full.devices[0].deviceId, "17");
  EXPECT_EQ(full.devices[0].limit.mode, SpeedLimitMode::inherit) << "no device limit: inherit";
  EXPECT_EQ(full.devices[0].state, SpeedLimitState::unsupported);
  EXPECT_EQ(full.devices[0].effective, std::nullopt);
  EXPECT_EQ(full.devices[1].effective, (SpeedLimitValue{.uploadKbps = 900}));
  EXPECT_EQ(full.devices[1].state, SpeedLimitState::none) << "an unknown state";
}

TEST(SpeedLimitJsonTest, ValueTextShowsMbpsOrTheUnlimitedLabel) {
  // The label is used only when both directions are unset. With one direction set, just that arrow
  // is shown and the missing side is not mentioned.
  EXPECT_EQ(speedLimitValueText(std::nullopt, std::nullopt, "Unlimited"), "Unlimited");
  EXPECT_EQ(speedLimitValueText(8000, std::nullopt, "U"), "\u2193 8 Mbit/s");
  EXPECT_EQ(speedLimitValueText(8000, 1500, "U"), "\u2193 8 Mbit/s \u2191 1.5 Mbit/s");
}

}  // namespace
}  // namespace korvel::app
