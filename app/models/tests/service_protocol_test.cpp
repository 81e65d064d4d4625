/*
 * Checks how one protocol entry of a service is turned from JSON into a ServiceProtocol, what is
 * derived from it, and how it is written back. The tests build an entry, pass it through fromJson
 * and compare the answers. Artefacts come from one of two places: a flat map of base64 texts, or a
 * bundle of files with digests, and the lookups and the export list both draw on whichever
 * applies. A bundle or a declared contract version shuts the flat map out, even when that leaves
 * nothing to offer.
 */
#include "app/models/service_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "app/models/active_service.h"
#include "app/services/active_services/get_active_services.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

Json parse(const std::string& text) { return json::parse(text).value(); }
std::string b64(std::string_view text) { return crypto::base64Encode(crypto::asBytes(text)); }

// The digest is taken over the plain text, not over its base64 form, so a file built here passes
// the bundle's check until a test alters it.
Json file(const std::string& kind, const std::string& name, const std::string& text) {
  return Json{{"kind", kind},
              {"schema_version", "1"},
              {"encoding", "base64"},
              {"content_base64", b64(text)},
              {"media_type", "text/plain"},
              {"file_name", name},
              {"sha256", crypto::sha256Hex(crypto::asBytes(text))}};
}

TEST(ServiceProtocol, DerivedNamesAndDefaults) {
  struct Case {
    const char* entry;
    const char* identifier;
    const char* client;
    std::optional<std::string> server;
  };
  // The identifier is the trimmed id, or the trimmed name when the id is blank, and it keeps its
  // case. The effective names are lower-cased and may be mapped: "softether" gives client
  // "openvpn" with server "softether", and "strong-swan" gives "ikev2-ipsec" with "strongswan". An
  // empty client_protocol or server_implementation counts as not sent, while a filled one wins
  // over the mapping, as with the id "x".
  const Case cases[] = {
      {R"({"id":" WireGuard ","name":"wg"})", "WireGuard", "wireguard", std::nullopt},
      {R"({"id":"  ","name":" softether "})", "softether", "openvpn", "softether"},
      {R"({"name":"strong-swan"})", "strong-swan", "ikev2-ipsec", "strongswan"},
      {R"({"id":"OPENVPN ","server_implementation":" SoftEther "})", "OPENVPN", "openvpn", "softether"},
      {R"({"id":"softether","client_protocol":"","server_implementation":""})", "softether", "openvpn", "softether"},
      {R"({"id":"x","client_protocol":" OpenVPN "})", "x", "openvpn", std::nullopt},
      {R"({"id":7})", "7", "7", std::nullopt},
      {R"({})", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const ServiceProtocol p = ServiceProtocol::fromJson(parse(c.entry));
    EXPECT_EQ(p.identifier(), c.identifier) << c.entry;
    EXPECT_EQ(p.effectiveClientProtocol(), c.client) << c.entry;
    EXPECT_EQ(p.effectiveServerImplementation(), c.server) << c.entry;
  }
}

TEST(ServiceProtocol, AnArtefactKindsValueThatIsNoListIsATypeError) {
  EXPECT_THROW(ServiceProtocol::fromJson(parse(R"({"id":"wg","artefact_kinds":"peer1_conf"})")),
               ServiceProtocolFormatException);
  EXPECT_THROW(ServiceProtocol::fromJson(parse(R"({"id":"wg","artefact_kinds":{}})")), ServiceProtocolFormatException);
  // Inside a list the reading is lenient: 3 and null are dropped and the one text stays. Only the
  // container's type is strict, and null there counts as an absent list.
  const ServiceProtocol listed = ServiceProtocol::fromJson(parse(R"({"id":"wg","artefact_kinds":["peer1_conf",3,null]})"));
  EXPECT_EQ(listed.artefactKinds(), std::vector<std::string>{"peer1_conf"});
  EXPECT_TRUE(ServiceProtocol::fromJson(parse(R"({"id":"wg","artefact_kinds":null})")).artefactKinds().empty());
}

TEST(ServiceProtocol, AServiceKeepsItsOtherProtocolsWhenOneEntryCannotBeRead) {
  // Service s1 carries four entries: an object whose artefact_kinds is a text, a readable object,
  // a bare text and a number. The raw list keeps the two objects, the typed list only the second
  // of them, and s2 is unaffected.
  const Json services = parse(R"([
    {"id":"s1","protocols":[{"id":"wireguard","artefact_kinds":"peer1_conf"},{"id":"korvel-draxo","artefact_kinds":["config_json"]},
                            "openvpn", 7]},
    {"id":"s2","protocols":[{"id":"vless","artefact_kinds":["client_url_txt"]}]}])");
  // The services list reads whole, as the backend's reply.
  const std::optional<ActiveServiceList> read = activeServicesFromBody(Json{{"status", "success"}, {"data", services}});
  ASSERT_TRUE(read);
  const ActiveServiceList& list = *read;
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(list[0]->serviceProtocols().size(), 1u);
  EXPECT_EQ(list[0]->serviceProtocols()[0].identifier(), "korvel-draxo");
  EXPECT_EQ(list[0]->protocols().size(), 2u) << "the object entries are kept as they came, unreadable ones too";
  EXPECT_EQ(list[1]->serviceProtocols().size(), 1u);
}

