// DNS through the tunnel on a machine with a network of its own: the tunnel's resolver
// address, which the profile names as the only one, answers public names through the
// tunnel (the node's resolver) and, over UDP, the network's own names from the network's
// resolver that the machine's configuration names; a name under the machine's search
// suffix is asked of the tunnel first and of the network when the tunnel does not know it;
// a name the user's overrides name is answered by the override's resolver alone, over UDP
// and TCP. Queries over TCP otherwise go through the tunnel as they are.

#include "native/draxo/e2e/physical_network_fixture.h"

namespace korvel::core::e2e {
namespace {

using LocalDnsThroughTun = PhysicalNetworkTest;

// Which resolvers a query must reach, and which it must not.
enum class Asked { tunnelOnly, localOnly, tunnelThenLocal };

struct NameCase {
  std::string name;
  bool tcp;
  std::string answer;
  Asked asked;
};

TEST_F(LocalDnsThroughTun, LocalNamesGoToTheNetworksResolverAndPublicNamesThroughTheTunnel) {
  const std::string reply = startWith("");
  ASSERT_TRUE(started) << reply;
  const std::vector<NameCase> cases = {
      {"www.public.example", false, net.tunnelled, Asked::tunnelOnly},
      {"www.public.example", true, net.tunnelled, Asked::tunnelOnly},
      {"printer.local", false, "10.210.0.77", Asked::localOnly},
      {"nas." + net.searchSuffix, false, "10.210.0.78", Asked::tunnelThenLocal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.tcp ? " over TCP" : " over UDP"));
    const std::size_t tunnelBefore = nodeResolver->asked().size();
    const std::size_t localBefore = localResolver->asked().size();
    const DnsReply answer = askThroughTunnel(c.name, c.tcp);
    EXPECT_EQ(answer.rcode, 0) << (answer.rcode < 0 ? "no reply from the tunnel's resolver address" : "");
    EXPECT_EQ(answer.addresses, std::vector<std::string>{c.answer});
    const bool tunnelAsked = nodeResolver->asked().size() > tunnelBefore;
    const bool localAsked = localResolver->asked().size() > localBefore;
    EXPECT_EQ(tunnelAsked, c.asked != Asked::localOnly);
    EXPECT_EQ(localAsked, c.asked != Asked::tunnelOnly);
  }
  EXPECT_TRUE(overrideResolver->asked().empty());
  EXPECT_EQ(core.State(), 2);
}

TEST_F(LocalDnsThroughTun, AnOverriddenDomainIsAnsweredByItsOwnResolverAlone) {
  const std::string features = R"({"local_dns":[{"domain":"office.example","resolvers":[")" + net.overrideResolver +
                               R"("]}]})";
  const std::string reply = startWith(features);
  ASSERT_TRUE(started) << reply;
  const DnsReply answer = askThroughTunnel("git.office.example", false);
  EXPECT_EQ(answer.rcode, 0);
  EXPECT_EQ(answer.addresses, std::vector<std::string>{"10.210.0.79"});
  EXPECT_TRUE(overrideResolver->wasAsked("git.office.example"));
  EXPECT_FALSE(nodeResolver->wasAsked("git.office.example"));
  EXPECT_FALSE(localResolver->wasAsked("git.office.example"));
  // Other names keep their ways.
  EXPECT_EQ(askThroughTunnel("www.public.example", false).addresses, std::vector<std::string>{net.tunnelled});
  EXPECT_FALSE(overrideResolver->wasAsked("www.public.example"));

  // Over TCP the split dialer's relay takes the query to the same resolver.
  const DnsReply overTcp = askThroughTunnel("git.office.example", true);
  EXPECT_EQ(overTcp.rcode, 0);
  EXPECT_EQ(overTcp.addresses, std::vector<std::string>{"10.210.0.79"});
  EXPECT_FALSE(nodeResolver->wasAsked("git.office.example"));
  EXPECT_FALSE(localResolver->wasAsked("git.office.example"));
}

TEST_F(LocalDnsThroughTun, InvalidOverridesFailTheStart) {
  // A public resolver may not answer an override: the start fails and leaves no tunnel.
  const std::string reply = startWith(R"({"local_dns":[{"domain":"office.example","resolvers":["192.0.2.53"]}]})");
  EXPECT_FALSE(started) << reply;
  EXPECT_NE(reply.find("local DNS requires private IPv4 resolvers"), std::string::npos) << reply;
  EXPECT_EQ(core.State(), 0);
}

}  // namespace
}  // namespace korvel::core::e2e
