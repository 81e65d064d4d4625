/*
 * Runs splitDialer against a scripted World and checks which path a dial or ping takes under a
 * small plan of direct, block and exit rules. A test fills the script's names and servers, starts
 * a coroutine that dials, runs the world's clock until idle, and then compares the outcome with
 * the dials the script recorded. takeCalls hands the record over, so it comes after the dialling
 * and a second call shows just what was dialled since. Errors are flattened to a text and a number
 * so that tables can compare them.
 */
#include "native/draxo/core/wire/code.h"
#include "native/draxo/split/block/blocked_log.h"
#include "native/draxo/split/dial/smart_direct_conn.h"
#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/dnswire/tests/dns_test_messages.h"
#include "native/draxo/split/dial/tests/split_test_world.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;
using testing::Call;
using testing::World;

struct DialOutcome {
  std::shared_ptr<runtime::Conn> conn;
  std::string error;
  int code = -1;  // the protocol code the error carries, -1 for none
};

// The parameters are taken by value and so live in the coroutine's frame, which lets the dial
// suspend without leaning on temporaries of the caller.
asio::awaitable<DialOutcome> dialOnce(std::shared_ptr<splitDialer> d, std::string network, std::string address,
                                      AppDestination app) {
  auto dialing = d->DialContext({}, std::move(network), std::move(address), std::move(app));
  auto got = co_await std::move(dialing);
  DialOutcome out;
  if (got) {
    out.conn = *got;
  } else {
    out.error = got.error().message();
    // An error need not carry a code. In that case code stays -1, the same value as on success, so
    // callers tell the two apart by conn; the text is kept either way.
    if (auto code = draxo::codeOf(got.error())) out.code = code->value();
  }
  co_return out;
}

asio::awaitable<DialOutcome> pingOnce(std::shared_ptr<splitDialer> d, std::string address) {
  auto dialing = d->DialICMP({}, std::move(address));
  auto got = co_await std::move(dialing);
  DialOutcome out;
  if (got) {
    out.conn = *got;
  } else {
    out.error = got.error().message();
    if (auto code = draxo::codeOf(got.error())) out.code = code->value();
  }
  co_return out;
}

// The rules overlap the scripted names on purpose: direct.example and free.example are direct both
// by name and by their 93.184.216.x addresses, and korvelvpn.com sits in the block rule although a
// table row expects it to be reached. tunnel.example is in no rule, so it shows the default path.
Plan routePlan() {
  Plan plan;
  plan.Rules.push_back(Route{{"93.184.216.0/24", "192.168.50.0/24"}, {"direct.example", "free.example"}, "direct"});
  plan.Rules.push_back(Route{{"192.0.2.0/24"}, {"*.ads.example", "korvelvpn.com"}, "block"});
  plan.Rules.push_back(Route{{}, {"exit.example"}, "exit-2"});
  return plan;
}

struct Env {
  // Declared before d, so it is destroyed after this reference to the dialer, which was built from
  // the world's runtime, pool and physical side.
  World world;
  std::shared_ptr<splitDialer> d;
  explicit Env(bool hints = true, std::vector<std::string> mandatory = {}) : world(hints) {
    world.script->names = {{"direct.example", {"93.184.216.10"}},
                           {"tunnel.example", {"198.51.100.7", "2001:db8::7"}},
                           {"free.example", {"93.184.216.11"}},
                           {"korvelvpn.com", {"203.0.113.10"}},
                           {"exit.example", {"198.51.100.8"}}};
    d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, routePlan());
    d->setDirectNoIPv6(true);
    d->setMandatoryDirectDomains(std::move(mandatory));
  }
  // Dials from start to finish in one call: the coroutine is started, then the clock runs until
  // nothing is left to do. If the dial is still pending, the expectation fails and a default
  // outcome comes back, with no connection and code -1, so the test goes on instead of reading an
  // empty optional.
  DialOutcome dial(const std::string& network, const std::string& address, AppDestination app = {}) {
    auto got = start(world.rt, dialOnce(d, network, address, std::move(app)));
    world.clock.runUntilIdle();
    EXPECT_TRUE(got.value()) << address;
    return got.value().value_or(DialOutcome{});
  }
};

