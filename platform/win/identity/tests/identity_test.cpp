/*
 * Checks the Linux identity against what the system itself reports for the test process, and the
 * simulated one against values set through its facet.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win/identity/linux_identity.h"
#include "platform/win/identity/sim_identity.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(LinuxIdentityTest, DescribesThisProcess) {
  auto identity = makeLinuxIdentityPort();
  EXPECT_EQ(identity->executablePath(), std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(identity->processId(), static_cast<std::uint32_t>(::getpid()));
  // Relies on the test program's name containing "identity_tests"; renaming the binary breaks this
  // check.
  EXPECT_NE(identity->commandLine().find("identity_tests"), std::string::npos) << identity->commandLine();

  auto sid = identity->userSid();
  ASSERT_TRUE(sid.has_value());
  EXPECT_EQ(*sid, "S-1-5-21-0-0-0-" + std::to_string(::geteuid()));
  auto account = identity->lookupAccount(*sid);
  // A uid without a passwd entry, as can happen in a container, has no account to compare, so the
  // check is skipped.
  if (const passwd* entry = ::getpwuid(::geteuid())) {
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(*account, (AccountName{"", entry->pw_name}));
  }
}

TEST(LinuxIdentityTest, LookupRefusesTextsThatAreNotItsSids) {
  LinuxIdentity identity;
  // In order: no prefix, no number, a stray letter after the number, a different SID, and a number
  // too large for a 32-bit uid.
  for (const char* sid : {"", "S-1-5-21-0-0-0-", "S-1-5-21-0-0-0-12x", "S-1-5-18", "S-1-5-21-0-0-0-99999999999"}) {
    EXPECT_FALSE(identity.lookupAccount(sid).has_value()) << sid;
  }
  EXPECT_EQ(LinuxIdentity::uidOfSid(LinuxIdentity::sidOfUid(1234)), 1234u);
}

TEST(LinuxIdentityTest, MissingProcEntryFailsTheExecutablePath) {
  // With no such folder the two queries fail differently: the path is nullopt, the command line
  // just empty.
  LinuxIdentity identity("/nonexistent/korvel/proc");
  EXPECT_FALSE(identity.executablePath().has_value());
  EXPECT_EQ(identity.commandLine(), "");
}

TEST(SimIdentityTest, SettableAndSharedByThePortsOfOneHost) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto first = makeSimIdentityPort(host);
  auto& identity = host.facet<sim::SimIdentity>();
  identity.setUserSid("S-1-5-21-1-2-3-500");
  identity.setAccount("S-1-5-21-1-2-3-500", AccountName{"", "admin"});
  identity.setCommandLine("korvel_vpn.exe --korvel-login");
  // One port is made before the settings and one after; both must see them, as the state lives in
  // the host.
  auto second = makeSimIdentityPort(host);
  EXPECT_EQ(second->userSid(), "S-1-5-21-1-2-3-500");
  EXPECT_EQ(first->lookupAccount("S-1-5-21-1-2-3-500"), (AccountName{"", "admin"}));
  EXPECT_FALSE(first->lookupAccount("S-1-5-21-9").has_value());
  EXPECT_EQ(first->commandLine(), "korvel_vpn.exe --korvel-login");
  // Clearing the path makes the query fail on a port that already exists.
  identity.setExecutablePath(std::nullopt);
  EXPECT_FALSE(second->executablePath().has_value());
}

}  // namespace
}  // namespace korvel::platform::win
