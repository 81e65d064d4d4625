#include "app/models/protocol_artifact.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

using json::Json;

std::string b64(const crypto::Bytes& bytes) { return crypto::base64Encode(bytes); }
std::string b64(std::string_view text) { return crypto::base64Encode(crypto::asBytes(text)); }

// An artefact object that verifies, with one member replaced or removed afterwards.
Json artefact(std::string_view text, const char* kind = "client_url_txt", const char* fileName = "link.txt",
              const char* mediaType = "text/plain") {
  return Json{{"kind", kind},
              {"schema_version", "1"},
              {"encoding", "base64"},
              {"content_base64", b64(text)},
              {"media_type", mediaType},
              {"file_name", fileName},
              {"sha256", crypto::sha256Hex(crypto::asBytes(text))}};
}

Json with(Json object, const char* key, Json value) {
  if (value.is_null()) object.erase(key);
  else object[key] = std::move(value);
  return object;
}

bool verifies(const Json& object) { return ProtocolArtifact::fromJson(object, "1").verifiedBytes().has_value(); }

// A PNG signature and IHDR chunk of the given dimensions, `size` bytes in all.
crypto::Bytes png(std::uint32_t width, std::uint32_t height, std::size_t size = 33) {
  crypto::Bytes bytes{137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  bytes.resize(size, 0);
  return bytes;
}

Json pngArtefact(const crypto::Bytes& bytes) {
  return Json{{"kind", "client_png"},        {"schema_version", "1"},     {"encoding", "base64"},
              {"content_base64", b64(bytes)}, {"media_type", "image/png"}, {"file_name", "qr.png"},
              {"sha256", crypto::sha256Hex(bytes)}};
}

TEST(ProtocolArtifact, Verification) {
  const std::string text = "vless://5b78fa2d-2612-4713-9674-ffe67faba739@h.test:443";
  const Json good = artefact(text);
  const std::string digest = crypto::sha256Hex(crypto::asBytes(text));
  struct Case {
    const char* name;
    Json object;
    bool verifies;
  };
  const Case cases[] = {
      {"as delivered", good, true},
      {"digest in capitals with a prefix", with(good, "sha256", "SHA256:" + text::asciiUpper(digest)), true},
      {"digest of 63 digits", with(good, "sha256", digest.substr(1)), false},
      {"digest of other bytes", with(good, "sha256", crypto::sha256Hex(crypto::asBytes("other"))), false},
      {"digest under checksum_sha256", with(with(good, "sha256", nullptr), "checksum_sha256", digest), true},
      {"schema v1", with(good, "schema_version", " V1 "), true},
      {"schema 2", with(good, "schema_version", "2"), false},
      {"another encoding", with(good, "encoding", "hex"), false},
      {"no kind", with(good, "kind", nullptr), false},
      {"content under data_base64 without an encoding",
       with(with(with(good, "content_base64", nullptr), "encoding", nullptr), "data_base64", b64(text)), false},
      {"content_base64 without an encoding", with(good, "encoding", nullptr), true},
      {"an unsafe file name", with(good, "file_name", "../link.txt"), false},
      {"a file name of the wrong ending", with(good, "file_name", "link.conf"), false},
      {"a media type of another shape", with(good, "media_type", "text"), false},
      {"a media type the kind does not take", with(good, "media_type", "application/json"), false},
      {"no content", with(good, "content_base64", ""), false},
      {"content of another alphabet", with(good, "content_base64", crypto::base64Encode(crypto::asBytes(text),
                                                                                         crypto::Base64Alphabet::Url,
                                                                                         crypto::Base64Padding::Without)),
       true},
      {"a text with a zero byte", artefact(std::string("a\0b", 3)), false},
      {"a text that is no UTF-8", artefact("\xFF\xFE"), false},
      {"bytes with a zero byte in a kind without metadata and a binary type",
       artefact(std::string("a\0b", 3), "blob", "blob.bin", "application/octet-stream"), true},
      {"a json kind", artefact("{}", "config_json", "korvel-config.json", "application/json"), true},
      {"a json kind named .txt", artefact("{}", "config_json", "korvel-config.txt", "application/json"), false},
      {"a profile kind", artefact("client", "peer7_ovpn", "PROFILE.OVPN", "application/x-openvpn-profile"), true},
      {"a peer profile", artefact("[Interface]", "peer12_conf", "p.conf", "application/wireguard-profile"), true},
      {"a certificate", artefact("x", "ca_crt", "ca.cer", "application/pem-certificate-chain"), true},
      {"a yaml file", artefact("a: b", "client_yaml", "c.yml", "text/yaml"), true},
      {"a toml file", artefact("a = 1", "trusttunnel_config", "c.toml", "application/toml"), true},
      {"a PNG of 4096 by 3906", pngArtefact(png(4096, 3906)), true},
      {"a PNG of 4096 by 3907", pngArtefact(png(4096, 3907)), false},
      {"a PNG of 4097 by 1", pngArtefact(png(4097, 1)), false},
      {"a PNG of zero width", pngArtefact(png(0, 10)), false},
      {"a PNG of 32 bytes", pngArtefact(png(10, 10, 32)), false},
      {"no PNG signature", pngArtefact(crypto::Bytes(40, 1)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(verifies(c.object), c.verifies) << c.name;
}

TEST(ProtocolArtifact, ReadingNormalisesAndWritingKeepsTheOrder) {
  const ProtocolArtifact a = ProtocolArtifact::fromJson(
      Json{{"mime_type", " Text/Plain "}, {"filename", " a.txt "}, {"value", " Zm8= "}, {"checksum", " AB "}}, "v1",
      "peer_conf");
  EXPECT_EQ(a.kind(), "peer_conf");
  EXPECT_EQ(a.schemaVersion(), "v1");  // the bundle's version
  EXPECT_EQ(a.mediaType(), "text/plain");
  EXPECT_EQ(a.fileName(), "a.txt");
  EXPECT_EQ(a.contentBase64(), "Zm8=");
  EXPECT_EQ(a.encoding(), "");
  EXPECT_EQ(a.sha256(), "ab");
  EXPECT_FALSE(a.legacy());
  const Json written = a.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "schema_version", "encoding", "content_base64", "media_type",
                                            "file_name", "sha256"}));
  EXPECT_EQ(ProtocolArtifact::fromJson(written, ""), a);
  // Numbers are read as their text.
  EXPECT_EQ(ProtocolArtifact::fromJson(Json{{"schema_version", 1}}, "").schemaVersion(), "1");
}

TEST(ProtocolArtifact, FileNamesAreSanitised) {
  struct Case {
    std::string name;
    std::string want;
  };
  const Case cases[] = {
      {"korvel-peer1.conf", "korvel-peer1.conf"},
      {"what?.conf", "what_.conf"},
      {"name .conf", "name_.conf"},
      {"name   .conf", "name_.conf"},
      {"...", "korvel-vpn-config"},
      {"", "korvel-vpn-config"},
      {"NUL", "_NUL"},
      {"nul.tar.gz", "_nul.tar.gz"},
      {"com1.txt", "_com1.txt"},
      {"com0.txt", "com0.txt"},
      {"console.txt", "console.txt"},
      {std::string(130, 'a') + ".conf", std::string(115, 'a') + ".conf"},
      {std::string(130, 'a'), std::string(120, 'a')},
      {"a/b\\c:d", "a_b_c_d"},
      {"tab\there", "tab_here"},
      {"caf\xC3\xA9.txt", "caf_.txt"},
      {"emoji\xF0\x9F\x98\x80.txt", "emoji__.txt"},
      {"  spaced  ", "spaced"},
      {"trail. . ", "trail"},
      {".hidden", "hidden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProtocolArtifact::sanitizedFileName(c.name), c.want) << c.name;
    EXPECT_EQ(ProtocolArtifact::sanitizedFileName(c.want), c.want) << "already sanitised: " << c.want;
  }
}

TEST(ProtocolArtifact, LegacyArtefactsFromTheFlatForm) {
  struct Case {
    const char* kind;
    const char* fileName;
    const char* mediaType;
  };
  const Case cases[] = {
      {"peer2_conf", "korvel-peer2_conf.conf", "text/plain"},
      {"client_conf", "korvel-client_conf.conf", "text/plain"},
      {"peer_ovpn", "korvel-client.ovpn", "application/x-openvpn-profile"},
      {"openvpn_log", "korvel-client.ovpn", "application/x-openvpn-profile"},
      {"credentials_json", "korvel-credentials.json", "application/json"},
      {"return_txt", "korvel-return_txt.txt", "text/plain"},
      {"client_yaml", "korvel-client.yaml", "application/yaml"},
      {"ca_cert", "korvel-ca.crt", "application/x-x509-ca-cert"},
      {"something_else", "korvel-something_else.txt", "text/plain"},
  };
  for (const Case& c : cases) {
    const std::optional<ProtocolArtifact> a = ProtocolArtifact::fromLegacy(std::string(" ") + c.kind, b64("content"));
    ASSERT_TRUE(a) << c.kind;
    EXPECT_EQ(a->fileName(), c.fileName) << c.kind;
    EXPECT_EQ(a->mediaType(), c.mediaType) << c.kind;
    EXPECT_EQ(a->schemaVersion(), "legacy-flat-v0");
    EXPECT_TRUE(a->legacy());
    EXPECT_EQ(a->verifiedBytes(), crypto::toBytes("content")) << c.kind;
  }
  EXPECT_FALSE(ProtocolArtifact::fromLegacy("peer_qr", b64("no png"))->verifiedBytes());
  EXPECT_FALSE(ProtocolArtifact::fromLegacy("a/b", b64("x"))->verifiedBytes()) << "its file name is not its own sanitised form";
  EXPECT_FALSE(ProtocolArtifact::fromLegacy("", b64("x")));
  EXPECT_FALSE(ProtocolArtifact::fromLegacy("client_conf", "  "));
  EXPECT_FALSE(ProtocolArtifact::fromLegacy("client_conf", "%%%"));
}

TEST(ProtocolArtifact, Base64ArtefactBounds) {
  EXPECT_EQ(decodeArtifactBase64(" Zm8 "), crypto::toBytes("fo"));
  EXPECT_EQ(decodeArtifactBase64(""), std::nullopt);
  EXPECT_EQ(decodeArtifactBase64(b64(std::string(kMaxArtifactBytes, 'x'))).value_or(crypto::Bytes()).size(),
            kMaxArtifactBytes);
  EXPECT_EQ(decodeArtifactBase64(b64(std::string(kMaxArtifactBytes + 1, 'x'))), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
