#include "native/draxo/notice/notice_configuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "native/draxo/notice/tests/notice_fixtures.h"

namespace korvel::core::notice {
namespace {

using testing::configJson;
using testing::configText;

TEST(NoticeConfiguration, DecodesEveryMember) {
  const auto config = decodeNoticeConfiguration(configText());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Schema, 1);
  EXPECT_EQ(config->Owner, testing::kOwner);
  EXPECT_EQ(config->Auth, testing::kAuth);
  EXPECT_EQ(config->Payload, testing::kPayloadHash);
  EXPECT_EQ(config->Command, testing::kNonce);
  EXPECT_EQ(config->Service, "42");
  EXPECT_EQ(config->Title, "Site blocked");
  EXPECT_EQ(config->Action, "Details");
  EXPECT_TRUE(config->Enabled);
  EXPECT_EQ(config->Permission, "authorized");
}

struct Variant {
  const char* name;
  std::function<void(json::Json&)> change;
  bool accepted;
};

class NoticeConfigurationVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(NoticeConfigurationVariant, FollowsTheRules) {
  json::Json config = configJson();
  GetParam().change(config);
  EXPECT_EQ(decodeNoticeConfiguration(testing::compact(config)).has_value(), GetParam().accepted);
}

const std::string kZeroWidthJoiner = "\xE2\x80\x8D";
const std::string kRightToLeftOverride = "\xE2\x80\xAE";

INSTANTIATE_TEST_SUITE_P(
    Rules, NoticeConfigurationVariant,
    ::testing::Values(
        Variant{"TwelfthMember", [](json::Json& c) { c["extra"] = 1; }, false},
        Variant{"MissingMember", [](json::Json& c) { c.erase("permission"); }, false},
        Variant{"EnabledNull", [](json::Json& c) { c["enabled"] = nullptr; }, false},
        Variant{"EnabledFalse", [](json::Json& c) { c["enabled"] = false; }, true},
        Variant{"EnabledText", [](json::Json& c) { c["enabled"] = "true"; }, false},
        Variant{"SchemaTwo", [](json::Json& c) { c["schema_version"] = 2; }, false},
        Variant{"SchemaZero", [](json::Json& c) { c["schema_version"] = 0; }, false},
        Variant{"SchemaNegative", [](json::Json& c) { c["schema_version"] = -1; }, false},
        Variant{"SchemaLargest", [](json::Json& c) { c["schema_version"] = UINT64_MAX; }, false},
        Variant{"SchemaAsText", [](json::Json& c) { c["schema_version"] = "1"; }, false},
        Variant{"SchemaWithFraction", [](json::Json& c) { c["schema_version"] = 1.0; }, false},
        Variant{"ServiceLeadingZero", [](json::Json& c) { c["service_id"] = "007"; }, false},
        Variant{"ServiceZero", [](json::Json& c) { c["service_id"] = "0"; }, false},
        Variant{"ServiceSigned", [](json::Json& c) { c["service_id"] = "+7"; }, false},
        Variant{"ServiceNegative", [](json::Json& c) { c["service_id"] = "-7"; }, false},
        Variant{"ServiceNumber", [](json::Json& c) { c["service_id"] = 7; }, false},
        Variant{"ServiceLargest", [](json::Json& c) { c["service_id"] = "18446744073709551615"; }, true},
        Variant{"ServicePast64Bits", [](json::Json& c) { c["service_id"] = "18446744073709551616"; }, false},
        Variant{"OwnerUpperCase", [](json::Json& c) { c["owner_epoch"] = std::string(64, 'A'); }, false},
        Variant{"OwnerShort", [](json::Json& c) { c["owner_epoch"] = std::string(63, 'a'); }, false},
        Variant{"AuthLong", [](json::Json& c) { c["auth_binding"] = std::string(65, 'b'); }, false},
        Variant{"AuthNotHex", [](json::Json& c) { c["auth_binding"] = std::string(64, 'g'); }, false},
        Variant{"PayloadUpperCase", [](json::Json& c) { c["payload_sha256"] = std::string(64, 'F'); }, false},
        Variant{"NonceOfEpochLength", [](json::Json& c) { c["command_nonce"] = std::string(64, '1'); }, false},
        Variant{"NonceShort", [](json::Json& c) { c["command_nonce"] = std::string(31, '1'); }, false},
        Variant{"Title160Bytes", [](json::Json& c) { c["title"] = std::string(160, 't'); }, true},
        Variant{"Title161Bytes", [](json::Json& c) { c["title"] = std::string(161, 't'); }, false},
        // 80 two-byte characters: 160 bytes; one more ASCII byte is past the limit.
        Variant{"Title160BytesOfTwoByteCharacters", [](json::Json& c) {
                  std::string title;
                  for (int i = 0; i < 80; ++i) title += "\xC3\xA9";
                  c["title"] = title;
                }, true},
        Variant{"Title161BytesOfTwoByteCharacters", [](json::Json& c) {
                  std::string title;
                  for (int i = 0; i < 80; ++i) title += "\xC3\xA9";
                  c["title"] = title + "x";
                }, false},
        Variant{"TitleEmpty", [](json::Json& c) { c["title"] = ""; }, false},
        Variant{"TitleLineFeed", [](json::Json& c) { c["title"] = "Site\nblocked"; }, false},
        Variant{"TitleTab", [](json::Json& c) { c["title"] = "Site\tblocked"; }, false},
        Variant{"TitleZeroWidthJoiner", [](json::Json& c) { c["title"] = "Site" + kZeroWidthJoiner; }, false},
        Variant{"TitleDirectionOverride", [](json::Json& c) { c["title"] = kRightToLeftOverride + "Site"; }, false},
        Variant{"TitleNextLine", [](json::Json& c) { c["title"] = "Site\xC2\x85"; }, false},
        Variant{"TitleNonAscii", [](json::Json& c) { c["title"] = "Seite gesperrt \xE2\x80\x93 Regel"; }, true},
        Variant{"Body512Bytes", [](json::Json& c) { c["body"] = std::string(512, 'b'); }, true},
        Variant{"Body513Bytes", [](json::Json& c) { c["body"] = std::string(513, 'b'); }, false},
        Variant{"BodyLineFeed", [](json::Json& c) { c["body"] = "one\ntwo\n"; }, true},
        Variant{"BodyCarriageReturn", [](json::Json& c) { c["body"] = "one\r\ntwo"; }, false},
        Variant{"BodyZeroWidthJoiner", [](json::Json& c) { c["body"] = "one" + kZeroWidthJoiner + "two"; }, false},
        Variant{"BodyEmpty", [](json::Json& c) { c["body"] = ""; }, false},
        Variant{"Action100Bytes", [](json::Json& c) { c["action_title"] = std::string(100, 'a'); }, true},
        Variant{"Action101Bytes", [](json::Json& c) { c["action_title"] = std::string(101, 'a'); }, false},
        Variant{"ActionLineFeed", [](json::Json& c) { c["action_title"] = "a\nb"; }, false},
        Variant{"ActionZeroWidthJoiner", [](json::Json& c) { c["action_title"] = kZeroWidthJoiner; }, false},
        Variant{"PermissionDenied", [](json::Json& c) { c["permission"] = "denied"; }, true},
        Variant{"PermissionUnknown", [](json::Json& c) { c["permission"] = "unknown"; }, true},
        Variant{"PermissionOther", [](json::Json& c) { c["permission"] = "Authorized"; }, false},
        Variant{"PermissionEmpty", [](json::Json& c) { c["permission"] = ""; }, false}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST(NoticeConfiguration, RefusesTextsThatAreNoConfiguration) {
  const std::string valid = configText();
  const std::string duplicate = valid.substr(0, valid.size() - 1) + R"(,"title":"again"})";
  for (const std::string& text : {std::string(), std::string("null"), std::string("[]"), std::string("{}"),
                                  std::string("{\"schema_version\":1"), valid + " x", duplicate,
                                  std::string("\"") + valid + "\""}) {
    EXPECT_FALSE(decodeNoticeConfiguration(text)) << text;
  }
}

TEST(NoticeConfiguration, RefusesASchemaVersionWiderThan64Bits) {
  std::string text = configText();
  const std::string member = "\"schema_version\":1";
  ASSERT_NE(text.find(member), std::string::npos);
  text.replace(text.find(member), member.size(), "\"schema_version\":100000000000000000000000");
  EXPECT_FALSE(decodeNoticeConfiguration(text));
}

TEST(NoticeConfiguration, HoldsTheWholeTextTo4096Bytes) {
  // White space fills the text up without changing the configuration.
  const std::string valid = configText();
  const std::string atLimit = valid + std::string(kMaxNoticeConfigurationBytes - valid.size(), ' ');
  EXPECT_TRUE(decodeNoticeConfiguration(atLimit));
  EXPECT_FALSE(decodeNoticeConfiguration(atLimit + " "));
}

TEST(NoticeConfiguration, ValueFormMeetsTheSameRules) {
  EXPECT_TRUE(decodeNoticeConfigurationValue(configJson()));
  json::Json invalid = configJson();
  invalid["service_id"] = "007";
  EXPECT_FALSE(decodeNoticeConfigurationValue(invalid));
  EXPECT_FALSE(decodeNoticeConfigurationValue(json::Json(configText())));  // a text holding one
}

TEST(NoticeConfiguration, SameOwnerComparesTheFiveIdentityMembers) {
  const NoticeConfiguration base = *decodeNoticeConfiguration(configText());
  NoticeConfiguration texts = base;
  texts.Title = "Other";
  texts.Body = "Other";
  texts.Action = "Other";
  texts.Enabled = false;
  texts.Permission = "denied";
  EXPECT_TRUE(sameOwner(base, texts));
  for (std::string NoticeConfiguration::*member :
       {&NoticeConfiguration::Owner, &NoticeConfiguration::Auth, &NoticeConfiguration::Payload,
        &NoticeConfiguration::Command, &NoticeConfiguration::Service}) {
    NoticeConfiguration other = base;
    other.*member += "0";
    EXPECT_FALSE(sameOwner(base, other));
  }
}

}  // namespace
}  // namespace korvel::core::notice
