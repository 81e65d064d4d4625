// korvel_tun2socks ("tun2socks.exe" in the vpn folder): the packet-to-proxy adapter. It
// creates the adapter the command line names, runs the userspace stack on it and hands
// every TCP flow (a CONNECT each) and every UDP flow (a UDP association each) to the SOCKS5
// listener (tun2socks_arguments.h has the command line); it
// runs until SIGTERM or SIGINT, or until the adapter goes away. Exit codes: 0 after a
// signal, 1 for a command line it does not run or an adapter it cannot make, 2 when the
// adapter went away.

#include <csignal>
#include <functional>
#include <future>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "platform/win/tools/linux/namespace_guard.h"
#include "platform/wintun/tun_adapter_library.h"
#include "tools/proxy_engines/adapter_pump.h"
#include "tools/proxy_engines/socks_flow_forwarder.h"
#include "tools/proxy_engines/socks_udp_forwarder.h"
#include "tools/proxy_engines/tun2socks_arguments.h"

namespace {

namespace engines = korvel::tools::proxy_engines;
namespace netstack = korvel::netstack;

constexpr const char* kProgram = "tun2socks";
constexpr const char* kUsage =
    "usage: tun2socks -device tun://<adapter> -proxy socks5://127.0.0.1:<port> [-loglevel debug|info|warning|error|silent]\n";
constexpr std::size_t kRingCapacity = 0x400000;
constexpr std::size_t kMtu = 1500;

int waitForSignalOrEnd(const engines::AdapterPump& pump) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  const timespec second{.tv_sec = 1, .tv_nsec = 0};
  for (;;) {
    if (sigtimedwait(&signals, nullptr, &second) > 0) return 0;
    if (!pump.running()) return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("korvel_tun2socks 1");
    return 0;
  }
  std::string error;
  const auto parsed = engines::parseTun2SocksArguments(arguments, &error);
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), kUsage);
    return 1;
  }
  if (!korvel::platform::win::tools::mayChangeNetwork()) return korvel::platform::win::tools::refuse(kProgram);

  // The signals that end the program are taken by the wait below, on no thread of the stack.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  korvel::platform::wintun::TunAdapterLibrary library;
  auto adapter = library.createAdapter(parsed->adapterName, korvel::platform::wintun::kTunnelType, std::nullopt);
  if (!adapter) {
    std::fprintf(stderr, "%s: cannot create the adapter \"%s\": %s\n", kProgram, parsed->adapterName.c_str(),
                 adapter.error().message().c_str());
    return 1;
  }
  auto session = (*adapter)->startSession(kRingCapacity);
  if (!session) {
    std::fprintf(stderr, "%s: cannot start the adapter's session: %s\n", kProgram, session.error().message().c_str());
    return 1;
  }

  const bool verbose = parsed->logLevel == engines::Tun2SocksLogLevel::debug;
  int code = 0;
  {
    korvel::runtime::Runtime runtime(korvel::time::SystemClock::instance(), {.threads = 2});
    netstack::ChannelLink::Options linkOptions;
    linkOptions.mtu = kMtu;
    auto link = std::make_shared<netstack::ChannelLink>(linkOptions);
    netstack::Stack::Options stackOptions;
    stackOptions.link = link;
    stackOptions.transports.push_back(netstack::tcp::tcpTransport());
    stackOptions.transports.push_back(netstack::UdpProtocol::factory());
    auto stack = netstack::Stack::create(runtime, std::move(stackOptions));
    auto tcp = stack->transportAs<netstack::tcp::TcpProtocol>(netstack::kProtocolTcp);
    auto udp = stack->transportAs<netstack::UdpProtocol>(netstack::kProtocolUdp);
    const auto flowLog = verbose ? std::function<void(const std::string&)>([](const std::string& line) {
      std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
    })
                                 : std::function<void(const std::string&)>();
    std::shared_ptr<engines::SocksFlowForwarder> forwarder;
    std::shared_ptr<engines::SocksUdpForwarder> datagrams;
    std::promise<void> installed;
    stack->post([&] {
      forwarder = engines::SocksFlowForwarder::install(
          runtime, *tcp, {.proxyHost = parsed->proxyHost, .proxyPort = parsed->proxyPort, .log = flowLog});
      datagrams = engines::SocksUdpForwarder::install(
          runtime, *udp, {.proxyHost = parsed->proxyHost, .proxyPort = parsed->proxyPort, .log = flowLog});
      installed.set_value();
    });
    installed.get_future().wait();
    auto pump = engines::AdapterPump::start(runtime, *session, link);
    if (!pump) {
      std::fprintf(stderr, "%s: cannot pump the adapter: %s\n", kProgram, pump.error().message().c_str());
      code = 1;
    } else {
      if (parsed->logLevel != engines::Tun2SocksLogLevel::silent) {
        std::fprintf(stderr, "%s: %s carries TCP and UDP to the SOCKS5 listener on port %u\n", kProgram,
                     (*adapter)->interfaceName().c_str(), static_cast<unsigned>(parsed->proxyPort));
      }
      code = waitForSignalOrEnd(**pump);
      (*pump)->stop();
    }
    stack->stop();
    link->close();
  }
  (*adapter)->close();
  return code;
}