TEST(RouteChoice, PlanDecisionsTable) {
  struct Case {
    const char* name;
    std::string network;
    std::string address;
    std::string hint;
    std::vector<std::string> mandatory;
    std::vector<Call> calls;  // the dials made, DNS exchanges aside
    int code;                 // -1: success, -2: an error without a code
  };
  const Case cases[] = {
      {"a direct network, unwatched port", "tcp", "93.184.216.34:8080", "", {},
       {{"physical", "tcp", "93.184.216.34:8080", "", ""}}, -1},
      {"a direct name is resolved through the tunnel's DNS", "tcp", "direct.example:8080", "", {},
       {{"physical", "tcp", "93.184.216.10:8080", "", ""}}, -1},
      {"an unruled name goes through the tunnel with its name; IPv6 never asked", "tcp", "tunnel.example:443", "", {},
       {{"routed", "tcp", "198.51.100.7:443", "tunnel.example", ""}}, -1},
      {"an unruled address goes through the tunnel", "udp", "198.51.100.9:3478", "", {},
       {{"tunnel", "udp", "198.51.100.9:3478", "", ""}}, -1},
      {"a direct UDP flow", "udp", "93.184.216.34:3478", "", {}, {{"physical", "udp", "93.184.216.34:3478", "", ""}},
       -1},
      {"a blocked name is refused before any dial", "tcp", "x.ads.example:443", "", {}, {}, 9},
      {"a blocked network", "tcp", "192.0.2.5:443", "", {}, {}, 9},
      {"the service's own domain is never blocked: through the tunnel", "tcp", "korvelvpn.com:443", "", {},
       {{"routed", "tcp", "203.0.113.10:443", "korvelvpn.com", ""}}, -1},
      {"an unnamed synthetic address", "tcp", "198.18.5.5:80", "", {}, {}, 4},
      {"an unknown name", "tcp", "nowhere.example:80", "", {}, {}, -2},
      {"hint direct overrides the plan", "tcp", "tunnel.example:8080", "direct", {},
       {{"physical", "tcp", "198.51.100.7:8080", "", ""}}, -1},
      {"hint direct to an IPv6 literal", "tcp", "[2001:db8::1]:443", "direct", {}, {}, 10},
      {"an exit hint", "tcp", "direct.example:443", "12", {},
       {{"hinted", "tcp", "93.184.216.10:443", "direct.example", "12"}}, -1},
      {"hint direct ignored on a free profile", "tcp", "tunnel.example:8080", "direct", {"free.example"},
       {{"routed", "tcp", "198.51.100.7:8080", "tunnel.example", ""}}, -1},
      {"an exit hint ignored for a mandatory-direct domain: the plan sends it direct", "tcp",
       "www.free.example:8080", "12", {"free.example"}, {{"physical", "tcp", "93.184.216.12:8080", "", ""}}, -1},
      {"an exit hint kept for other names on a free profile", "tcp", "tunnel.example:443", "12", {"free.example"},
       {{"hinted", "tcp", "198.51.100.7:443", "tunnel.example", "12"}}, -1},
  };
  for (const auto& c : cases) {
    // A new Env for each row keeps recorded calls, synthetic addresses and remembered fallbacks
    // from one row out of the next.
    Env env(true, c.mandatory);
    // The plan and the mandatory list name free.example, not this subdomain, so the row that dials
    // it also checks that a parent domain covers it. Without this entry the name would fail to
    // resolve, as nowhere.example does.
    env.world.script->names["www.free.example"] = {"93.184.216.12"};
    auto got = env.dial(c.network, c.address, AppDestination{c.hint, nullptr});
    auto calls = env.world.script->takeCalls();
    // -1 asks for a connection and a value from 0 up asks for exactly that code. -2 passes both
    // branches and is checked below, where the lack of a connection is enough.
    if (c.code == -1) {
      EXPECT_TRUE(got.conn) << c.name << ": " << got.error;
    } else if (c.code >= 0) {
      EXPECT_EQ(got.code, c.code) << c.name << ": " << got.error;
    }
    if (c.code == -2) {
      EXPECT_FALSE(got.conn) << c.name;
    }
    // This must be an assertion that stops the test: the loop indexes the expected list with the
    // length of the recorded one. For refused rows the expected list is empty, which proves that
    // the refusal came before any dial.
    ASSERT_EQ(calls.size(), c.calls.size()) << c.name;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].via, c.calls[i].via) << c.name;
      EXPECT_EQ(calls[i].network, c.calls[i].network) << c.name;
      EXPECT_EQ(calls[i].address, c.calls[i].address) << c.name;
      EXPECT_EQ(calls[i].domain, c.calls[i].domain) << c.name;
      EXPECT_EQ(calls[i].hint, c.calls[i].hint) << c.name;
    }
  }
}

