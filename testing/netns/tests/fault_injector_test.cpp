#include "testing/netns/fault_injector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::testing::netns {
namespace {

using namespace std::chrono_literals;

netstack::PacketBuffer packet(char tag) {
  const std::byte b{static_cast<unsigned char>(tag)};
  return netstack::PacketBuffer::copyOf(std::span<const std::byte>(&b, 1));
}

std::string tags(const std::vector<netstack::PacketBuffer>& packets) {
  std::string out;
  for (const auto& p : packets) out += static_cast<char>(std::to_integer<unsigned char>(p.bytes()[0]));
  return out;
}

TEST(FaultInjector, AppliesEachFaultOfThePlan) {
  struct Case {
    const char* name;
    FaultPlan plan;
    std::string expected;
  };
  const Case cases[] = {
      {"none", FaultPlan{}, "abcd"},
      {"all lost", FaultPlan{.loss = 1}, ""},
      {"all duplicated", FaultPlan{.duplicate = 1}, "aabbccdd"},
      // Each held packet goes behind the next one; the last waits for its hold.
      {"all reordered", FaultPlan{.reorder = 1}, "badc"},
      {"chosen packet dropped",
       FaultPlan{.dropIf = [](std::span<const std::byte> p) { return p[0] == std::byte{'c'}; }}, "abd"},
  };
  const time::MonoTime t0{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultInjector injector(c.plan);
    std::vector<netstack::PacketBuffer> out;
    for (char tag : std::string("abcd")) injector.push(packet(tag), t0, out);
    injector.releaseDue(t0 + 1s, out);
    EXPECT_EQ(tags(out), c.expected);
    EXPECT_FALSE(injector.nextDue());
  }
}

TEST(FaultInjector, DelaysEveryPacketAndReleasesAHeldOneAfterItsHold) {
  const time::MonoTime t0{};
  FaultInjector delayed(FaultPlan{.delay = 30ms});
  std::vector<netstack::PacketBuffer> out;
  delayed.push(packet('a'), t0, out);
  delayed.push(packet('b'), t0 + 10ms, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(delayed.nextDue(), t0 + 30ms);
  delayed.releaseDue(t0 + 35ms, out);
  EXPECT_EQ(tags(out), "a");
  delayed.releaseDue(t0 + 40ms, out);
  EXPECT_EQ(tags(out), "ab");

  FaultInjector reordering(FaultPlan{.reorder = 1, .reorderHold = 5ms});
  out.clear();
  reordering.push(packet('x'), t0, out);
  EXPECT_EQ(reordering.nextDue(), t0 + 5ms);
  reordering.releaseDue(t0 + 4ms, out);
  EXPECT_TRUE(out.empty());
  reordering.releaseDue(t0 + 5ms, out);
  EXPECT_EQ(tags(out), "x");
}

TEST(FaultInjector, RatesAreRoughlyKeptAndTheSeedRepeatsARun) {
  auto run = [](std::uint64_t seed) {
    FaultInjector injector(FaultPlan{.loss = 0.1, .duplicate = 0.05, .seed = seed});
    std::vector<netstack::PacketBuffer> out;
    for (int i = 0; i < 2000; ++i) injector.push(packet('p'), time::MonoTime{}, out);
    return injector.stats();
  };
  const auto a = run(7);
  const auto b = run(7);
  EXPECT_EQ(a.lost, b.lost);
  EXPECT_EQ(a.duplicated, b.duplicated);
  EXPECT_GT(a.lost, 100u);
  EXPECT_LT(a.lost, 300u);
  EXPECT_EQ(a.lost + a.passed, 2000u);
}

}  // namespace
}  // namespace korvel::testing::netns
