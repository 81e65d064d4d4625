// The owner lookup over the in-memory platform.
#include "native/draxo/appowner/owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "lib/time/virtual_clock.h"
#include "native/draxo/netplatform/sim_net_platform.h"

namespace korvel::core::netplatform {
namespace {

using appowner::protoTCP;
using appowner::protoUDP;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Dereferences the parse result unchecked, so pass only valid address literals.
netstack::IpAddress ip(const char* text) { return *netstack::IpAddress::parse(text); }

appowner::Socket tcp(const char* local, std::uint16_t lport, const char* remote, std::uint16_t rport,
                     std::uint32_t pid) {
  return {.Proto = protoTCP, .Local = {ip(local), lport}, .Remote = {ip(remote), rport}, .PID = pid};
}

// The remote end stays at its default, as UDP rows are matched by their local end.
appowner::Socket udp(const char* local, std::uint16_t lport, std::uint32_t pid) {
  return {.Proto = protoUDP, .Local = {ip(local), lport}, .PID = pid};
}

// Runs the owner lookup over a fixed socket table and a clock that moves only when told to. Each
// port sets up one case: 50000 a mapped dual-stack row, 50001 and 50002 system process ids, 5353 a
// wildcard against an exact address, 6000 an IPv6 wildcard, 7000 two wildcards with different
// owners.
class OwnerTest : public ::testing::Test {
 protected:
  OwnerTest() {
    sim->setSockets({tcp("::ffff:10.203.0.2", 50000, "::ffff:203.0.113.7", 443, 100),
                     tcp("10.203.0.2", 50001, "203.0.113.7", 443, 0), tcp("10.203.0.2", 50002, "203.0.113.7", 443, 4),
                     udp("0.0.0.0", 5353, 101), udp("10.203.0.2", 5353, 102), udp("::", 6000, 103),
                     udp("0.0.0.0", 7000, 104), udp("::", 7000, 105)});
    sim->setProcess(100, {"C:/Apps/X/app-2.1/X.exe", 1});
    sim->setProcess(101, {"c:\\wild.exe", 1});
    sim->setProcess(102, {"c:\\exact.exe", 1});
    sim->setProcess(103, {"c:\\tool\\1.2\\tool.exe", 1});
  }

  std::string tcpOwner(int srcPort) { return owner.OwnerPackages(protoTCP, "10.203.0.2", srcPort, "203.0.113.7", 443); }