TEST(ServiceProtocol, FlatArtefactsWithoutABundle) {
  // The four members cover a good value, a blank text, another good value and a number. The number
  // is dropped on reading, while the blank stays in the map and is passed over by lookups and
  // export, hence three artefacts but two exportable ones.
  const ServiceProtocol p = ServiceProtocol::fromJson(Json{
      {"id", "wireguard"},
      {"artefacts", {{"peer2_conf", b64("second")}, {"peer1_conf", "  "}, {"client_conf", b64("client")}, {"n", 5}}}});
  EXPECT_FALSE(p.clientArtifactBundle());
  EXPECT_EQ(p.artefacts().size(), 3u) << "only text members are taken";
  EXPECT_EQ(p.effectiveArtefacts(), p.artefacts());
  // Without a bundle the order of the asked keys decides: peer1_conf is blank, so client_conf
  // answers although peer2_conf stands first in the map.
  EXPECT_EQ(p.firstArtefactByKeys({"peer1_conf", "client_conf", "peer2_conf"}), b64("client")) << "blank values are skipped";
  EXPECT_EQ(p.firstArtefactByKeys({"missing"}), std::nullopt);
  const std::vector<ProtocolArtifact> exportable = p.exportableArtifacts();
  ASSERT_EQ(exportable.size(), 2u);
  // The export follows the order of the map as sent; sorted keys would put client_conf first.
  EXPECT_EQ(exportable[0].fileName(), "korvel-peer2_conf.conf");
  EXPECT_EQ(exportable[0].mediaType(), "text/plain");
  // Kinds are matched without regard to case.
  EXPECT_EQ(p.firstExportableArtifactByKinds({"CLIENT_CONF"})->kind(), "client_conf");
  EXPECT_TRUE(p.hasAnyArtefact());
}

// A file name does not identify a profile here, so code that stores several exported files must
// tell them apart by something else, such as their kind.
TEST(ServiceProtocol, TwoProfilesOfTheFlatFormShareTheirFileName) {
  const ServiceProtocol p =
      ServiceProtocol::fromJson(Json{{"id", "softether"}, {"artefacts", {{"a_ovpn", b64("one")}, {"b_ovpn", b64("two")}}}});
  const std::vector<ProtocolArtifact> exportable = p.exportableArtifacts();
  ASSERT_EQ(exportable.size(), 2u);
  EXPECT_EQ(exportable[0].fileName(), "korvel-client.ovpn");
  EXPECT_EQ(exportable[1].fileName(), "korvel-client.ovpn");
}