// Both dials go to the same name and share one counters object, so the hint is the one thing that
// differs. The object is held by shared_ptr, which lets the test read the totals after the dials
// have ended.
TEST(RouteChoice, RoutesCountersFollowTheHint) {
  Env env;
  auto counters = std::make_shared<AppRouteCounters>();
  EXPECT_TRUE(env.dial("tcp", "tunnel.example:8080", {"direct", counters}).conn);
  EXPECT_TRUE(env.dial("tcp", "tunnel.example:8080", {"12", counters}).conn);
  EXPECT_EQ(counters->direct.load(), 1u);
  EXPECT_EQ(counters->hinted.load(), 1u);
  EXPECT_EQ(counters->fallback.load(), 0u);
}

// The world offers no exit hints here, so hint 12 cannot be used and the plan decides. The single
// recorded call shows that no hinted dial was tried first, and the fallback counter is how the
// caller learns that its hint was dropped.
TEST(RouteChoice, AnEntryWithoutExitHintsFallsBackToThePlanOnce) {
  Env env(/*hints=*/false);
  auto counters = std::make_shared<AppRouteCounters>();
  auto got = env.dial("tcp", "direct.example:8080", {"12", counters});
  EXPECT_TRUE(got.conn) << got.error;
  auto calls = env.world.script->takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].via, "physical");  // the plan sends direct.example direct
  EXPECT_EQ(counters->fallback.load(), 1u);
}

TEST(RouteChoice, AFailedHintedDialIsNotRetriedWithoutTheHint) {
  Env env;
  // Servers are keyed by path and resolved address, so this refuses the hinted path alone. The
  // same address over "routed" is not scripted to refuse, which means that a retry without the
  // hint would show up as a second call.
  env.world.script->servers["hinted 198.51.100.7:443"] = testing::Server::refuse;
  auto got = env.dial("tcp", "tunnel.example:443", {"12", nullptr});
  EXPECT_FALSE(got.conn);
  EXPECT_NE(got.error.find("connection refused"), std::string::npos) << got.error;
  auto calls = env.world.script->takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].via, "hinted");
}

TEST(RouteChoice, ASyntheticAddressIsDialledByItsName) {
  Env env;
  auto synthetic = env.d->fake("tunnel.example", false);
  ASSERT_TRUE(synthetic);
  auto got = env.dial("tcp", synthetic->toString() + ":443");
  EXPECT_TRUE(got.conn) << got.error;
  auto calls = env.world.script->takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].via, "routed");
  EXPECT_EQ(calls[0].address, "198.51.100.7:443");
  EXPECT_EQ(calls[0].domain, "tunnel.example");
}

TEST(RouteChoice, LocalAddressesGoDirectOnlyWhileTheLocalNetworkIsUp) {
  for (bool up : {true, false}) {
    Env env;
    auto router = std::make_shared<testing::FakeRouter>();
    router->up = up;
    env.d->setLocalNet(router, false);
    EXPECT_TRUE(env.dial("tcp", "192.168.1.10:445").conn);
    auto calls = env.world.script->takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].via, up ? "physical" : "tunnel");
  }
}

