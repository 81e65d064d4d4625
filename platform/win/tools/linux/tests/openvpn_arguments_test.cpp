/*
 * Checks how linuxOpenVpnArguments rewrites a Windows openvpn command line, comparing whole
 * argument lists so that order counts as well as content. The tests cover the adapter's
 * translation, the fixed options placed straight after the profile, and the command lines answered
 * with nullopt. The expected mark comes from the shared constant, so a new value needs no edit
 * here.
 */
#include "platform/win/tools/linux/openvpn/openvpn_arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/netif/program_socket_mark.h"

namespace korvel::platform::win::tools {
namespace {

using Args = std::vector<std::string>;

const std::string kMark = std::to_string(netif::kProgramSocketMark);

TEST(OpenVpnArguments, TurnsTheWindowsAdapterIntoTheLinuxDeviceOfTheSameName) {
  // The driver option and its value give way to --disable-dco, and --dev-node becomes --dev plus
  // --dev-type tun. The second case names no driver, so its result has no --disable-dco.
  EXPECT_EQ(linuxOpenVpnArguments({"--config", "/p/openvpn.ovpn", "--script-security", "1", "--windows-driver",
                                   "wintun", "--dev-node", "KorvelVPN-OVPN", "--log", "/v/openvpn.log", "--verb", "3"}),
            (Args{"--config", "/p/openvpn.ovpn", "--script-security", "1", "--mark", kMark, "--disable-dco", "--dev",
                  "KorvelVPN-OVPN", "--dev-type", "tun", "--log", "/v/openvpn.log", "--verb", "3"}));
  // Other options pass in their order; the device comes where its option stood.
  EXPECT_EQ(linuxOpenVpnArguments({"--dev-node", "tun-a", "--config", "c", "--pull"}),
            (Args{"--dev", "tun-a", "--dev-type", "tun", "--config", "c", "--script-security", "1", "--mark", kMark,
                  "--pull"}));
}

TEST(OpenVpnArguments, TheLevelThatRunsNoScriptAndTheProgramsMarkFollowTheProfileWhateverTheCommandLineSays) {
  // A given level of 1 is taken from where it stood and written once after the profile, so all
  // three orders end in the same list.
  const Args expected{"--config", "c", "--script-security", "1", "--mark", kMark, "--verb", "3"};
  const Args given[] = {
      {"--config", "c", "--verb", "3"},
      {"--script-security", "1", "--config", "c", "--verb", "3"},
      {"--config", "c", "--verb", "3", "--script-security", "1"},
  };
  for (const Args& args : given) {
    EXPECT_EQ(linuxOpenVpnArguments(args), expected) << ::testing::PrintToString(args);
  }
}

TEST(OpenVpnArguments, RefusesACommandLineThatWouldStartOpenVpnWithoutWhatTheBridgeMeant) {
  // Among the incomplete lines, "--config --verb 3" shows that an option's name is not taken as
  // the value of the one before it. The level has to be the exact text 1: "01" is refused although
  // it is the same number.
  const Args refused[] = {
      {},
      {"--log", "l", "--verb", "3"},
      {"--config"},
      {"--config", "--verb", "3"},
      {"--config", "c", "--dev-node"},
      {"--config", "c", "--dev-node", ""},
      {"--config", "c", "--windows-driver", "--dev-node", "x"},
      // A second profile would be read after the script level.
      {"--config", "c", "--config", "d"},
      {"--config", "c", "--script-security", "2"},
      {"--config", "c", "--script-security", "3"},
      {"--config", "c", "--script-security"},
      {"--config", "c", "--script-security", "01"},
      // A mark of its own would replace the program's.
      {"--config", "c", "--mark", "7"},
      {"--mark", "7", "--config", "c"},
      // Programs or code openvpn would run.
      {"--config", "c", "--up", "/x"},
      {"--config", "c", "--down", "/x"},
      {"--config", "c", "--route-up", "/x"},
      {"--config", "c", "--route-pre-down", "/x"},
      {"--config", "c", "--ipchange", "/x"},
      {"--config", "c", "--plugin", "/x.so"},
      {"--config", "c", "--tls-verify", "/x"},
      {"--config", "c", "--auth-user-pass-verify", "/x", "via-env"},
      {"--config", "c", "--learn-address", "/x"},
      {"--config", "c", "--client-connect", "/x"},
      {"--config", "c", "--client-disconnect", "/x"},
      {"--config", "c", "--iproute", "/x"},
      {"--config", "c", "--engine", "dynamic"},
      {"--config", "c", "--providers", "legacy"},
      {"--config", "c", "--pkcs11-providers", "/x.so"},
  };
  for (const Args& args : refused) {
    // The printed arguments tell which entry failed, since the table has no names.
    EXPECT_EQ(linuxOpenVpnArguments(args), std::nullopt) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace korvel::platform::win::tools
