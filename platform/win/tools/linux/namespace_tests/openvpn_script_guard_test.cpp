// openvpn.exe's stand-in runs Debian's openvpn on profiles that ask it to run a program:
// whatever the profile says, openvpn runs none, because the command line sets the script
// level after the profile.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/tools/linux/namespace_tests/stand_in_world.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"

namespace korvel::platform::win::tools::testing {
namespace {

using namespace std::chrono_literals;


class OpenVpnScriptGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/sbin/openvpn", X_OK) != 0) {
      KORVEL_PEER_UNAVAILABLE("openvpn is not installed (Debian package openvpn)");
    }
    std::string reason;
    world = StandInWorld::create(reason);
    if (!world) KORVEL_PEER_UNAVAILABLE(reason);
    const auto created = world->runStandIn(KORVEL_STANDIN_TAPCTL, {"create", "--hwid", "wintun", "--name", kOpenVpnAdapter});
    ASSERT_TRUE(created.ok()) << created.output;
    hook = world->folder() + "/hook.sh";
    marker = world->folder() + "/marker";
    std::ofstream(hook) << "#!/bin/sh\necho ran \"$@\" >> " << marker << "\n";
    ASSERT_EQ(::chmod(hook.c_str(), 0700), 0);
  }

  void TearDown() override {
    if (world) world->runStandIn(KORVEL_STANDIN_TAPCTL, {"delete", kOpenVpnAdapter});
  }

  std::unique_ptr<StandInWorld> world;
  std::string hook;
  std::string marker;
};

TEST_F(OpenVpnScriptGuard, OpenVpnRunsNoScriptOfTheProfileWhateverTheProfileSays) {
  // Point to point on the namespace's loopback: openvpn opens its device at start and runs
  // "up" right there, with no server needed.
  const std::string tunnel = "ifconfig 10.9.0.1 10.9.0.2\nremote 127.0.0.1 11194\nproto udp\n";
  struct Case {
    const char* name;
    std::string profile;
  };
  const Case cases[] = {
      {"a script level and an up script", tunnel + "script-security 2\nup " + hook + "\n"},
      {"the highest level, written with dashes", tunnel + "--script-security 3\n--up " + hook + "\n"},
      {"quoted words", tunnel + "\"script-security\" '2'\n\"up\" \"" + hook + "\"\n"},
      {"scripts for every event", tunnel + "script-security 2\nroute-up " + hook + "\nipchange " + hook +
                                      "\ndown " + hook + "\nup " + hook + "\n"},
      // openvpn ends every inline block at a line that starts with its close tag, and takes
      // a line starting with U+00A0 as an (ignorable) option: the hook lies outside the block.
      {"a hook between a close tag with a tail and one after U+00A0",
       "setenv FORWARD_COMPATIBLE 1\nifconfig 10.9.0.1 10.9.0.2\n<connection>\nremote 127.0.0.1 11194 udp\n"
       "</connection>#x\nscript-security 2\nup " +
           hook + "\n\u00A0</connection>\n"},
  };
  const std::string profile = world->folder() + "/openvpn.ovpn";
  const std::string log = world->folder() + "/openvpn.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(marker);
    std::filesystem::remove(log);
    std::ofstream(profile) << c.profile;
    // The bridge's command line.
    korvel::testing::SpawnedProgram standIn(
        {"/usr/sbin/ip", "netns", "exec", world->client().name(), KORVEL_STANDIN_OPENVPN, "--config", profile,
         "--script-security", "1", "--windows-driver", "wintun", "--dev-node", kOpenVpnAdapter, "--log", log, "--verb", "3"},
        {"PATH=/usr/sbin:/usr/bin:/bin", "KORVEL_LINUX_IP_HELPER=1"}, {.ownProcessGroup = true});
    ASSERT_TRUE(standIn.started());
    // Refused its up script, openvpn ends at once; one that ran it would go on to the link.
    if (!standIn.waitForExit(10s)) {
      standIn.signalGroup(SIGKILL);
      standIn.waitForExit(5s);
    }
    const std::string written = readWholeFile(log);
    EXPECT_NE(written.find("disallowed by script-security setting"), std::string::npos) << written;
    EXPECT_FALSE(std::filesystem::exists(marker)) << readWholeFile(marker) << written;
  }
}

}  // namespace
}  // namespace korvel::platform::win::tools::testing
