#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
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

TEST(SimRegistryTest, KeysAndValuesAnswerAsTheSystemDoes) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimRegistryPort(host);
  constexpr auto hklm = RegistryHive::localMachine;
  const std::string key = "SOFTWARE\\KorvelVPN";
  EXPECT_EQ(port->openKey(hklm, key, false), code(Win32Error::fileNotFound));
  EXPECT_EQ(port->queryValue(hklm, key, "Name", 512).error, code(Win32Error::fileNotFound));
  EXPECT_EQ(port->deleteValue(hklm, key, "Name"), code(Win32Error::fileNotFound));

  EXPECT_EQ(port->setValue(hklm, key, "Name", RegistryBinary(512, 'x')), 0u);
  EXPECT_EQ(port->openKey(hklm, "software\\korvelvpn", true), 0u);
  const auto read = port->queryValue(hklm, key, "NAME", 512);
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.value, RegistryValue(RegistryBinary(512, 'x')));
  EXPECT_EQ(port->queryValue(hklm, key, "Name", 511).error, code(Win32Error::moreData));
  EXPECT_EQ(port->queryValue(hklm, key, "Other", 512).error, code(Win32Error::fileNotFound));

  // Texts count as UTF-16 with their zeros.
  EXPECT_EQ(registryDataSize(RegistryValue{std::string("ab")}), 6u);
  EXPECT_EQ(registryDataSize(RegistryValue{std::vector<std::string>{"a", "b"}}), 10u);
  EXPECT_EQ(registryDataSize(RegistryValue{std::uint32_t{7}}), 4u);

  host.facet<sim::SimRegistry>().failKey(hklm, key, code(Win32Error::accessDenied));
  EXPECT_EQ(port->setValue(hklm, key, "Name", RegistryBinary{1}), code(Win32Error::accessDenied));
  EXPECT_EQ(port->queryValue(hklm, key, "Name", 512).error, code(Win32Error::accessDenied));
  EXPECT_EQ(port->deleteValue(hklm, key, "Name"), code(Win32Error::accessDenied));
  host.facet<sim::SimRegistry>().failKey(hklm, key, 0);
  EXPECT_EQ(port->deleteValue(hklm, key, "Name"), 0u);
  EXPECT_EQ(port->deleteValue(hklm, key, "Name"), code(Win32Error::fileNotFound));
  EXPECT_EQ(port->openKey(hklm, key, false), 0u);  // the key outlives its last value
}

}  // namespace
}  // namespace korvel::platform::win
