#include "lib/wgconf/config_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/wgconf/endpoint.h"

namespace korvel::wgconf {
namespace {

// What a reader sees of a text: each entry as "section[peer] key=value", the number of
// peers, and the host and port of each peer's endpoint.
struct Seen {
  std::vector<std::string> entries;
  std::size_t peers = 0;
  std::vector<std::string> endpoints;
  bool operator==(const Seen&) const = default;
};

std::string sectionName(const Entry& e) {
  switch (e.section) {
    case Section::none: return "-";
    case Section::interface: return "interface";
    case Section::peer: return "peer" + std::to_string(e.peer);
    case Section::other: return "other";
  }
  return "?";
}

std::optional<Seen> see(std::string_view text) {
  const std::optional<ConfigText> config = readConfigText(text);
  if (!config) return std::nullopt;
  Seen seen;
  seen.peers = config->peerCount;
  for (const Entry& e : config->entries) {
    seen.entries.push_back(sectionName(e) + " " + e.key + "=" + std::string(e.value));
    // Each value is where the text holds it.
    EXPECT_EQ(text.substr(e.valueOffset, e.value.size()), e.value);
    if (e.key != "endpoint" || e.section != Section::peer) continue;
    const std::optional<EndpointParts> parts = splitEndpoint(e.value);
    seen.endpoints.push_back(parts ? std::string(parts->host) + "|" + std::string(parts->port) : "none");
  }
  return seen;
}

TEST(ConfigTextTest, ReadsSectionsKeysAndEndpointsAsTheToolsDo) {
  struct Case {
    const char* name;
    std::string text;
    Seen seen;
  };
  const std::vector<Case> cases{
      {"plain",
       "[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = p\nEndpoint = 198.51.100.7:51820\n",
       {{"interface privatekey=k", "interface address=10.0.0.2/32", "peer0 publickey=p",
         "peer0 endpoint=198.51.100.7:51820"},
        1,
        {"198.51.100.7|51820"}}},
      {"indented key", "[Peer]\n  Endpoint = 198.51.100.7:51820\n",
       {{"peer0 endpoint=198.51.100.7:51820"}, 1, {"198.51.100.7|51820"}}},
      {"lower-case key and section", "[peer]\nendpoint=198.51.100.7:51820",
       {{"peer0 endpoint=198.51.100.7:51820"}, 1, {"198.51.100.7|51820"}}},
      {"carriage returns and tabs", "[ Peer ]\r\n\tENDPOINT\t=\tvpn.example:443\t\r\n",
       {{"peer0 endpoint=vpn.example:443"}, 1, {"vpn.example|443"}}},
      {"IPv6 in brackets", "[Peer]\nEndpoint = [2001:db8::1]:51820\n",
       {{"peer0 endpoint=[2001:db8::1]:51820"}, 1, {"2001:db8::1|51820"}}},
      {"IPv6 in brackets without a port", "[Peer]\nEndpoint = [2001:db8::1]\n",
       {{"peer0 endpoint=[2001:db8::1]"}, 1, {"2001:db8::1|"}}},
      {"IPv6 without brackets", "[Peer]\nEndpoint = 2001:db8::1\n",
       {{"peer0 endpoint=2001:db8::1"}, 1, {"2001:db8::1|"}}},
      {"an unclosed bracket names no host", "[Peer]\nEndpoint = [2001:db8::1:51820\n",
       {{"peer0 endpoint=[2001:db8::1:51820"}, 1, {"none"}}},
      {"host name", "[Peer]\nEndpoint = vpn.example:51820\n",
       {{"peer0 endpoint=vpn.example:51820"}, 1, {"vpn.example|51820"}}},
      {"missing port", "[Peer]\nEndpoint = vpn.example\nEndpoint = vpn.example:\n",
       {{"peer0 endpoint=vpn.example", "peer0 endpoint=vpn.example:"}, 1, {"vpn.example|", "vpn.example|"}}},
      {"blanks around the port's colon", "[Peer]\nEndpoint = vpn.example : 51820\n",
       {{"peer0 endpoint=vpn.example : 51820"}, 1, {"vpn.example|51820"}}},
      {"comments", "# [Peer]\n[Peer] # the one\n; Endpoint = 192.0.2.1:1\n# Endpoint = 192.0.2.2:2\n"
                   "Endpoint = 198.51.100.7:51820 # the node\nPublicKey = p#\n",
       {{"peer0 endpoint=198.51.100.7:51820", "peer0 publickey=p"}, 1, {"198.51.100.7|51820"}}},
      {"empty values and keys are absent", "[Peer]\nEndpoint =\nEndpoint = # none\n= 192.0.2.1:1\nEndpoint\n",
       {{}, 1, {}}},
      {"several peers", "[Peer]\nEndpoint = a.example:1\n[Peer]\nPublicKey = p\n[Peer]\nEndpoint = [2001:db8::2]:3\n",
       {{"peer0 endpoint=a.example:1", "peer1 publickey=p", "peer2 endpoint=[2001:db8::2]:3"},
        3,
        {"a.example|1", "2001:db8::2|3"}}},
      {"keys outside peers keep their section",
       "Endpoint = 192.0.2.1:1\n[Interface]\nEndpoint = 192.0.2.2:2\n[Other]\nEndpoint = 192.0.2.3:3\n"
       "[Peer]]\nEndpoint = 192.0.2.4:4\n",
       {{"- endpoint=192.0.2.1:1", "interface endpoint=192.0.2.2:2", "other endpoint=192.0.2.3:3",
         "other endpoint=192.0.2.4:4"},
        0,
        {}}},
      {"only the first = splits", "[Interface]\nPrivateKey = abc=\n", {{"interface privatekey=abc="}, 0, {}}},
      {"Unicode blanks and a byte-order mark", "\xEF\xBB\xBF[Peer]\n\xC2\xA0" "Endpoint = h.example:1\xC2\xA0\n",
       {{"peer0 endpoint=h.example:1"}, 1, {"h.example|1"}}},
      {"empty text", "", {{}, 0, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(see(c.text), std::optional<Seen>(c.seen)) << c.name;
}

TEST(ConfigTextTest, ATextPastTheBoundIsNotRead) {
  std::string text = "[Peer]\nEndpoint = 198.51.100.7:51820\n";
  text.resize(kMaxTextBytes, ' ');
  EXPECT_TRUE(readConfigText(text));
  text.push_back(' ');
  EXPECT_FALSE(readConfigText(text));
}

TEST(ConfigTextTest, FirstAndAllFindEntriesByKeyAndSection) {
  const std::string text = "Endpoint = a:1\n[Peer]\nEndpoint = b:2\n[Peer]\nEndpoint = c:3\n";
  const std::optional<ConfigText> config = readConfigText(text);
  ASSERT_TRUE(config);
  ASSERT_NE(config->first("endpoint"), nullptr);
  EXPECT_EQ(config->first("endpoint")->value, "a:1");
  ASSERT_NE(config->first("endpoint", Section::peer), nullptr);
  EXPECT_EQ(config->first("endpoint", Section::peer)->value, "b:2");
  EXPECT_EQ(config->first("endpoint", Section::interface), nullptr);
  EXPECT_EQ(config->all("endpoint").size(), 3u);
  EXPECT_EQ(config->first("Endpoint"), nullptr);  // keys are asked for in lower case
}

}  // namespace
}  // namespace korvel::wgconf
