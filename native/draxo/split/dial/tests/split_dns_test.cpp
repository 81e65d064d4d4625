/*
 * Checks how DNS queries are split between answers made in the process and queries forwarded
 * through the tunnel. The first tests call localDNSAnswer directly, whose result is an error, an
 * empty optional for a query to be forwarded, or a finished reply. The later ones write queries to
 * a splitDNS connection and read replies back, covering failed and silent forwards, short buffers,
 * closing, a full queue and a full table of synthetic names. The world's clock moves when a test
 * advances it, so deadlines are exact.
 */
#include "native/draxo/dnswire/dns_answer.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/dnswire/tests/dns_test_messages.h"
#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/split/dial/tests/split_test_world.h"
#include "native/draxo/split/dial/split_dns_conn.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using namespace std::chrono_literals;
using dnswire::testing::query;
using dnswire::testing::Wire;
using runtime::testing::start;
using testing::World;

// blocked.lan lies under the lan domain that some rows hand to the router's own servers, which
// lets the table check that a block rule comes before such an override.
Plan dnsPlan() {
  Plan plan;
  plan.Rules.push_back(Route{{}, {"*.split.example"}, "exit-3"});
  plan.Rules.push_back(Route{{}, {"blocked.lan"}, "block"});
  return plan;
}

std::shared_ptr<splitDialer> makeDialer(World& world, bool directNoIPv6 = true) {
  auto d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, dnsPlan());
  d->setDirectNoIPv6(directNoIPv6);
  return d;
}

// synthetic is a reply holding an address, empty is a successful reply without answers, and none
// means that the query is left to be forwarded.
enum class Local { synthetic, empty, none };

