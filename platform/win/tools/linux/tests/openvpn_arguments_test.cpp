#include "platform/win/tools/linux/openvpn/openvpn_arguments.h"

#include <gtest/gtest.h>

namespace korvel::platform::win::tools {
namespace {

using Args = std::vector<std::string>;

TEST(OpenVpnArguments, TurnsTheWindowsAdapterIntoTheLinuxDeviceOfTheSameName) {
  EXPECT_EQ(linuxOpenVpnArguments({"--config", "/p/openvpn.ovpn", "--windows-driver", "wintun", "--dev-node",
                                   "KorvelVPN-OVPN", "--log", "/v/openvpn.log", "--verb", "3"}),
            (Args{"--config", "/p/openvpn.ovpn", "--disable-dco", "--dev", "KorvelVPN-OVPN", "--dev-type", "tun",
                  "--log", "/v/openvpn.log", "--verb", "3"}));
  // Other options pass in their order; the device comes where its option stood.
  EXPECT_EQ(linuxOpenVpnArguments({"--dev-node", "tun-a", "--config", "c", "--pull"}),
            (Args{"--dev", "tun-a", "--dev-type", "tun", "--config", "c", "--pull"}));
  EXPECT_EQ(linuxOpenVpnArguments({"--config", "c"}), (Args{"--config", "c"}));
}

TEST(OpenVpnArguments, RefusesACommandLineThatWouldStartOpenVpnWithoutWhatTheBridgeMeant) {
  const Args refused[] = {
      {},
      {"--log", "l", "--verb", "3"},
      {"--config"},
      {"--config", "--verb", "3"},
      {"--config", "c", "--dev-node"},
      {"--config", "c", "--dev-node", ""},
      {"--config", "c", "--windows-driver", "--dev-node", "x"},
  };
  for (const Args& args : refused) {
    EXPECT_EQ(linuxOpenVpnArguments(args), std::nullopt) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace korvel::platform::win::tools
