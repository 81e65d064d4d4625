/*
 * Checks that a host makes each facet once and destroys dependents before what they use, with
 * destructors writing to a shared log.
 */
#include "platform/win/sim/sim_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::platform::win::sim {
namespace {

std::vector<std::string>& destroyed() {
  static std::vector<std::string> log;
  return log;
}

struct Base {
  explicit Base(SimHost&) {}
  ~Base() { destroyed().push_back("base"); }
  int value = 0;
};

struct Dependent {
  // Asking here finishes Base before Dependent is recorded, whichever the test requests first.
  explicit Dependent(SimHost& host) : base(host.facet<Base>()) {}
  ~Dependent() { destroyed().push_back("dependent"); }
  Base& base;
};

TEST(SimHostTest, FacetsAreMadeOnceAndMayUseEachOther) {
  time::VirtualClock clock;
  // The log is static and would otherwise keep entries from a repeated run.
  destroyed().clear();
  {
    SimHost host(clock);
    host.facet<Base>().value = 7;
    EXPECT_EQ(&host.facet<Base>(), &host.facet<Dependent>().base);
    EXPECT_EQ(host.facet<Dependent>().base.value, 7);
  }
  // The dependent facet goes first, while what it holds is still alive.
  EXPECT_EQ(destroyed(), (std::vector<std::string>{"dependent", "base"}));
}

}  // namespace
}  // namespace korvel::platform::win::sim
