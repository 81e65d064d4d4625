/*
 * Feeds a ServerFamilyWatch scripted services lists and checks when it asks for a reconnect and
 * which address family it holds as known. listOf builds the lists, a callback given to the watch
 * stands in for the reconnect, and its answer or error decides whether the new family is taken
 * over. The tests start from a connect on an IPv4-only list, because the watch compares later
 * lists with that state.
 */
#include "app/services/server_family/server_family_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using json::Json;

// What one services list shows of the connected service "s1".
enum class Seen { v6, v4, provisioning, missing, unconfigured };

// The watched service is at index 1, behind a service "x" that has the same protocols but no IPv6
// address. Tests that pass element 1 to noteConnected rely on this order.
ActiveServiceList listOf(Seen seen) {
  Json service = {{"id", "s1"},
                  {"protocols", Json::array({Json{{"id", "wireguard"}, {"artefact_kinds", {"peer1_conf"}}}})}};
  switch (seen) {
    // The blanks around the address and the blanks-only text below check that the value is trimmed
    // before it counts as an address.
    case Seen::v6: service["ipv6"] = " 2001:db8::7 "; break;
    case Seen::v4: service["ipv6"] = "  "; break;
    case Seen::provisioning:
      // The address is present here, so only the provisioning state can keep this list from
      // counting as a sighting.
      service["ipv6"] = "2001:db8::7";
      service["provisioning"] = Json{{"status", "running"}, {"started_at", "2026-01-01T00:00:00Z"}};
      break;
    case Seen::missing: service["id"] = "other"; break;
    case Seen::unconfigured: service["protocols"] = Json::array(); break;
  }
  const Json other = {{"id", "x"}, {"protocols", service["protocols"]}};
  return {ActiveService::fromJson(other), ActiveService::fromJson(service)};
}

struct Sequence {
  const char* name;
  std::vector<Seen> lists;     // after a connect on IPv4 only
  std::vector<bool> answers;   // the reconnects' answers, in order
  int reconnects;
  std::optional<std::string> known;
};

class ServerFamilyWatchTest : public testing::AppLoopTest {
 protected:
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(ServerFamilyWatchTest, AReconnectNeedsTheNewFamilyInTwoUsableListsInARow) {
  // With the answers false and true, four v6 lists give two requests and end at "ipv6". Had the
  // watch taken the family over on the failed answer, it would have asked just once.
  const std::vector<Sequence> cases = {
      {"seen once, then gone again", {Seen::v6, Seen::v4, Seen::v6}, {}, 0, "ipv4-only"},
      {"seen twice", {Seen::v6, Seen::v6}, {true}, 1, "ipv6"},
      {"a third list after a reconnect that worked", {Seen::v6, Seen::v6, Seen::v6}, {true}, 1, "ipv6"},
      {"a reconnect that failed asks again", {Seen::v6, Seen::v6, Seen::v6, Seen::v6}, {false, true}, 2, "ipv6"},
      {"provisioning forgets the first sighting", {Seen::v6, Seen::provisioning, Seen::v6}, {}, 0, "ipv4-only"},
      {"a list without the service forgets it", {Seen::v6, Seen::missing, Seen::v6}, {}, 0, "ipv4-only"},
      {"a list without configuration forgets it", {Seen::v6, Seen::unconfigured, Seen::v6}, {}, 0, "ipv4-only"},
  };
  for (const Sequence& c : cases) {
    std::vector<std::string> asked;
    std::size_t next = 0;
    ServerFamilyWatch watch([&](std::string id) {
      asked.push_back(id);
      // Past the scripted answers the reply is false, so an unexpected extra request shows up in
      // the count below instead of reading beyond the vector.
      const bool answer = next < c.answers.size() ? c.answers[next] : false;
      ++next;
      return toolkit::async::makeReadyFuture(answer);
    });
    watch.noteConnected(*listOf(Seen::v4)[1]);
    // Each list is awaited before the next one is sent, since lists that arrive during a reconnect
    // are ignored and would spoil the sequence.
    for (Seen seen : c.lists) await(watch.observe(std::string("s1"), listOf(seen)));
    EXPECT_EQ(static_cast<int>(asked.size()), c.reconnects) << c.name;
    for (const std::string& id : asked) EXPECT_EQ(id, "s1") << c.name;
    EXPECT_EQ(watch.knownFamily(), c.known) << c.name;
  }
}

// The completer keeps the reconnect open for as long as the test needs, so the busy state can be
// observed from outside.
TEST_F(ServerFamilyWatchTest, OnlyOneReconnectRunsAtATimeAndAFailedOneKeepsTheFamily) {
  toolkit::async::Completer<bool> reconnect(executor);
  int asked = 0;
  ServerFamilyWatch watch([&](std::string) {
    ++asked;
    return reconnect.future();
  });
  watch.noteConnected(*listOf(Seen::v4)[1]);
  await(watch.observe(std::string("s1"), listOf(Seen::v6)));
  // This second sighting starts the reconnect. Its future is kept and not awaited yet, because it
  // cannot finish before the completer does.
  toolkit::async::Future<void> running = watch.observe(std::string("s1"), listOf(Seen::v6));
  executor.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(watch.busy());
  // These awaits return while the reconnect is still open, so an ignored list does not wait for it
  // either.
  for (int i = 0; i < 3; ++i) await(watch.observe(std::string("s1"), listOf(Seen::v6)));
  EXPECT_EQ(asked, 1) << "lists that arrive during a reconnect are ignored";
  // Fails with an exception where the table above uses a false answer; the watch must leave the
  // busy state and keep "ipv4-only" here too.
  reconnect.completeError(std::make_exception_ptr(std::runtime_error("no tunnel")));
  await(running);
  EXPECT_FALSE(watch.busy());
  EXPECT_EQ(watch.knownFamily(), std::optional<std::string>("ipv4-only"));
}

TEST_F(ServerFamilyWatchTest, NothingConnectedForgetsTheFirstSightingAndAnotherServiceIsWatchedAfresh) {
  int asked = 0;
  ServerFamilyWatch watch([&](std::string) {
    ++asked;
    return toolkit::async::makeReadyFuture(true);
  });
  watch.noteConnected(*listOf(Seen::v4)[1]);
  await(watch.observe(std::string("s1"), listOf(Seen::v6)));
  EXPECT_EQ(watch.pendingFamily(), std::optional<std::string>("ipv6"));
  await(watch.observe(std::nullopt, listOf(Seen::v6)));
  EXPECT_FALSE(watch.pendingFamily().has_value());

  // No noteConnected for "x": the watch takes its starting family from this list, where "x" has no
  // IPv6 address, and so has no change to act on.
  await(watch.observe(std::string("x"), listOf(Seen::v6)));
  EXPECT_EQ(watch.watchedServiceId(), std::optional<std::string>("x")) << "the connected service is watched from now";
  EXPECT_EQ(watch.knownFamily(), std::optional<std::string>("ipv4-only"));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace korvel::app