  // Declared before `owner`, which is built from both the clock and the sim and so must be
  // initialised last.
  time::VirtualClock clock;
  std::shared_ptr<SimNetPlatform> sim = std::make_shared<SimNetPlatform>();
  appowner::Owner owner{sim, clock};
};

TEST_F(OwnerTest, DualStackTcpRowOwnsAnIpv4FlowWithItsVersionlessPath) {
  // The first entry is the path in lower case with backslashes; the second replaces the version in
  // its folder, so app-2.1 becomes app-* and the entry outlives an update.
  EXPECT_EQ(tcpOwner(50000), "c:\\apps\\x\\app-2.1\\x.exe,c:\\apps\\x\\app-*\\x.exe");
}

TEST_F(OwnerTest, MappedFlowAddressesAreSeenAsIpv4) {
  EXPECT_EQ(owner.OwnerPackages(protoTCP, "::ffff:10.203.0.2", 50000, "::ffff:203.0.113.7", 443),
            "c:\\apps\\x\\app-2.1\\x.exe,c:\\apps\\x\\app-*\\x.exe");
}

TEST_F(OwnerTest, BadSourceAnswersEmptyWithoutReadingTables) {
  // 0 and 65536 are the values just outside the valid port range.
  EXPECT_EQ(owner.OwnerPackages(protoTCP, "10.203.0.2", 0, "203.0.113.7", 443), "");
  EXPECT_EQ(owner.OwnerPackages(protoTCP, "10.203.0.2", 65536, "203.0.113.7", 443), "");
  EXPECT_EQ(owner.OwnerPackages(protoTCP, "not an address", 50000, "203.0.113.7", 443), "");
  EXPECT_EQ(sim->socketReads(), 0);
}

TEST_F(OwnerTest, UnparsedDestinationMatchesNoTcpRowButUdpStillMatches) {
  EXPECT_EQ(owner.OwnerPackages(protoTCP, "10.203.0.2", 50000, "bad", 443), "");
  EXPECT_EQ(owner.OwnerPackages(protoUDP, "10.203.0.2", 5353, "bad", 53), "c:\\exact.exe");
}

TEST_F(OwnerTest, SystemProcessIdsAnswerEmptyWithoutProcessReads) {
  // The table does hold rows for these ports, with pids 0 and 4, so the empty answer comes from
  // the pid and not from a missing row.
  EXPECT_EQ(tcpOwner(50001), "");
  EXPECT_EQ(tcpOwner(50002), "");
  EXPECT_EQ(sim->imagePathReads(), 0);
}

TEST_F(OwnerTest, UdpOwners) {
  EXPECT_EQ(owner.OwnerPackages(protoUDP, "10.203.0.2", 5353, "224.0.0.251", 5353), "c:\\exact.exe");
  EXPECT_EQ(owner.OwnerPackages(protoUDP, "10.203.0.2", 6000, "192.0.2.1", 53),
            "c:\\tool\\1.2\\tool.exe,c:\\tool\\*\\tool.exe");
  // Two processes on the wildcard address of one port: no owner.
  EXPECT_EQ(owner.OwnerPackages(protoUDP, "10.203.0.2", 7000, "192.0.2.1", 53), "");
}

TEST_F(OwnerTest, TableReadServesLookupsStartedBeforeIt) {
  // The clock stands still between these two lookups, so the second starts no later than the first
  // one's read and can share its table.
  EXPECT_NE(tcpOwner(50000), "");
  EXPECT_NE(owner.OwnerPackages(protoUDP, "10.203.0.2", 5353, "192.0.2.1", 53), "");
  EXPECT_EQ(sim->socketReads(), 1);
  clock.advance(milliseconds(1));
  EXPECT_NE(tcpOwner(50000), "");
  EXPECT_EQ(sim->socketReads(), 2);  // never a snapshot older than the lookup
}

TEST_F(OwnerTest, FailedTableReadIsNotFoundAndTheOldSnapshotIsNotReused) {
  EXPECT_NE(tcpOwner(50000), "");
  sim->failSockets(runtime::Error::make(runtime::ErrorKind::other, "table unreadable"));
  clock.advance(milliseconds(1));
  EXPECT_EQ(tcpOwner(50000), "");
  // The second read was attempted and failed; the rows from the first are not used in its place.
  EXPECT_EQ(sim->socketReads(), 2);
}

TEST_F(OwnerTest, PathIsCachedForFiveSecondsPerStartTime) {
  EXPECT_EQ(owner.path(102), "c:\\exact.exe");
  // One millisecond short of the limit still uses the cache; at exactly 5000 the path is read
  // again.
  clock.advance(milliseconds(4999));
  EXPECT_EQ(owner.path(102), "c:\\exact.exe");
  EXPECT_EQ(sim->imagePathReads(), 1);
  clock.advance(milliseconds(1));
  EXPECT_EQ(owner.path(102), "c:\\exact.exe");
  EXPECT_EQ(sim->imagePathReads(), 2);
}

TEST_F(OwnerTest, ReusedProcessIdForcesAFreshRead) {
  EXPECT_EQ(owner.path(102), "c:\\exact.exe");
  sim->setProcess(102, {"c:\\other.exe", 2});
  // One second is well within the cache lifetime, so only the changed start time can cause the
  // second read.
  clock.advance(seconds(1));
  EXPECT_EQ(owner.path(102), "c:\\other.exe");
  EXPECT_EQ(sim->imagePathReads(), 2);
}

TEST_F(OwnerTest, ProcessEndingDuringThePathReadAnswersEmptyAndCachesNothing) {
  // The sim takes the path before calling this hook, so the read itself succeeds. The answer is
  // still empty because the process is gone once the read is over.
  sim->onImagePathRead([this](std::uint32_t pid) { sim->removeProcess(pid); });
  EXPECT_EQ(owner.path(102), "");
  // Without this the hook would remove the process during the second lookup too.
  sim->onImagePathRead({});
  sim->setProcess(102, {"c:\\exact.exe", 1});
  EXPECT_EQ(owner.path(102), "c:\\exact.exe");  // nothing cached: read again
  EXPECT_EQ(sim->imagePathReads(), 2);
}

TEST_F(OwnerTest, ProcessWithoutStartTimeAnswersEmpty) {
  sim->setProcess(200, {"c:\\x.exe", std::nullopt});
  EXPECT_EQ(owner.path(200), "");
  // With no start time to tie a path to, the path is not even asked for.
  EXPECT_EQ(sim->imagePathReads(), 0);
}

TEST_F(OwnerTest, InaccessibleProcessCachesItsEmptyPath) {
  // Unlike a missing start time, an empty path with a known start time is a result worth keeping,
  // so the second lookup reads nothing.
  sim->setProcess(300, {"", 9});
  EXPECT_EQ(owner.path(300), "");
  EXPECT_EQ(owner.path(300), "");
  EXPECT_EQ(sim->imagePathReads(), 1);
}

TEST_F(OwnerTest, PathCacheIsPrunedOfOldEntriesAboveItsBound) {
  // Adds one process more than the bound. The clock does not move meanwhile, so the entries all
  // have the same age.
  for (std::uint32_t pid = 1000; pid < 1000 + appowner::Owner::pathCachePruneAbove + 1; ++pid) {
    sim->setProcess(pid, {"c:\\p.exe", 1});
    owner.path(pid);
  }
  clock.advance(seconds(5));
  // Pid 999 lies outside the range used above, so it is certain to be a new entry.
  sim->setProcess(999, {"c:\\new.exe", 1});
  EXPECT_EQ(owner.path(999), "c:\\new.exe");  // this insertion prunes every old entry
  const int before = sim->imagePathReads();
  owner.path(1000);
  EXPECT_EQ(sim->imagePathReads(), before + 1);
}

// A clock whose time the test sets, counting how often it is read, so that the test knows
// when a lookup has taken its start time.
class CountingClock final : public time::Clock {
 public:
  time::MonoTime now() const override {
    ++_reads;
    return time::MonoTime(_now.load());
  }
  time::WallTime wallNow() const override { return {}; }
  void set(time::Duration d) { _now = d; }
  int reads() const { return _reads.load(); }

