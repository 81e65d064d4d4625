#include <gtest/gtest.h>

#include <string>

#include "app/services/domain_config/domain_config_envelope.h"
#include "app/services/domain_config/tests/signed_envelope.h"

namespace korvel::app {
namespace {

using testing::envelopeOf;
using testing::envelopeOfBytes;
using testing::payloadOf;
using testing::testKeys;

const json::Json kPayload = payloadOf(9, {testing::entry("api.korvel.test", "api")});

TEST(DomainConfigEnvelopeTest, AGoodSignatureOverThePayloadBytesGivesTheDocument) {
  const auto document = verifyEnvelope(envelopeOf(kPayload), testKeys());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->version, 9);
  ASSERT_EQ(document->entries.size(), 1u);
  EXPECT_EQ(document->entries[0].host, "api.korvel.test");
}

TEST(DomainConfigEnvelopeTest, TheBuiltInKeyIsTheTestKeyByDefault) {
  EXPECT_EQ(builtInDomainConfigKeys(), testKeys());
}

// Each case spoils one thing of a good envelope.
struct Spoiled {
  const char* name;
  json::Json envelope;
  DomainConfigKeys keys = testKeys();
};

TEST(DomainConfigEnvelopeTest, RefusesEveryEnvelopeThatDoesNotCheckOut) {
  const json::Json good = envelopeOf(kPayload);
  auto with = [&](const char* key, json::Json value) {
    json::Json e = good;
    e[key] = std::move(value);
    return e;
  };
  auto without = [&](const char* key) {
    json::Json e = good;
    e.erase(key);
    return e;
  };
  const std::string payloadText = json::writeCompact(kPayload, json::Utf8Policy::RefuseInvalid).value();
  std::string tampered = payloadText;
  tampered[tampered.find("\"version\":9") + 10] = '8';
  json::Json tamperedPayload = with("payload", crypto::base64Encode(crypto::asBytes(tampered)));
  std::string signature = good["signature"].get<std::string>();
  signature[0] = signature[0] == 'A' ? 'B' : 'A';
  // The same bytes under a context text are a different message.
  json::Json withContext = with(
      "signature", crypto::base64Encode(testing::testSigningKey().sign(crypto::asBytes("domain_config" + payloadText))));
  const crypto::Ed25519KeyPair otherKey = crypto::Ed25519KeyPair::fromSeed(crypto::asBytes("another-key-of-32-bytes-00000000"));

  const Spoiled cases[] = {
      {"wrong key", good, {{testing::kTestKeyId, crypto::base64Encode(otherKey.publicKey())}}},
      {"unknown key id", with("key_id", "test-key-2")},
      {"key that is no key", good, {{testing::kTestKeyId, "not base64!"}}},
      {"tampered payload", tamperedPayload},
      {"tampered signature", with("signature", signature)},
      {"signature with a context", withContext},
      {"payload not base64", with("payload", "***")},
      {"payload url alphabet", with("payload", crypto::base64Encode(crypto::asBytes(payloadText), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without))},
      {"signature not base64", with("signature", "%%%%")},
      {"short signature", with("signature", crypto::base64Encode(crypto::asBytes("short")))},
      {"other algorithm", with("algorithm", "rsa")},
      {"no algorithm", without("algorithm")},
      {"key id not text", with("key_id", 1)},
      {"no payload", without("payload")},
      {"no signature", without("signature")},
      {"payload not json", envelopeOfBytes("{not json")},
      {"payload not an object", envelopeOfBytes("[1,2]")},
      {"payload not utf-8", envelopeOfBytes("{\"kind\":\"\xff\"}")},
      {"payload of another kind", envelopeOf(json::Json{{"schema_version", 1}, {"version", 1}, {"kind", "x"}, {"domains", json::Json::array()}})},
      {"envelope not an object", json::Json::array()},
  };
  for (const Spoiled& c : cases) EXPECT_FALSE(verifyEnvelope(c.envelope, c.keys)) << c.name;
}

TEST(DomainConfigEnvelopeTest, FindsTheEnvelopeUnderDataOrBare) {
  const json::Json envelope = envelopeOf(kPayload);
  const std::string wrapped = json::Json{{"status", "success"}, {"data", envelope}}.dump();
  ASSERT_TRUE(envelopeFromReply(wrapped));
  EXPECT_EQ(*envelopeFromReply(wrapped), envelope);
  ASSERT_TRUE(envelopeFromReply(envelope.dump()));
  EXPECT_EQ(*envelopeFromReply(envelope.dump()), envelope);

  for (const std::string& text : {std::string("{\"payload\":\"x\"}"), std::string("[]"), std::string("not json"),
                                 std::string(""), std::string("{\"data\":[1],\"payload\":1}")}) {
    EXPECT_FALSE(envelopeFromReply(text)) << text;
  }
}

}  // namespace
}  // namespace korvel::app
