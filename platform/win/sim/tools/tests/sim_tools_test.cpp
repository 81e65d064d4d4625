#include "platform/win/sim/tools/sim_tools.h"

#include <gtest/gtest.h>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::u16string>;

const std::u16string kVpn = u"C:\\Program Files\\KorvelVPN\\vpn\\";

class SimToolsTest : public ::testing::Test {
 protected:
  SimToolsTest() { tools.install(); }

  // Starts `program` in the vpn folder with `arguments`, as the bridge builds them.
  ProcessStartResult start(const std::u16string& program, const Args& arguments) {
    ProcessStartRequest request;
    request.commandLine = *buildCommandLine(kVpn + program, arguments);
    return port->start(request);
  }

  time::VirtualClock clock;
  SimHost host{clock};
  SimTools& tools = host.facet<SimTools>();
  SimProcesses& processes = host.facet<SimProcesses>();
  std::unique_ptr<ProcessPort> port = makeSimProcessPort(host);
};

struct RecognitionCase {
  const char* name;
  std::u16string program;
  Args arguments;
  ToolCallKind kind;
  std::vector<std::u16string> operands;
};

class ToolCommandLines : public SimToolsTest, public ::testing::WithParamInterface<RecognitionCase> {};

TEST_P(ToolCommandLines, AreRecognisedExactly) {
  const auto& c = GetParam();
  ASSERT_TRUE(start(c.program, c.arguments).process);
  ASSERT_EQ(tools.calls().size(), 1u);
  EXPECT_EQ(tools.calls()[0].kind, c.kind);
  EXPECT_EQ(tools.calls()[0].operands, c.operands);
}

const std::u16string kConf = u"C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf";

INSTANTIATE_TEST_SUITE_P(
    Golden, ToolCommandLines,
    ::testing::Values(
        RecognitionCase{"wireguardInstall", u"wireguard.exe", {u"/installtunnelservice", kConf},
                        ToolCallKind::wireguardInstall, {kConf}},
        RecognitionCase{"wireguardUninstall", u"wireguard.exe", {u"/uninstalltunnelservice", u"KorvelVPN"},
                        ToolCallKind::wireguardUninstall, {}},
        RecognitionCase{"awgInstall", u"amneziawg.exe",
                        {u"/installtunnelservice", u"C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf"},
                        ToolCallKind::awgInstall, {u"C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf"}},
        RecognitionCase{"awgUninstall", u"amneziawg.exe", {u"/uninstalltunnelservice", u"KorvelVPN-AWG"},
                        ToolCallKind::awgUninstall, {}},
        RecognitionCase{"tapctlDelete", u"tapctl.exe", {u"delete", u"KorvelVPN-OVPN"}, ToolCallKind::tapctlDelete, {}},
        RecognitionCase{"tapctlCreate", u"tapctl.exe", {u"create", u"--hwid", u"wintun", u"--name", u"KorvelVPN-OVPN"},
                        ToolCallKind::tapctlCreate, {}},
        RecognitionCase{"openvpn", u"openvpn.exe",
                        {u"--config", u"C:\\P\\openvpn.ovpn", u"--script-security", u"1", u"--windows-driver",
                         u"wintun", u"--dev-node", u"KorvelVPN-OVPN", u"--log", u"C:\\vpn\\openvpn.log", u"--verb",
                         u"3"},
                        ToolCallKind::openvpnRun, {u"C:\\P\\openvpn.ovpn", u"C:\\vpn\\openvpn.log"}},
        RecognitionCase{"xray", u"xray.exe", {u"run", u"-config", u"C:\\P\\active_config.json"}, ToolCallKind::xrayRun,
                        {u"C:\\P\\active_config.json"}},
        RecognitionCase{"tun2socks", u"tun2socks.exe",
                        {u"-device", u"tun://wintun", u"-proxy", u"socks5://127.0.0.1:10808", u"-loglevel", u"debug"},
                        ToolCallKind::tun2socksRun, {u"10808"}},
        // Near misses are not the call they resemble.
        RecognitionCase{"otherTunnel", u"wireguard.exe", {u"/uninstalltunnelservice", u"Other"},
                        ToolCallKind::unrecognised, {}},
        RecognitionCase{"smuggledArgument", u"wireguard.exe", {u"/installtunnelservice", u"a.conf\" /x \"b.conf"},
                        ToolCallKind::wireguardInstall, {u"a.conf\" /x \"b.conf"}},
        RecognitionCase{"extraArgument", u"tapctl.exe", {u"delete", u"KorvelVPN-OVPN", u"more"},
                        ToolCallKind::unrecognised, {}},
        RecognitionCase{"badPort", u"tun2socks.exe",
                        {u"-device", u"tun://wintun", u"-proxy", u"socks5://127.0.0.1:70000", u"-loglevel", u"debug"},
                        ToolCallKind::unrecognised, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimToolsTest, ScriptedFailuresAndTheDefaultsOfShortAndLongLivedTools) {
  tools.script(ToolCallKind::wireguardInstall, {.exitCode = 1, .runsFor = 500ms});
  tools.script(ToolCallKind::tapctlCreate, {.runsFor = std::nullopt});
  int effects = 0;
  tools.onCall(ToolCallKind::wireguardInstall, [&](const ToolCall&) { ++effects; });

  auto install = start(u"wireguard.exe", {u"/installtunnelservice", kConf});
  auto uninstall = start(u"wireguard.exe", {u"/uninstalltunnelservice", u"KorvelVPN"});
  auto hanging = start(u"tapctl.exe", {u"create", u"--hwid", u"wintun", u"--name", u"KorvelVPN-OVPN"});
  auto xray = start(u"xray.exe", {u"run", u"-config", u"C:\\P\\active_config.json"});
  auto unknown = start(u"xray.exe", {u"version"});
  clock.advance(1s);

  EXPECT_EQ(effects, 1);
  EXPECT_EQ(port->exitCode(*install.process).exitCode, 1u);
  EXPECT_EQ(port->exitCode(*uninstall.process).exitCode, 0u);
  EXPECT_EQ(port->exitCode(*hanging.process).exitCode, kStillActive);
  EXPECT_EQ(port->exitCode(*xray.process).exitCode, kStillActive);
  EXPECT_EQ(port->exitCode(*unknown.process).exitCode, 1u);
}

TEST_F(SimToolsTest, WstunnelIsNotShippedAndAToolMayFailToStart) {
  auto wstunnel = start(u"wstunnel.exe", {u"client"});
  EXPECT_FALSE(wstunnel.process);
  EXPECT_EQ(wstunnel.error, code(Win32Error::fileNotFound));
  processes.failStart("openvpn.exe", code(Win32Error::accessDenied));
  EXPECT_EQ(start(u"openvpn.exe", {}).error, code(Win32Error::accessDenied));
  EXPECT_TRUE(tools.calls().empty());
}

}  // namespace
}  // namespace korvel::platform::win::sim
