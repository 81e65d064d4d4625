// The profile's split plan end to end: the plan sends one network and one domain direct,
// over the machine's physical network, and everything else through the tunnel; each
// destination sees where a flow came from (the machine's physical address or the node's
// own). A domain the plan blocks resolves to the split DNS's stand-in address, a plain
// HTTP request to it is answered with the redirect to the block page, and the
// blocked-event log the runner reads lists it.

#include "native/draxo/e2e/physical_network_fixture.h"

namespace korvel::core::e2e {
namespace {

using SplitThroughTun = PhysicalNetworkTest;

split::Plan splitPlan(const NetworkAddresses& net) {
  split::Plan plan;
  plan.Revision = 3;
  plan.EntryServiceID = "svc-e2e";
  plan.Rules = {{.Networks = {net.directNetwork}, .Destination = "direct"},
                {.Domains = {"direct.example"}, .Destination = "direct"},
                {.Domains = {"blocked.example"}, .Destination = "block"}};
  plan.Others = "exit-1";
  return plan;
}

bool isAddress(const std::string& text) {
  in_addr a{};
  return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool inStandInRange(const std::string& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  return (ntohl(a.s_addr) & 0xfffe0000u) == 0xc6120000u;  // 198.18.0.0/15
}

struct RouteCase {
  std::string target;  // an address, or a name asked of the tunnel's resolver first
  bool direct;
};

TEST_F(SplitThroughTun, ThePlanSendsOneDestinationDirectAndAnotherThroughTheTunnel) {
  const split::Plan plan = splitPlan(net);
  const std::string reply = startWith("", &plan);
  ASSERT_TRUE(started) << reply;
  // The node's resolver knows both names; the plan's rule for the one is by name.
  const std::vector<RouteCase> cases = {
      {net.direct, true},
      {net.tunnelled, false},
      {"www.direct.example", true},
      {"www.public.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string address = c.target;
    if (!isAddress(c.target)) {
      const DnsReply answer = askThroughTunnel(c.target, false);
      ASSERT_EQ(answer.addresses.size(), 1u) << "rcode " << answer.rcode;
      address = answer.addresses.front();
    }
    TcpServer& server = c.direct ? *directDestination : *destination;
    const std::size_t before = server.peers().size();
    const int fd = connectFromApplications(address, server.port());
    ASSERT_GE(fd, 0) << address << ": " << std::strerror(errno);
    const std::string payload(20000, c.direct ? 'd' : 't');
    EXPECT_EQ(echoedThrough(fd, payload), payload);
    ::close(fd);
    const auto peers = server.peers();
    ASSERT_GT(peers.size(), before);
    if (c.direct) {
      EXPECT_EQ(peers.back(), net.physical);
    } else {
      EXPECT_NE(peers.back(), net.physical);
      EXPECT_NE(peers.back(), addresses.application);
    }
  }
  // Nothing of the tunnelled flows reached the direct destination, and the other way round.
  for (const auto& peer : destination->peers()) EXPECT_NE(peer, net.physical);
  for (const auto& peer : directDestination->peers()) EXPECT_EQ(peer, net.physical);
}

TEST_F(SplitThroughTun, ABlockedSiteIsRedirectedToTheBlockPageAndLogged) {
  const split::Plan plan = splitPlan(net);
  const std::string reply = startWith("", &plan);
  ASSERT_TRUE(started) << reply;
  core.ClearBlockedEvents();
  ASSERT_EQ(core.take(core.BlockedEvents()), "[]");

  const DnsReply answer = askThroughTunnel("ads.blocked.example", false);
  ASSERT_EQ(answer.addresses.size(), 1u) << "rcode " << answer.rcode;
  EXPECT_TRUE(inStandInRange(answer.addresses.front())) << answer.addresses.front();
  EXPECT_FALSE(nodeResolver->wasAsked("ads.blocked.example"));

  // A real web client asks for the blocked site: the core answers with the redirect.
  const auto fetched = applications->exec({"curl", "--silent", "--show-error", "--max-time", "15", "--output",
                                           "/dev/null", "--write-out", "%{http_code} %{redirect_url}", "--resolve",
                                           "ads.blocked.example:80:" + answer.addresses.front(),
                                           "http://ads.blocked.example/some/page"},
                                          std::chrono::seconds(20));
  EXPECT_TRUE(fetched.ok()) << fetched.output;
  EXPECT_EQ(fetched.output.rfind("302 https://", 0), 0u) << fetched.output;
  EXPECT_NE(fetched.output.find("/blocked?host=ads.blocked.example"), std::string::npos) << fetched.output;

  const std::string events = core.take(core.BlockedEvents());
  for (const std::string part : {R"("host":"ads.blocked.example")", R"("rule":"blocked.example")", R"("port":80)",
                                 R"("network":"tcp")", R"("page":true)", R"("count":1)"}) {
    EXPECT_NE(events.find(part), std::string::npos) << part << " in " << events;
  }

  // The same plan lets an unblocked site through the tunnel.
  const auto allowed = applications->exec(
      {"curl", "--silent", "--show-error", "--max-time", "15",
       "http://" + net.tunnelled + ":" + std::to_string(website->port()) + "/"},
      std::chrono::seconds(20));
  EXPECT_TRUE(allowed.ok()) << allowed.output;
  EXPECT_EQ(allowed.output, kWebPage);
  EXPECT_EQ(core.take(core.BlockedEvents()).find(net.tunnelled), std::string::npos);

  core.ClearBlockedEvents();
  EXPECT_EQ(core.take(core.BlockedEvents()), "[]");
}

}  // namespace
}  // namespace korvel::core::e2e