 private:
  // Atomic because lookups on other threads read the time while the test sets it.
  std::atomic<time::Duration> _now{seconds(100)};
  mutable std::atomic<int> _reads{0};
};

// Measures its ten-second limit on the real clock, since the test's own clock moves only through
// set().
void waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
}

TEST(OwnerConcurrencyTest, LookupsShareAReadThatBeganAfterThemAndLaterOnesReadAgain) {
  CountingClock clock;
  auto sim = std::make_shared<SimNetPlatform>();
  sim->setProcess(1, {"c:\\first.exe", 1});
  sim->setProcess(2, {"c:\\second.exe", 1});
  sim->setSockets({udp("0.0.0.0", 53, 1)});
  std::promise<void> release;
  std::promise<void> releaseSecond;
  // Shared futures, because std::function needs a copyable callable and a plain future cannot be
  // copied.
  auto released = release.get_future().share();
  auto releasedSecond = releaseSecond.get_future().share();
  std::atomic<int> reads{0};
  // Holds each of the first two reads open until the test releases it, so lookups can be started
  // while a read is in progress.
  sim->onSocketsRead([&, released, releasedSecond] {
    const int n = ++reads;
    if (n == 1) released.wait();
    if (n == 2) {
      // Changes the owner from pid 1 to pid 2. The sim takes its rows after the hook returns, so
      // the second read answers with the new table and the paths tell which read served a lookup.
      sim->setSockets({udp("0.0.0.0", 53, 2)});
      releasedSecond.wait();
    }
  });
  appowner::Owner owner(sim, clock);
  auto lookup = [&] { return owner.OwnerPackages(protoUDP, "10.0.0.2", 53, "192.0.2.1", 53); };

  auto first = std::async(std::launch::async, lookup);   // becomes the reader
  // Once the hook has been entered, the first lookup has taken its start time and is inside the
  // read.
  waitFor([&] { return reads.load() == 1; });
  const int afterFirst = clock.reads();
  auto sameInstant = std::async(std::launch::async, lookup);  // started before the read began (same time)
  // One more clock read shows that the second lookup has taken its start time, still at 100
  // seconds, before the clock is moved.
  waitFor([&] { return clock.reads() == afterFirst + 1; });
  clock.set(seconds(101));
  auto later = std::async(std::launch::async, lookup);  // started after the read began
  waitFor([&] { return clock.reads() == afterFirst + 2; });
  release.set_value();

  // Both answers arrive while the second read may still be held open, so neither lookup depends on
  // it.
  EXPECT_EQ(first.get(), "c:\\first.exe");
  EXPECT_EQ(sameInstant.get(), "c:\\first.exe");
  releaseSecond.set_value();
  // This lookup started at 101 seconds, after the first read began at 100, so it may not use that
  // table.
  EXPECT_EQ(later.get(), "c:\\second.exe");
  // Three lookups, two reads: the first two shared one.
  EXPECT_EQ(sim->socketReads(), 2);
}

}  // namespace
}  // namespace korvel::core::netplatform
