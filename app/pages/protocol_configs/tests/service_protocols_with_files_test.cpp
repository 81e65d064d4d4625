// Which protocols of a service get a card on the configuration files page, and how a file is
// named there.

#include "app/pages/protocol_configs/service_protocols_with_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/protocol_configs/protocol_file_texts.h"
#include "app/services/artifact_export/exportable_artifacts.h"
#include "lib/crypto/base64.h"
#include "lib/json/json.h"

namespace korvel::app {
namespace {

using json::Json;

// A complete profile that must pass the validity check, since several cases expect a card made
// from it or need it to be held back for another reason.
const std::string kWireGuard =
    "[Interface]\nPrivateKey = qXPVvR3mBjF1zr5yyeZ1Q9CnarxBDwkv6EyIhW1Ic4p=\nAddress = 10.66.1.2/32\n\n[Peer]\n"
    "PublicKey = 0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=\nAllowedIPs = 0.0.0.0/0\nEndpoint = 203.0.113.10:51820\n";

std::string base64(const std::string& text) { return crypto::base64Encode(crypto::toBytes(text)); }

// An entry that names a kind of file but carries none, as before a fetch; it passes the filter by
// its artefact kinds alone.
Json listed(const char* id, const char* kind) { return Json{{"id", id}, {"artefact_kinds", Json::array({kind})}}; }

// Starts from a personal service without protocols and overwrites the named fields, so each case
// spells out only what differs.
Json service(const Json& changes) {
  Json s{{"id", "77"}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"}, {"protocols", Json::array()}};
  for (const auto& [name, value] : changes.items()) s[name] = value;
  return s;
}

// Comparing the identifiers as a list checks in one step which entries remain and in what order.
std::vector<std::string> identifiers(const std::vector<ServiceProtocol>& entries) {
  std::vector<std::string> out;
  for (const ServiceProtocol& e : entries) out.push_back(e.identifier());
  return out;
}

TEST(ServiceProtocolsWithFiles, CardsForKnownProtocolsWithFilesInDisplayOrder) {
  struct Case {
    const char* name;
    Json service;
    std::vector<std::string> cards;
  };
  // Covers each way through the filter: vless carries a file instead of listing kinds, openvpn has
  // neither, carrier-pigeon has no known kind, and Draxo is excluded by kind. WireGuard comes
  // first here and last in the expected result, so a missing sort would show.
  const Json mixed = Json::array({listed("wireguard", "peer1_conf"), listed("korvel-draxo", "config_json"),
                                  Json{{"id", "vless"}, {"artefacts", {{"client_url_txt", base64("vless://a@h:443")}}}},
                                  listed("carrier-pigeon", "client_url_txt"), Json{{"id", "openvpn"}},
                                  listed("korvel", "peer1_conf"), listed("hysteria", "client_yaml")});
  // In the shared case the allowance already removes the listed WireGuard entry, so only the test
  // for a shared seat keeps the valid legacy profile from becoming a card. The case with
  // "peer2_conf" expects one WireGuard card, which shows that the legacy profile is not added as a
  // second.
  const std::vector<Case> cases = {
      {"Draxo, unknown kinds and entries without files get none; the rest sort by name, korvel by hysteria's",
       service({{"protocols", mixed}}),
       {"korvel", "hysteria", "vless", "wireguard"}},
      {"a shared seat's only protocol is Draxo, which never leaves the app",
       service({{"vpn_tier", "shared"}, {"protocols", mixed}, {"config_base64", base64(kWireGuard)}}),
       {}},
      {"a company service keeps Draxo alone too",
       service({{"access", "corporate"}, {"corporate_organization_id", "org-1"}, {"protocols", mixed}}),
       {}},
      {"the service's own WireGuard profile becomes a WireGuard card",
       service({{"protocols", Json::array({listed("vless", "client_url_txt")})}, {"config_base64", base64(kWireGuard)}}),
       {"vless", "wireguard"}},
      {"not beside a WireGuard entry of its own",
       service({{"protocols", Json::array({listed("wireguard", "peer2_conf")})}, {"config_base64", base64(kWireGuard)}}),
       {"wireguard"}},
      {"not for a profile that is no valid WireGuard configuration",
       service({{"config_base64", base64("[Interface]\nPrivateKey = nope\n")}}),
       {}},
  };
  for (const Case& c : cases) {
    // The parsed service is a temporary that lives until the end of this statement; the entries
    // are copies, so nothing refers to it later.
    EXPECT_EQ(identifiers(serviceProtocolsWithFiles(*ActiveService::fromJson(c.service))), c.cards) << c.name;
  }
}

TEST(ServiceProtocolsWithFiles, TheOwnProfileIsOneFileOfTheWireGuardCard) {
  // No protocols are listed, so the single entry can come only from the legacy profile.
  const std::vector<ServiceProtocol> entries =
      serviceProtocolsWithFiles(*ActiveService::fromJson(service({{"config_base64", base64(kWireGuard)}})));
  // An assertion that stops the test, because the lines below index the first element; the same
  // holds for the files further down.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name(), "wireguard");
  EXPECT_TRUE(entries[0].artefactKinds().empty()) << "nothing to fetch: the file is there";
  const std::vector<ProtocolArtifact> files = exportableArtifactsForProtocol(entries[0], VPNProtocolType::wireguard);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].kind(), "peer1_conf");
  // Compares with the plain text, so the profile has to survive the way from base64 through the
  // made-up entry to the exported file unchanged.
  EXPECT_EQ(files[0].verifiedBytes(), crypto::toBytes(kWireGuard));
}

TEST(ProtocolFileTexts, LabelsByKindAndTypesByName) {
  // "peer1_png" is there to show that only "client_png" counts as a QR code; other kinds take the
  // general label.
  const std::vector<std::pair<const char*, const char*>> labels = {
      {"client_png", "protocol_file_qr"},
      {"client_url_txt", "protocol_file_link"},
      {"client_key_txt", "protocol_file_link"},
      {"return_txt", "protocol_file_link"},
      {"credentials_json", "protocol_file_credentials"},
      {"ca_certificate", "protocol_file_certificate"},
      {"ca_cert", "protocol_file_certificate"},
      {"ca_crt", "protocol_file_certificate"},
      {"mobileconfig", "protocol_file_mobileconfig"},
      {"client_mobileconfig", "protocol_file_mobileconfig"},
      {"peer1_conf", "protocol_file_config"},
      {"peer1_png", "protocol_file_config"},
      {"client_ovpn", "protocol_file_config"},
  };
  for (const auto& [kind, label] : labels) EXPECT_EQ(protocolFileLabelKey(kind), label) << kind;

  // "korvel.peer1.conf" proves that the last dot counts and not the first; "readme" takes the
  // branch without a dot.
  const std::vector<std::pair<const char*, const char*>> types = {
      {"korvel-client.ovpn", "OVPN"},
      {"korvel.peer1.conf", "CONF"},
      {"korvel-ikev2.mobileconfig", "MOBILECONFIG"},
      {"readme", "README"},
  };
  for (const auto& [name, type] : types) EXPECT_EQ(protocolFileTypeText(name), type) << name;
}

}  // namespace
}  // namespace korvel::app