TEST(RouteChoice, DnsToTheTunnelResolverIsTheSplitDns) {
  Env env;
  auto udp = env.dial("udp", "10.203.0.1:53");
  ASSERT_TRUE(udp.conn);
  EXPECT_EQ(udp.conn->remoteAddress().toString(), "10.203.0.1:53");
  auto other = env.dial("udp", "10.203.0.1:5353");
  ASSERT_TRUE(other.conn);
  auto calls = env.world.script->takeCalls();
  ASSERT_EQ(calls.size(), 1u);  // an ordinary flow
  EXPECT_EQ(calls[0].address, "10.203.0.1:5353");
}

// One framed DNS over TCP exchange on a connection: the query out, the whole reply back.
asio::awaitable<runtime::Result<std::vector<std::byte>>> tcpExchange(std::shared_ptr<runtime::Conn> conn,
                                                                    std::vector<std::byte> query) {
  // DNS over TCP puts a two-byte length, high byte first, before the message. A query of 300 bytes
  // gets 0x01 0x2C. The prefix can express at most 65535 bytes.
  std::vector<std::byte> frame = {std::byte(query.size() >> 8), std::byte(query.size() & 0xFF)};
  frame.insert(frame.end(), query.begin(), query.end());
  auto wrote = co_await conn->write(frame);
  if (wrote.error) co_return wrote.error;
  // The buffer starts at the size of the prefix, so the first reads cannot run into the message.
  // When both bytes are in, it grows to the announced length: 0x00 0x2F gives 2 + 47 = 49 bytes,
  // and the loop goes on until they are filled, however the stream splits them. The size check in
  // the condition stops later passes from resizing again.
  std::vector<std::byte> reply(2);
  std::size_t filled = 0;
  while (filled < reply.size()) {
    auto read = co_await conn->read(std::span<std::byte>(reply).subspan(filled));
    if (read.error) co_return read.error;
    filled += read.bytes;
    if (filled == 2 && reply.size() == 2) {
      reply.resize(2 + ((std::to_integer<std::size_t>(reply[0]) << 8) | std::to_integer<std::size_t>(reply[1])));
    }
  }
  // Drops the prefix, because the dnswire helpers expect the bare message.
  reply.erase(reply.begin(), reply.begin() + 2);
  co_return reply;
}

TEST(RouteChoice, DnsOverTcpToTheTunnelResolverMeetsTheRelay) {
  Env env;
  auto relay = env.dial("tcp", "10.203.0.1:53");
  ASSERT_TRUE(relay.conn);
  // A ruled name is answered in the process with its synthetic address: nothing is dialled.
  auto reply = start(env.world.rt, tcpExchange(relay.conn, dnswire::testing::query({"direct", "example"})));
  env.world.clock.runUntilIdle();
  auto got = reply.value();
  // Two layers are checked: the optional is empty while the exchange is unfinished, and the result
  // inside it may be an error.
  ASSERT_TRUE(got && *got) << (got ? got->error().message() : "no reply");
  const std::vector<std::byte> answer = **got;
  // Twelve header bytes and four address bytes are the least that the fixed-size last<4> below can
  // rely on.
  ASSERT_GE(answer.size(), 16u);
  EXPECT_EQ(dnswire::dnsRcode(answer), 0);
  // The answer's address is the last field of the message, so its four bytes are the tail. Mapping
  // it back through the dialer proves that it was issued for this name and is not merely some
  // address.
  auto synthetic = netstack::IpAddress::fromV4Bytes(std::span<const std::byte>(answer).last<4>());
  EXPECT_EQ(env.d->syntheticName(synthetic), "direct.example");
  EXPECT_TRUE(env.world.script->takeCalls().empty());
  (void)relay.conn->close();
  // Runs the work that the close makes ready while Env still exists.
  env.world.clock.runUntilIdle();
}

