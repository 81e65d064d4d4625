/*
 * Checks what splitDialer does when a destination that the plan sends direct does not work: the
 * dial, or a connection already open, moves to the tunnel, early bytes are replayed where that is
 * allowed, and the choice is remembered for a while. Env::run starts a session coroutine and
 * advances the world's clock until it ends, and vias then lists the dials in order. Durations are
 * measured on that same clock, so tests can compare them with the timeout constants exactly.
 */
#include "native/draxo/split/dial/smart_direct_conn.h"
#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/split/dial/tests/split_test_world.h"
#include "native/draxo/split/smart/smart_split.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;
using testing::Server;
using testing::World;

struct Session {
  bool dialed = false;
  std::string dialError;
  time::Duration dialTook{};
  std::string read;
  runtime::Error readError;
  time::Duration readTook{};
  // Sampled once, right after the read. It stays false when no read was asked for or when the
  // connection is not a smartDirectConn.
  bool switched = false;
  std::shared_ptr<runtime::Conn> conn;
};

// Dials, writes the early bytes, and reads once.
asio::awaitable<Session> session(std::shared_ptr<splitDialer> d, std::string address, std::string early,
                                 bool readAtAll) {
  Session out;
  const auto t0 = d->runtime().now();
  auto dialing = d->DialContext({}, "tcp", address, {});
  auto got = co_await std::move(dialing);
  // Taken before the result is looked at, so that a failed dial reports its duration too.
  out.dialTook = d->runtime().now() - t0;
  if (!got) {
    out.dialError = got.error().message();
    co_return out;
  }
  out.dialed = true;
  out.conn = *got;
  if (!early.empty()) co_await out.conn->write(std::as_bytes(std::span(early)));
  if (!readAtAll) co_return out;
  std::array<std::byte, 256> buffer{};
  const auto t1 = d->runtime().now();
  auto r = co_await out.conn->read(buffer);
  out.readTook = d->runtime().now() - t1;
  out.read.assign(reinterpret_cast<const char*>(buffer.data()), r.bytes);
  out.readError = r.error;
  // The dialer may hand back another kind of connection, which has no switch to report, hence the
  // checked cast.
  if (auto* smart = dynamic_cast<smartDirectConn*>(out.conn.get())) out.switched = smart->switched();
  co_return out;
}

struct Env {
  World world;
  std::shared_ptr<splitDialer> d;
  Env() {
    world.script->names = {{"direct.example", {"93.184.216.10"}}, {"lan.example", {"192.168.50.5"}}};
    Plan plan;
    // The networks are listed beside the name so that dials by bare address are sent direct as
    // well.
    plan.Rules.push_back(Route{{"93.184.216.0/24", "192.168.50.0/24"}, {"direct.example"}, "direct"});
    d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, plan);
    d->setDirectNoIPv6(true);
  }
  Session run(const std::string& address, const std::string& early = "", bool read = false) {
    auto got = start(world.rt, session(d, address, early, read));
    // Stops as soon as the session is done. The 60 seconds are just an upper bound, which must
    // stay above the dial and read timeouts that a session can run through.
    world.clock.advanceUntil([&] { return got.ready(); }, 60s);
    EXPECT_TRUE(got.value()) << address;
    return got.value().value_or(Session{});
  }
  std::vector<std::string> vias() {
    std::vector<std::string> out;
    for (const auto& call : world.script->takeCalls()) out.push_back(call.via + " " + call.address);
    return out;
  }
};

TEST(SmartSplitDial, ATimedOutDirectDialMovesToTheTunnelAndIsRememberedForTenMinutes) {
  Env env;
  env.world.script->servers["physical 93.184.216.10:443"] = Server::hang;
  auto first = env.run("direct.example:443");
  EXPECT_TRUE(first.dialed) << first.dialError;
  // Exact equality means that the whole wait was spent on the direct attempt and that the tunnel
  // dial after it took no time on the clock.
  EXPECT_EQ(first.dialTook, kSmartSplitDirectDialTimeout);
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 93.184.216.10:443", "routed 93.184.216.10:443"}));

  // By name and by address, straight to the tunnel.
  auto again = env.run("direct.example:443");
  EXPECT_EQ(again.dialTook, 0s);
  // The failure was seen on a dial by name, yet the bare address is diverted too. Having no name
  // to carry, it goes over "tunnel" where the name goes over "routed".
  auto byAddress = env.run("93.184.216.10:443");
  EXPECT_TRUE(byAddress.dialed);
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"routed 93.184.216.10:443", "tunnel 93.184.216.10:443"}));

  // Advances by exactly the lifetime, so the entry must already be void at the moment its age
  // reaches the limit. The direct server still hangs, and the first sequence repeats.
  env.world.clock.advance(kSmartSplitFallbackTTL);
  auto later = env.run("direct.example:443");
  EXPECT_TRUE(later.dialed);
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 93.184.216.10:443", "routed 93.184.216.10:443"}));
}

// The address is inside a direct rule but private, so the refusal goes back to the caller and the
// single entry shows that no tunnel dial followed.
TEST(SmartSplitDial, ARefusedPrivateDestinationIsNotRetriedThroughTheTunnel) {
  Env env;
  env.world.script->servers["physical 192.168.50.5:443"] = Server::refuse;
  auto got = env.run("192.168.50.5:443");
  EXPECT_FALSE(got.dialed);
  EXPECT_NE(got.dialError.find("connection refused"), std::string::npos);
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 192.168.50.5:443"}));
}

