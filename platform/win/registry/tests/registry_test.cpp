#include <gtest/gtest.h>

#include "platform/win/registry/registry_port.h"
#include "platform/win/registry/sim_registry.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(SimRegistryTest, ValuesAreSharedThroughTheHostAndTyped) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto first = makeSimRegistryPort(host);
  EXPECT_FALSE(first->readDword(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme));

  host.facet<sim::SimRegistry>().setDword(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme, 0);
  auto second = makeSimRegistryPort(host);  // a later start sees what was set
  EXPECT_EQ(second->readDword(RegistryHive::currentUser,
                              "software\\microsoft\\windows\\currentversion\\themes\\personalize",
                              "appsuselighttheme"),
            0u);
  EXPECT_FALSE(second->readDword(RegistryHive::localMachine, kPersonalizeKey, kAppsUseLightTheme));
  // A value of another type is not a 32-bit number.
  EXPECT_FALSE(second->readString(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme));

  host.facet<sim::SimRegistry>().erase(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme);
  EXPECT_FALSE(first->readDword(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme));
}

}  // namespace
}  // namespace korvel::platform::win
