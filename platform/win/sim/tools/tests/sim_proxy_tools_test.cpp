#include "platform/win/sim/tools/sim_proxy_tools.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/net/loopback_probe_port.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_hysteria_library.h"
#include "platform/win/sim/tools/sim_tools.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::u16string>;

const std::u16string kVpn = u"C:\\Program Files\\KorvelVPN\\vpn\\";

class SimProxyToolsTest : public ::testing::Test {
 protected:
  SimProxyToolsTest() { tools.install(); }

  std::unique_ptr<ProcessHandle> start(const std::u16string& program, const Args& arguments) {
    ProcessStartRequest request;
    request.commandLine = *buildCommandLine(kVpn + program, arguments);
    return port->start(request).process;
  }
  bool wintunPresent() { return ip->aliasToLuid("wintun").ok(); }

  time::VirtualClock clock;
  SimHost host{clock};
  SimTools& tools = host.facet<SimTools>();
  SimProxyTools proxies{host};
  std::unique_ptr<ProcessPort> port = makeSimProcessPort(host);
  std::unique_ptr<LoopbackProbePort> probe = makeSimLoopbackProbePort(host);
  std::unique_ptr<IpHelperPort> ip = makeSimIpHelperPort(host);
};

TEST_F(SimProxyToolsTest, TheListenerAndTheAdapterComeAfterTheirTimesAndGoWithTheirProcesses) {
  proxies.script({.socksPort = 10807});
  auto xray = start(u"xray.exe", {u"run", u"-config", u"C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json"});
  auto adapter = start(u"tun2socks.exe", {u"-device", u"tun://wintun", u"-proxy", u"socks5://127.0.0.1:10807",
                                          u"-loglevel", u"debug"});
  ASSERT_TRUE(xray && adapter);
  EXPECT_FALSE(probe->accepts(10807));
  EXPECT_FALSE(wintunPresent());
  clock.advance(800ms);
  EXPECT_TRUE(probe->accepts(10807));
  EXPECT_FALSE(probe->accepts(10808));
  EXPECT_TRUE(wintunPresent());

  // Terminated, or ending by itself: what the process made goes with it.
  EXPECT_EQ(port->terminate(*adapter, 0), 0u);
  EXPECT_FALSE(wintunPresent());
  EXPECT_EQ(proxies.adapter(), 0u);
  tools.script(ToolCallKind::xrayRun, {.exitCode = 1, .runsFor = 100ms});
  auto shortXray = start(u"xray.exe", {u"run", u"-config", u"c.json"});
  EXPECT_EQ(port->terminate(*xray, 0), 0u);
  EXPECT_FALSE(probe->accepts(10807));
  clock.advance(1s);
  EXPECT_FALSE(proxies.listening());
}

TEST_F(SimProxyToolsTest, TheHysteriaLibraryLoadsFromTheFileSystemAndItsStopEndsAHandshake) {
  auto modules = makeSimModulePort(host);
  const std::string path = "C:\\Program Files\\KorvelVPN\\vpn\\quillon_core.dll";
  EXPECT_EQ(modules->probe(path).presence, ModulePresence::missing);
  host.facet<SimFileSystem>().putFile(path, {'M', 'Z'});
  auto loaded = modules->load(path);
  ASSERT_TRUE(loaded.module);
  auto* start = reinterpret_cast<char* (*)(const char*, const char*)>(modules->symbol(*loaded.module, "HysteriaStart"));
  auto* stop = reinterpret_cast<void (*)()>(modules->symbol(*loaded.module, "HysteriaStop"));
  auto* freeString = reinterpret_cast<void (*)(char*)>(modules->symbol(*loaded.module, "HysteriaFreeString"));
  ASSERT_TRUE(start && stop && freeString);
  EXPECT_FALSE(modules->symbol(*loaded.module, "Other"));

  auto& hysteria = host.facet<SimHysteriaLibrary>();
  auto& waits = host.facet<SimWaits>();
  hysteria.script({.handshake = std::nullopt});
  std::string reply;
  std::thread handshake([&] {
    SimWaits::WaitScope scope(waits);
    char* text = start("server: a:1\n", "127.0.0.1:0");
    reply = text;
    freeString(text);
  });
  ASSERT_TRUE(waits.awaitParked(1));
  stop();
  handshake.join();
  EXPECT_EQ(reply, "ERR stopped");
  EXPECT_FALSE(hysteria.running());
  EXPECT_EQ(hysteria.outstandingAnswers(), 0);
}

}  // namespace
}  // namespace korvel::platform::win::sim