TEST(LocalDnsAnswer, WhichQueriesAreAnsweredHere) {
  struct Case {
    const char* name;
    Wire q;
    bool directNoIPv6;
    bool overrides;  // the router has servers for *.lan
    Local want;
    // Sets the address length expected in a synthetic reply, so it has to agree with the type
    // inside q: 1 means 4 bytes and 28 means 16. Rows that expect no address leave it alone.
    int type = 1;
  };
  // In query, the third argument after the labels is the type and the fourth the class. With IPv6
  // off, an AAAA question gets an empty reply even for an unruled name, whereas an HTTPS question
  // gets one just for a ruled name and is otherwise forwarded. The wildcard rule also covers
  // split.example itself.
  const Case cases[] = {
      {"A of a ruled name", query({"www", "split", "example"}), true, false, Local::synthetic},
      {"A of the rule's own domain", query({"split", "example"}), true, false, Local::synthetic},
      {"A of an unruled name", query({"other", "example"}), true, false, Local::none},
      {"AAAA of a ruled name", query({"split", "example"}, 1, 1, 28), true, false, Local::empty},
      {"AAAA of an unruled name", query({"other", "example"}, 1, 1, 28), true, false, Local::empty},
      {"AAAA of a ruled name, IPv6 allowed", query({"split", "example"}, 1, 1, 28), false, false, Local::synthetic, 28},
      {"HTTPS of a ruled name", query({"split", "example"}, 1, 1, 65), true, false, Local::empty},
      {"HTTPS of an unruled name", query({"other", "example"}, 1, 1, 65), true, false, Local::none},
      {"TXT of a ruled name", query({"split", "example"}, 1, 1, 16), true, false, Local::none},
      {"A of a ruled name, class CH", query({"split", "example"}, 1, 1, 1, 3), true, false, Local::none},
      {"an override name is left to its servers", query({"nas", "lan"}), true, true, Local::none},
      {"a blocked override name gets an address", query({"blocked", "lan"}), true, true, Local::synthetic},
      {"a blocked override name's AAAA too", query({"blocked", "lan"}, 1, 1, 28), true, true, Local::synthetic, 28},
  };
  for (const auto& c : cases) {
    World world;
    auto d = makeDialer(world, c.directNoIPv6);
    if (c.overrides) {
      auto router = std::make_shared<testing::FakeRouter>();
      router->overrides["lan"] = {"192.168.1.1:53"};
      d->setLocalNet(router, false);
    }
    auto got = d->localDNSAnswer(c.q);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    // The outer result has already been checked, so an empty optional here means "not answered
    // locally" and not a failure.
    if (c.want == Local::none) {
      EXPECT_FALSE(got->has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(got->has_value()) << c.name;
    const Wire& reply = **got;
    EXPECT_EQ(reply[0], c.q[0]) << c.name;
    // 0x81 marks a response and echoes the recursion-desired bit of the query. The next byte,
    // 0x80, says that recursion is available, with a response code of 0.
    EXPECT_EQ(reply[2], std::byte{0x81}) << c.name;
    EXPECT_EQ(reply[3], std::byte{0x80}) << c.name;
    if (c.want == Local::empty) {
      // Equal sizes mean that the reply is just the header and the question. Byte 7 is the low
      // byte of the answer count.
      EXPECT_EQ(reply.size(), c.q.size()) << c.name;
      EXPECT_EQ(reply[7], std::byte{0}) << c.name;
      continue;
    }
    ASSERT_EQ(reply[7], std::byte{1}) << c.name;
    // Twelve bytes of the answer come before its address: compressed name 2, type 2, class 2, time
    // to live 4, length 2. For split.example the query takes 12 + 15 + 4 = 31 bytes, so the
    // address starts at 43 and the reply is 47 bytes long for A or 59 for AAAA. Offset 9 below is
    // the last byte of the time to live.
    const std::size_t rdata = c.q.size() + 12;
    const std::size_t length = c.type == 28 ? 16 : 4;
    ASSERT_EQ(reply.size(), rdata + length) << c.name;
    EXPECT_EQ(reply[c.q.size() + 9], std::byte{0}) << c.name;  // time to live 0
    auto address = netstack::IpAddress::fromBytes(std::span(reply).subspan(rdata, length));
    ASSERT_TRUE(address) << c.name;
    EXPECT_TRUE(isSyntheticAddress(*address)) << c.name;
    auto again = d->localDNSAnswer(c.q);
    EXPECT_EQ(**again, reply) << c.name;  // the same address again
  }
}

TEST(LocalDnsAnswer, MalformedQueriesFailTheWrite) {
  World world;
  auto d = makeDialer(world);
  // The header takes 12 bytes and the name after it is a pointer to offset 12 (0x0C), which is the
  // pointer itself. A parser that followed it would not get to an end.
  Wire pointer = dnswire::testing::header(0x01);
  dnswire::testing::put(pointer, {0xC0, 0x0C, 0, 1, 0, 1});
  struct Case {
    Wire q;
    std::string error;
  };
  // Besides the pointer, the rows hold a message that announces two questions and one with the
  // response bit set (0x81), which is not a query at all.
  const Case cases[] = {{pointer, "invalid DNS name"},
                        {query({"a", "split", "example"}, 0x01, 2), "invalid DNS query"},
                        {query({"a", "split", "example"}, 0x81), "invalid DNS query"}};
  for (const auto& c : cases) {
    auto got = d->localDNSAnswer(c.q);
    ASSERT_FALSE(got) << c.error;
    EXPECT_EQ(got.error().message(), c.error);
  }
}

// Either reply or readError is filled, depending on how the read ended. writeError is separate
// because the read is made even after a failed write.
struct DnsExchange {
  runtime::Error writeError;
  std::optional<Wire> reply;
  runtime::Error readError;
};

// One query written and one reply read.
asio::awaitable<DnsExchange> ask(std::shared_ptr<splitDNS> conn, Wire q, std::size_t room) {
  DnsExchange out;
  auto wrote = co_await conn->write(q);
  out.writeError = wrote.error;
  // The buffer's size is part of the test: it is all the room that the connection gets for a
  // reply, and it is cut to the bytes actually read afterwards.
  Wire buffer(room);
  auto reading = conn->read(buffer);
  auto got = co_await std::move(reading);
  if (got.ok()) {
    buffer.resize(got.bytes);
    out.reply = std::move(buffer);
  } else {
    out.readError = got.error;
  }
  co_return out;
}

class SplitDnsConnTest : public ::testing::Test {
 protected:
  // The order of these members matters: the dialer is built from the world and the connection from
  // the dialer.
  World world;
  std::shared_ptr<splitDialer> d = makeDialer(world);
  std::shared_ptr<splitDNS> conn = newSplitDNS(d, "udp");

  // Closes the connection while the dialer and the world still exist, as members are destroyed
  // after this body has run.
  ~SplitDnsConnTest() override { (void)conn->close(); }

  DnsExchange run(Wire q, time::Duration readDeadline = 30s, std::size_t room = 512) {
    // Set before the read starts, because a waiting read does not take up a later deadline. The
    // clock is then allowed one second more, enough for that deadline to pass.
    conn->setReadDeadline(world.clock.now() + readDeadline);
    auto got = start(world.rt, ask(conn, std::move(q), room));
    world.clock.advanceUntil([&] { return got.ready(); }, readDeadline + 1s);
    EXPECT_TRUE(got.value());
    return got.value().value_or(DnsExchange{});
  }
};

TEST_F(SplitDnsConnTest, LocalAnswersComeBackWithoutAnyExchange) {
  auto got = run(query({"a", "split", "example"}));
  ASSERT_TRUE(got.reply);
  // No DNS dial at all: the answer was made from the rule.
  EXPECT_EQ(world.script->dnsDials, 0);
  EXPECT_EQ(conn->localAddress().toString(), "10.203.0.2:0");
  EXPECT_EQ(conn->remoteAddress().toString(), "10.203.0.1:53");
}

TEST_F(SplitDnsConnTest, OtherNamesAreForwardedThroughTheTunnel) {
  world.script->names = {{"other.example", {"198.51.100.1"}}};
  auto got = run(query({"other", "example"}));
  ASSERT_TRUE(got.reply) << got.readError.message();
  EXPECT_EQ(world.script->dnsDials, 1);
  EXPECT_EQ((*got.reply)[7], std::byte{1});
  // An HTTPS question for an unruled name is forwarded as well.
  auto https = run(query({"other", "example"}, 1, 1, 65));
  EXPECT_TRUE(https.reply);
  // The counter runs on across both queries, so 2 means one dial for each forwarded question.
  EXPECT_EQ(world.script->dnsDials, 2);
}

// A forward that fails at once is turned into a SERVFAIL reply, so the resolver learns of it
// without waiting. The read itself succeeds.
TEST_F(SplitDnsConnTest, AForwardThatFailsAtOnceIsAnsweredWithServfail) {
  world.script->dnsDown = true;
  const Wire q = query({"other", "example"});
  auto got = run(q);
  ASSERT_TRUE(got.reply) << got.readError.message();
  EXPECT_EQ(*got.reply, *dnswire::localDNSServfail(q));
  EXPECT_EQ(dnswire::dnsRcode(*got.reply), dnswire::kDnsRcodeServfail);
}

TEST_F(SplitDnsConnTest, ASilentForwardGivesNoReplySoTheResolverRetries) {
  world.script->dnsSilent = true;
  const auto t0 = world.clock.now();
  auto got = run(query({"other", "example"}), 10s);
  EXPECT_FALSE(got.reply);
  EXPECT_TRUE(got.readError.isTimeout());
  // The read lasts its full 10 seconds, although the forward ends earlier: the giving up is not
  // reported to the reader in any way.
  EXPECT_EQ(world.clock.now() - t0, 10s);
  // The forward gave up at its own 5 s deadline: its slot is free again.
  world.script->dnsSilent = false;
  world.script->names = {{"other.example", {"198.51.100.1"}}};
  auto next = run(query({"other", "example"}));
  EXPECT_TRUE(next.reply);
}

// The full reply would be 33 bytes of query plus 16 of answer, 49 in all. With room for 20, the
// read still succeeds and the rest is dropped.
TEST_F(SplitDnsConnTest, AReplyLongerThanTheBufferIsCut) {
  auto got = run(query({"a", "split", "example"}), 30s, 20);
  ASSERT_TRUE(got.reply);
  EXPECT_EQ(got.reply->size(), 20u);
}

TEST_F(SplitDnsConnTest, AReadWithoutRepliesEndsAtItsDeadlineAndAtClose) {
  world.script->servers.clear();
  auto waiting = start(world.rt, [](std::shared_ptr<splitDNS> c) -> asio::awaitable<runtime::Error> {
    Wire buffer(64);
    auto got = co_await c->read(buffer);
    co_return got.error;
  }(conn));
  conn->setReadDeadline(world.clock.now() + 3s);
  world.clock.advance(1s);
  EXPECT_FALSE(waiting.ready());  // a deadline set while a read waits is for the next read
  (void)conn->close();
  world.clock.runUntilIdle();
  ASSERT_TRUE(waiting.value());
  // The kind is closed and not a timeout, so the close is what ended the waiting read.
  EXPECT_TRUE(runtime::is(*waiting.value(), runtime::ErrorKind::closed));
}

// Nothing reads in between, so each local answer stays queued until kSplitDNSReplies of them are
// waiting and the next write is refused. The "early: " prefix keeps a refusal that comes too soon
// from passing as the expected one.
TEST_F(SplitDnsConnTest, AFullReplyQueueRefusesLocalAnswers) {
  auto fill = start(world.rt, [](std::shared_ptr<splitDNS> c) -> asio::awaitable<std::string> {
    const Wire q = query({"a", "split", "example"});
    for (std::size_t i = 0; i < kSplitDNSReplies; ++i) {
      auto wrote = co_await c->write(q);
      if (!wrote.ok()) co_return "early: " + wrote.error.message();
    }
    auto wrote = co_await c->write(q);
    co_return wrote.error.message();
  }(conn));
  world.clock.runUntilIdle();
  ASSERT_TRUE(fill.value());
  EXPECT_EQ(*fill.value(), "DNS queue full");
}

}  // namespace
}  // namespace korvel::core::split

