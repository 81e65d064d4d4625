/*
 * Checks the protocol side of ActiveService: whether enrolment comes first, which protocols a
 * service may use, and the raw fields that describe its configuration. The records go through
 * fromJson without a receive time, as nothing here depends on one. Enrolment is decided by the id
 * or by looking into the base64 config_json of a korvel-draxo entry, while permission follows from
 * tier and access.
 */
#include "app/models/active_service.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// Puts a wireguard entry first so that the search has to go past it. The artefact is pasted in
// without escaping, so it must hold no quote or backslash; base64 text and "%%%" both meet that.
std::string withConfigJson(const std::string& artefact) {
  return R"({"id":"s","protocols":[{"id":"wireguard","artefacts":{"peer1_conf":"eA=="}},{"id":"korvel-draxo","artefacts":{"config_json":")" +
         artefact + R"("}}]})";
}

TEST(ActiveServiceProtocols, WhenTheDraxoDriverEnrolsFirst) {
  const auto b64 = [](const std::string& text) { return crypto::base64Encode(crypto::asBytes(text)); };
  // The id free:saved needs enrolment with no protocols at all, while free:1 does not. Otherwise
  // the decoded config is searched as text for the flag, with or without one space after the
  // colon. A space before the colon is valid JSON but does not match.
  const struct {
    std::string json;
    bool required;
  } cases[] = {
      {R"({"id":"free:saved"})", true},
      {R"({"id":"free:1"})", false},
      {withConfigJson(b64(R"({"protocol":"korvel-draxo","enrollment_required":true})")), true},
      {withConfigJson(b64(R"({"enrollment_required": true})")), true},
      {withConfigJson(b64(R"({"enrollment_required":false})")), false},
      {withConfigJson(b64(R"({"enrollment_required" : true})")), false},  // only the two spellings count
      {withConfigJson("%%%"), false},                                      // not base64: skipped
      {withConfigJson(b64("\xff\"enrollment_required\":true")), false},    // not UTF-8: skipped
      {R"({"id":"s","protocols":[{"id":"korvel-draxo","artefacts":{"config_json":"%%%"}},
         {"id":"korvel-draxo","artefacts":{"config_json":")" + b64(R"({"enrollment_required":true})") + R"("}}]})",
       true},  // an entry that does not decode is skipped, the next one still counts
  };
  for (const auto& c : cases) EXPECT_EQ(service(c.json)->enrollmentRequired(), c.required) << c.json;
}

TEST(ActiveServiceProtocols, WhoMayUseWhichProtocol) {
  struct Case {
    const char* json;
    bool wireguard;
    bool draxo;
    bool corporate;
    bool guest;
  };
  // An organisation id of 7 makes the service corporate, while null or a blank text does not. The
  // tier word is compared as sent, though the protocol name passed in is trimmed and its case
  // ignored.
  const Case cases[] = {
      {R"({"id":"a"})", true, true, false, false},
      {R"({"id":"a","service_tier":"shared"})", false, true, false, false},
      {R"({"id":"a","vpn_tier":"shared"})", false, true, false, false},
      {R"({"id":"a","vpn_tier":" Shared "})", true, true, false, false},  // the tier word is taken as sent
      {R"({"id":"a","tier":"shared"})", false, true, false, false},        // the older key still counts
      {R"({"id":"free:1"})", false, true, false, false},
      {R"({"id":"a","access":"corporate"})", false, true, true, true},
      {R"({"id":"a","corporate_organization_id":7})", false, true, true, true},
      {R"({"id":"a","corporate_organization_id":null})", true, true, false, false},
      {R"({"id":"a","corporate_organization_id":" "})", true, true, false, false},
      {R"({"id":"a","access":"guest"})", true, true, false, true},
  };
  for (const Case& c : cases) {
    const ActiveServicePtr s = service(c.json);
    EXPECT_EQ(s->allowsVpnProtocol("wireguard"), c.wireguard) << c.json;
    EXPECT_EQ(s->allowsVpnProtocol(" KORVEL-DRAXO "), c.draxo) << c.json;
    EXPECT_EQ(s->isCorporate(), c.corporate) << c.json;
    EXPECT_EQ(s->isGuest(), c.guest) << c.json;
  }
}

TEST(ActiveServiceProtocols, FieldsTheCatalogueReads) {
  const ActiveServicePtr s = service(R"({"id":"a","config_base64":"eA==","protocol_id":"wg","selected_protocol_id":5,
    "dns_servers":["1.1.1.1", 9, " 10.0.0.1 "],"protocols":[{"id":"wireguard"},{"name":"vless"}]})");
  EXPECT_EQ(s->configBase64(), "eA==");
  EXPECT_EQ(s->protocolId(), "wg");
  EXPECT_EQ(s->selectedProtocolId(), "5") << "a number reads in its text form";
  EXPECT_EQ(s->dnsServers(), (std::vector<std::string>{"1.1.1.1", "9", " 10.0.0.1 "}));
  // ASSERT guards the index 1 on the next line.
  ASSERT_EQ(s->serviceProtocols().size(), 2u);
  // The second entry has no id, so its name serves as the identifier.
  EXPECT_EQ(s->serviceProtocols()[1].identifier(), "vless");
  EXPECT_TRUE(service(R"({"id":"a","dns_servers":"1.1.1.1"})")->dnsServers().empty());
  EXPECT_EQ(service(R"({"id":"a"})")->access(), "owner");
}

}  // namespace
}  // namespace korvel::app