// Port 80 gets a connection that carries the block page, and port 443 gets code 9. Both are folded
// into one event: Count is 2, Page is set although just one of them had a page, and Rule holds the
// matched domain without its "*." part. The history has to be attached before the first dial for
// both to be counted.
TEST(RouteChoice, ABlockedPlainWebRequestGetsTheBlockPageAndIsLogged) {
  Env env;
  auto history = std::make_shared<blockedLog>(env.world.clock);
  env.d->setBlockedHistory(history);
  env.d->setCompany(true);
  auto page = env.dial("tcp", "x.ads.example:80");
  ASSERT_TRUE(page.conn);
  auto tls = env.dial("tcp", "x.ads.example:443");
  EXPECT_EQ(tls.code, 9);
  EXPECT_EQ(tls.error, "blocked by split rule: x.ads.example");
  auto events = history->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Rule, "ads.example");
  EXPECT_EQ(events[0].Count, 2);
  EXPECT_TRUE(events[0].Page);
  EXPECT_EQ(events[0].Source, "company");
  (void)page.conn->close();
}

TEST(RouteChoice, DirectBeforeABlockWildcardBlocksNothingUnderIt) {
  World world;
  world.script->names = {{"www.example.com", {"93.184.216.20"}}};
  Plan plan;
  plan.Rules.push_back(Route{{}, {"example.com"}, "direct"});
  plan.Rules.push_back(Route{{}, {"*.example.com"}, "block"});
  auto d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, plan);
  EXPECT_FALSE(d->blocks("www.example.com", std::nullopt));
  EXPECT_FALSE(d->blocks("example.com", std::nullopt));
}

TEST(Pings, RulesOfTheEchoFlows) {
  Env env;
  // Issued before the table is built, because one row holds the text of this address.
  auto synthetic = *env.d->fake("tunnel.example", false);
  struct Case {
    std::string address;
    int code;
    std::string via;
    std::string target;
  };
  const Case cases[] = {
      {"93.184.216.34", 10, "", ""},                         // the plan sends it direct
      {"198.51.100.9", -1, "icmp", "198.51.100.9"},
      {"::ffff:198.51.100.9", -1, "icmp", "198.51.100.9"},
      {"198.18.77.77", 4, "", ""},
      {"192.0.2.1", 9, "", ""},
      {synthetic.toString(), -1, "routed-icmp", "198.51.100.7"},
  };
  for (const auto& c : cases) {
    auto got = start(env.world.rt, pingOnce(env.d, c.address));
    env.world.clock.runUntilIdle();
    ASSERT_TRUE(got.value()) << c.address;
    // Taken before the branch, since the rows share one Env and a leftover call would be counted
    // against the next row.
    auto calls = env.world.script->takeCalls();
    if (c.code >= 0) {
      EXPECT_EQ(got.value()->code, c.code) << c.address << " " << got.value()->error;
      EXPECT_TRUE(calls.empty()) << c.address;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.address;
    EXPECT_EQ(calls[0].via, c.via) << c.address;
    EXPECT_EQ(calls[0].address, c.target) << c.address;
  }
}

// The pool is swapped for BarePool, which shares the world's script. The kind of ping that
// succeeds over routed-icmp above now ends with code 3, and the empty plan rules out a rule as the
// cause.
TEST(Pings, ANamedPingNeedsTheRoutedCapability) {
  World world;
  world.script->names = {{"tunnel.example", {"198.51.100.7"}}};
  auto bare = std::make_shared<testing::BarePool>(world.script);
  auto d = *splitDialer::newSplitDialer(world.rt, bare, world.physical, Plan{});
  auto synthetic = *d->fake("tunnel.example", false);
  auto got = start(world.rt, pingOnce(d, synthetic.toString()));
  world.clock.runUntilIdle();
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->code, 3);
}

}  // namespace
}  // namespace korvel::core::split