TEST(ServiceProtocol, ABundleReplacesTheFlatArtefacts) {
  const Json bundle{{"schema_version", "1"},
                    {"artifacts", Json::array({file("return_txt", "r.txt", "first"), file("client_url_txt", "u.txt", "second")})}};
  const ServiceProtocol valid = ServiceProtocol::fromJson(
      Json{{"id", "hysteria"}, {"client_artifact_bundle", bundle}, {"artefacts", {{"client_url_txt", b64("flat")}}}});
  EXPECT_EQ(valid.artifactContractVersion(), "1") << "taken from the bundle";
  EXPECT_EQ(valid.firstArtefactByKeys({"client_url_txt"}), b64("second"));
  // The asked order starts with client_url_txt, yet return_txt answers because it is the bundle's
  // first file. This is the reverse of the flat map, where the keys' order decides.
  EXPECT_EQ(valid.firstArtefactByKeys({"client_url_txt", "return_txt"}), b64("first")) << "bundle order decides";
  EXPECT_EQ(valid.effectiveArtefacts().size(), 2u);
  EXPECT_EQ(valid.exportableArtifacts().size(), 2u);

  Json broken = bundle;
  // Only the second file's digest is altered. The first one still matches, but one mismatch
  // discards the whole bundle.
  broken["artifacts"][1]["sha256"] = std::string(64, '0');
  const ServiceProtocol invalid = ServiceProtocol::fromJson(
      Json{{"id", "hysteria"}, {"client_artifact_bundle", broken}, {"artefacts", {{"client_url_txt", b64("flat")}}}});
  EXPECT_TRUE(invalid.effectiveArtefacts().empty());
  EXPECT_EQ(invalid.firstArtefactByKeys({"client_url_txt"}), std::nullopt) << "the flat map is never consulted";
  EXPECT_TRUE(invalid.exportableArtifacts().empty());
  EXPECT_FALSE(invalid.hasAnyArtefact());

  // A declared contract version is enough to turn the flat map off, even with no bundle in the
  // entry.
  const ServiceProtocol declaredOnly =
      ServiceProtocol::fromJson(Json{{"id", "wireguard"}, {"artifact_contract_version", "1"}, {"artefacts", {{"peer1_conf", b64("x")}}}});
  EXPECT_TRUE(declaredOnly.effectiveArtefacts().empty());
  EXPECT_TRUE(declaredOnly.exportableArtifacts().empty());
}

TEST(ServiceProtocol, WritesWhatReadsBackToTheSameEntry) {
  const Json bundle{{"schema_version", "1"}, {"artifacts", Json::array({file("return_txt", "r.txt", "first")})}};
  // The second entry has no artefacts and the third has neither name nor artefacts, so the check
  // for both keys below shows that they are written even when they were not sent.
  const Json entries[] = {
      Json{{"id", "wireguard"}, {"name", "wg"}, {"artefact_kinds", Json::array({"peer1_conf"})}, {"artefacts", {{"peer1_conf", "eA=="}}}},
      Json{{"name", "softether"}, {"display_name", "Office"}},
      Json{{"id", "hysteria"}, {"artifact_contract_version", "v1"}, {"client_artifact_bundle", bundle}},
  };
  for (const Json& entry : entries) {
    const ServiceProtocol p = ServiceProtocol::fromJson(entry);
    const Json written = p.toJson();
    EXPECT_EQ(ServiceProtocol::fromJson(written), p) << written.dump();
    EXPECT_TRUE(written.contains("name") && written.contains("artefacts")) << written.dump();
  }
  std::vector<std::string> keys;
  // The object is held in a variable because items() refers to it; walking the items of a
  // temporary would leave the loop with a dangling reference.
  const Json written = ServiceProtocol::fromJson(entries[2]).toJson();
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "artifact_contract_version", "client_artifact_bundle", "artefacts"}));
}

}  // namespace
}  // namespace korvel::app