// A refusal is an answer, so nothing is left to wait for: the tunnel is tried with zero time on
// the clock, unlike the hanging server above, which costs the full dial timeout.
TEST(SmartSplitDial, ARefusedPublicDestinationIsDialledThroughTheTunnelAtOnce) {
  Env env;
  env.world.script->servers["physical 93.184.216.34:8080"] = Server::refuse;
  auto got = env.run("93.184.216.34:8080");
  EXPECT_TRUE(got.dialed);
  EXPECT_EQ(got.dialTook, 0s);
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 93.184.216.34:8080", "tunnel 93.184.216.34:8080"}));
}

TEST(SmartSplitDial, WatchedConnectionsAndTheReplayRules) {
  // The length is given because the bytes include a zero, at which a plain C string would end.
  // They form a TLS record header whose last two bytes, 0x00 0x05, announce the five bytes of
  // "hello".
  const std::string hello = std::string("\x16\x03\x01\x00\x05", 5) + "hello";
  const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string post = "POST /pay HTTP/1.1\r\nContent-Length: 1\r\n\r\nx";
  struct Case {
    const char* name;
    std::string port;
    std::string early;
    Server direct;
    Server tunnel;
    bool switched;
    std::string read;            // what the caller's read returned
    std::string tunnelReceived;  // what the tunnel's server got (the replay)
  };
  // The last column proves what was sent again. A TLS hello or a GET arrives at the tunnel's
  // server whole, while a POST could take effect twice and 5000 bytes are more than is buffered,
  // so neither connection moves. With nothing written there is nothing to replay: the connection
  // moves, the tunnel's server receives nothing, and its own "x" reaches the caller.
  const Case cases[] = {
      {"a TLS hello is replayed into the tunnel", "443", hello, Server::silent, Server::answer, true, "hi", hello},
      {"a GET is replayed", "80", get, Server::silent, Server::answer, true, "hi", get},
      {"a POST is never sent twice", "80", post, Server::silent, Server::answer, false, "", ""},
      {"more than the buffer was written", "8443", std::string(5000, 'z'), Server::silent, Server::answer, false, "",
       ""},
      {"nothing written: the switch needs no replay", "443", "", Server::silent, Server::sendFirst, true, "x", ""},
      {"a direct early end moves too", "443", hello, Server::endAtOnce, Server::answer, true, "hi", hello},
      {"the direct server answered: no move", "443", hello, Server::sendFirst, Server::answer, false, "x", ""},
  };
  for (const auto& c : cases) {
    Env env;
    const std::string address = "93.184.216.34:" + c.port;
    env.world.script->servers["physical " + address] = c.direct;
    // The destination is a bare address, so the key uses "tunnel"; an entry under "routed" would
    // not be met.
    env.world.script->servers["tunnel " + address] = c.tunnel;
    auto got = env.run(address, c.early, true);
    ASSERT_TRUE(got.dialed) << c.name;
    ASSERT_NE(dynamic_cast<smartDirectConn*>(got.conn.get()), nullptr) << c.name;
    EXPECT_EQ(got.switched, c.switched) << c.name;
    EXPECT_EQ(got.read, c.read) << c.name;
    EXPECT_EQ(env.world.script->received->of("tunnel " + address), c.tunnelReceived) << c.name;
    if (c.direct == Server::silent) {
      // The wait is the same whether or not the connection moved, so a moved read gets its answer
      // without any further delay.
      EXPECT_EQ(got.readTook, kSmartSplitFirstReadTimeout) << c.name;
      // Whether or not the bytes could go again, the destination now goes through the tunnel.
      EXPECT_TRUE(env.d->shouldFallbackToTunnel("", "93.184.216.34")) << c.name;
    }
    // When the bytes cannot go again, the caller sees the timeout itself and has to decide about a
    // retry.
    if (!c.switched && c.direct == Server::silent) {
      EXPECT_TRUE(got.readError.isTimeout()) << c.name;
    }
    (void)got.conn->close();
  }
}

// The first byte from the direct server settles the matter. The second read then outlasts nothing
// but the caller's own 10-second deadline, and the one recorded dial shows that the tunnel was
// left alone.
TEST(SmartSplitDial, AConfirmedConnectionNeverMoves) {
  Env env;
  env.world.script->servers["physical 93.184.216.34:443"] = Server::sendFirst;
  auto got = env.run("93.184.216.34:443", "hello", true);
  ASSERT_EQ(got.read, "x");
  // Later silence is the caller's: its own deadline ends the read, and the tunnel is not asked.
  auto conn = got.conn;
  conn->setReadDeadline(env.world.clock.now() + 10s);
  // The connection is passed as a parameter, not captured: the lambda object is gone once this
  // statement ends, while the coroutine is still waiting in its read.
  auto second = start(env.world.rt, [](std::shared_ptr<runtime::Conn> c) -> asio::awaitable<runtime::Error> {
    std::array<std::byte, 16> buffer{};
    auto r = co_await c->read(buffer);
    co_return r.error;
  }(conn));
  env.world.clock.advance(11s);
  ASSERT_TRUE(second.value());
  EXPECT_TRUE(second.value()->isTimeout());
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 93.184.216.34:443"}));
  (void)conn->close();
}

// For UDP just the choice of path is checked. The coroutine returns a bool, so the connection
// itself is let go when the coroutine ends.
TEST(SmartSplitDial, AUdpFlowToAnEligibleDestinationGoesDirect) {
  Env env;
  auto got = start(env.world.rt, [](std::shared_ptr<splitDialer> d) -> asio::awaitable<bool> {
    auto dialing = d->DialContext({}, "udp", "93.184.216.34:3478", {});
    auto r = co_await std::move(dialing);
    co_return static_cast<bool>(r);
  }(env.d));
  env.world.clock.runUntilIdle();
  ASSERT_TRUE(got.value() && *got.value());
  EXPECT_EQ(env.vias(), (std::vector<std::string>{"physical 93.184.216.34:3478"}));
}

}  // namespace
}  // namespace korvel::core::split
