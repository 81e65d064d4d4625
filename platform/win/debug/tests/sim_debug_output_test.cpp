/*
 * Checks that lines are cut at line feeds, wherever the writes themselves begin and end.
 */
#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/debug/sim_debug_output.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(SimDebugOutputTest, SplitsWritesIntoLinesAndKeepsAnUnfinishedOne) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimDebugOutputPort(host);
  port->write("first\nsec");
  // Completes "sec" to "second"; the doubled feed yields an empty line, and "third" stays out
  // until its own feed arrives.
  port->write("ond\n\nthird");
  EXPECT_EQ(host.facet<sim::SimDebugOutput>().lines(), (std::vector<std::string>{"first", "second", ""}));
  port->write("\n");
  EXPECT_EQ(host.facet<sim::SimDebugOutput>().lines().back(), "third");
}

}  // namespace
}  // namespace korvel::platform::win
