/*
 * Runs tables of named cases through configImportText and configImportUri and compares the answers
 * with the expected ones. artifactOf computes the digest from the content it is given, so a
 * refused row in the text table is refused for its kind, size or characters and not for its
 * digest. The digest mismatch is made separately, by altering the JSON of a good artefact.
 */
#include "app/services/outside_servers/config_import_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {
namespace {

using json::Json;

// An artefact that verifies, holding `content`.
ProtocolArtifact artifactOf(const std::string& content, const char* kind = "client_conf", const char* fileName = "wg.conf",
                            const char* mediaType = "application/wireguard-profile") {
  // Base64 can carry any byte, so a case may hold content that is not UTF-8.
  const crypto::Bytes bytes = crypto::toBytes(content);
  return ProtocolArtifact::fromJson(Json{{"kind", kind},
                                         {"schema_version", "1"},
                                         {"encoding", "base64"},
                                         {"content_base64", crypto::base64Encode(bytes)},
                                         {"media_type", mediaType},
                                         {"file_name", fileName},
                                         {"sha256", crypto::sha256Hex(bytes)}},
                                    "1");
}

TEST(ConfigImportText, CopiesOnlyTextArtefactsWithinTheBound) {
  // One byte a character, so this is 65536 bytes exactly and one more "a" makes 65537.
  const std::string full(kMaxImportTextBytes, 'a');
  struct Case {
    const char* name;
    ProtocolArtifact artifact;
    std::optional<std::string> text;
  };
  // "\xC3(" is a two-byte lead followed by no continuation byte. "\xC2\xA0" is the no-break space,
  // so the blank case needs trimming by Unicode's white space and not only ASCII's.
  const Case cases[] = {
      {"a configuration", artifactOf("\n[Interface]\nPrivateKey = k\n\n"), "[Interface]\nPrivateKey = k"},
      {"exactly at the bound", artifactOf(full), full},
      {"one byte past the bound", artifactOf(full + "a"), std::nullopt},
      {"bytes that are not UTF-8", artifactOf("[Interface]\xC3("), std::nullopt},
      {"white space only", artifactOf(" \n\t\xC2\xA0"), std::nullopt},
      {"a client link", artifactOf("vless://id@h.test:443", "client_url_txt", "link.txt", "text/plain"),
       "vless://id@h.test:443"},
      {"an OpenVPN profile", artifactOf("client\n", "client_ovpn", "c.ovpn", "text/plain"), "client"},
      {"a kind outside the list", artifactOf("{}", "config_json", "c.json", "application/json"), std::nullopt},
      {"another peer's profile", artifactOf("[Interface]", "peer2_conf", "p2.conf"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(configImportText(c.artifact), c.text) << c.name;

  // An artefact whose digest is not of its bytes has no verified bytes.
  Json tampered = artifactOf("[Interface]").toJson();
  // A well-formed digest of other bytes, so it is the mismatch that is tested and not the digest's
  // form.
  tampered["sha256"] = crypto::sha256Hex(crypto::asBytes("other"));
  EXPECT_EQ(configImportText(ProtocolArtifact::fromJson(tampered, "1")), std::nullopt);
}

TEST(ConfigImportText, OpensOnlyProxyLinksOfOneWord) {
  const std::string vless = "vless://5b78fa2d-2612-4713-9674-ffe67faba739@h.test:443?type=tcp#Home";
  const std::string longest = "ss://" + std::string(kMaxImportUriUnits - 5, 'a');
  struct Case {
    const char* name;
    std::string link;
    bool opens;
  };
  // The no-break space case splits its literal before "b", because b is a hex digit and "\xA0b"
  // would be read as one escape.
  const Case cases[] = {
      {"a vless link", vless, true},
      {"its scheme in capitals", "VLESS" + vless.substr(5), true},
      {"every scheme of the list", "hysteria2://p@h.test:443", true},
      {"hy2", "hy2://p@h.test:443", true},
      {"trojan", "trojan://p@h.test:443", true},
      {"vmess", "vmess://eyJhZGQiOiJoIn0", true},
      {"a trailing space", vless + " ", false},
      {"a trailing line break", vless + "\n", false},
      {"a no-break space inside", "vless://a\xC2\xA0" "b@h.test:443", false},
      {"a control character", "vless://a\x01@h.test:443", false},
      {"without ://", "vless:5b78fa2d@h.test:443", false},
      {"another scheme", "https://h.test/", false},
      {"no URL at all", "vless", false},
      {"at the bound", longest, true},
      {"past the bound", longest + "a", false},
      {"not UTF-8", "vless://\xFF@h.test:443", false},
  };
  for (const Case& c : cases) {
    const std::optional<text::Url> url = configImportUri(c.link);
    EXPECT_EQ(url.has_value(), c.opens) << c.name;
    // A link opened against expectation is already reported above; the text is compared only where
    // opening is right.
    if (url && c.opens) {
      // The URL keeps the text as given, so the scheme in capitals must come back in capitals.
      EXPECT_EQ(url->text(), c.link) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvel::app