namespace korvel::core::split {
namespace {

TEST(SplitDnsCapacity, AFullTableAnswersServfailAndHeldNamesKeepTheirAddresses) {
  World world;
  auto d = makeDialer(world);
  // Uses up every synthetic name the table can hold, with names under the ruled domain, so the
  // next new one finds no place.
  for (std::size_t i = 0; i < kSyntheticMaxNames; ++i) {
    ASSERT_TRUE(d->fake("n" + std::to_string(i) + ".split.example", false));
  }
  const Wire fresh = query({"fresh", "split", "example"});
  auto direct = d->localDNSAnswer(fresh);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().message(), "DNS route capacity reached");

  auto conn = newSplitDNS(d, "udp");
  // The same shortage that is an error from localDNSAnswer does not fail the write here: the
  // client reads a SERVFAIL for its query. Failures inside the coroutine come back as an empty
  // optional, which the check below tells apart from an unfinished run.
  auto got = start(world.rt, [](std::shared_ptr<splitDNS> c, Wire q) -> asio::awaitable<std::optional<Wire>> {
    auto wrote = co_await c->write(q);
    if (!wrote.ok()) co_return std::nullopt;
    Wire buffer(512);
    auto r = co_await c->read(buffer);
    if (!r.ok()) co_return std::nullopt;
    buffer.resize(r.bytes);
    co_return buffer;
  }(conn, fresh));
  world.clock.runUntilIdle();
  ASSERT_TRUE(got.value() && *got.value());
  EXPECT_EQ(**got.value(), *dnswire::localDNSServfail(fresh));
  // n7 was issued while the table was filling, so it needs no new place and is still answered.
  EXPECT_TRUE(d->localDNSAnswer(query({"n7", "split", "example"})));
  (void)conn->close();
}

}  // namespace
}  // namespace korvel::core::split
