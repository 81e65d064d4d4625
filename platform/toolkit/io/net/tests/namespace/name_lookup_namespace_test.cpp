// The program's lookups under a packet filter that drops every DNS query without the
// program's socket mark, as the runner's DNS limit does on Linux: in a network namespace of
// the test's own, with a resolver on a private-range address of the namespace.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "native/draxo/e2e/dns_test_server.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tests/dns/resolver_file.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::toolkit::io::net {
namespace {

using testing::netns::NetworkNamespace;

constexpr const char* kResolver = "10.77.0.53";
const std::string kName = "api.korvelvpn.test";

// Drops DNS that leaves without the program's mark, over UDP and TCP.
constexpr const char* kRules = R"(table inet korvel_dns_limit {
  chain out {
    type filter hook output priority 0; policy accept;
    meta l4proto { udp, tcp } th dport 53 meta mark != 0x4b560001 drop
  }
}
)";

TEST(NameLookupNamespaceTest, ALookupPassesAFilterThatDropsUnmarkedDns) {
  auto made = NetworkNamespace::create();
  if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
  std::unique_ptr<NetworkNamespace> ns = std::move(*made);
  if (auto e = ns->ipBatch({"link set lo up", "link add kvdns0 type veth peer name kvdns1", "link set kvdns1 up",
                            std::string("address add ") + kResolver + "/24 dev kvdns0", "link set kvdns0 up"})) {
    KORVEL_PEER_UNAVAILABLE(e.message());
  }
  ResolverFile rules(kRules);
  const auto loaded = ns->exec({"nft", "-f", rules.path()});
  if (!loaded.ok()) KORVEL_PEER_UNAVAILABLE("nftables cannot be used in the namespace: " + loaded.output);
  ResolverFile conf(std::string("nameserver ") + kResolver + "\noptions timeout:1 attempts:1\n");

  std::unique_ptr<core::e2e::DnsTestServer> server;
  ASSERT_FALSE(ns->runInside([&] {
    server = std::make_unique<core::e2e::DnsTestServer>(kResolver, 53, std::map<std::string, std::string>{
                                                                           {kName, "203.0.113.7"}});
  }));
  ASSERT_NE(server->port(), 0);

  core::e2e::DnsReply unmarked;
  std::vector<IpAddress> found;
  std::string failure;
  ASSERT_FALSE(ns->runInside([&] {
    // The filter holds: a plain query gets no answer.
    const int plain = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    unmarked = core::e2e::exchangeDns(plain, false, kResolver, 53, kName, 300);
    ::close(plain);
    try {
      found = HostResolver::lookUpBlocking(kName, true, {.resolvConf = conf.path()});
    } catch (const SocketException& e) {
      failure = e.what();
    }
  }));
  EXPECT_EQ(unmarked.rcode, -1);
  EXPECT_EQ(found, std::vector<IpAddress>{IpAddress::v4(203, 0, 113, 7)}) << failure;
  ASSERT_FALSE(ns->runInside([&] { server.reset(); }));
}

}  // namespace
}  // namespace korvel::toolkit::io::net
