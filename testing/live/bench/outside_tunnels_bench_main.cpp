// The whole client's WireGuard and OpenVPN tunnels beside Debian's own tools run by hand
// with the same configurations, in one world, for figures. The legs, each brought up in the
// client namespace for its measure and taken down after it (each takes the namespace's
// default route, so one runs at a time):
//   korvel wireguard   korvel_vpn connects the account's WireGuard service over its control
//                      socket (its bridge, the wireguard.exe of its vpn folder);
//   wg by hand         the served WireGuard configuration set up as wg-quick does
//                      (HandWireGuard: wireguard-go, `wg setconf`, addresses and routes);
//   korvel openvpn     korvel_vpn connects the account's OpenVPN service;
//   openvpn by hand    `openvpn --config <profile>` (HandOpenVpn) with the profile korvel_vpn
//                      runs: the served one with the MTU lines the app adds to a profile
//                      without them (tun-mtu and mssfix 1300, applyMobileSafeOpenVpnMtu);
//   openvpn by hand, served profile   the same with the served profile as it is (an MTU of
//                      1500), for what the app's MTU costs.
// Measured, the legs taking turns to go first in each round, medians over the rounds: MB/s
// of one download from the destination (the payload made before any clock starts), with CPU
// seconds per GB in the client namespace (every process there: korvel_vpn and what it
// started, or the hand-run tool) and at the far end (every process in the provider
// namespace: the world's wireguard-go or openvpn server), read from /proc/<pid>/stat.
// The figures go out as a markdown table with each client leg's ratio to its hand-run twin
// (the same configuration).
//
//   korvel_outside_tunnels_bench [--mib=256] [--rounds=3]
//
// Needs root, /dev/net/tun, wireguard-go, wireguard-tools and openvpn; the world's names are
// the environment's (KORVEL_WORLD_*) with the prefix "kvobench".

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "testing/live/bench/bench_openers.h"
#include "testing/live/bench/bench_servers.h"
#include "testing/live/bench/bench_table.h"
#include "testing/live/bench/bench_traffic.h"
#include "testing/live/bench/process_cpu.h"
#include "testing/live/hand_tunnels.h"
#include "testing/live/live_client.h"
#include "testing/support/bench_stats.h"
#include "testing/world/world.h"
#include "testing/world/world_network.h"
#include "testing/world/world_stop_signal.h"

namespace live = korvel::testing::live;
namespace world = korvel::testing::world;
using korvel::testing::median;
using live::BenchService;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kServicePortBase = 9300;

struct Options {
  std::uint64_t mib = 256;
  int rounds = 3;
};

const char* kUsage = "korvel_outside_tunnels_bench [--mib=256] [--rounds=3]\n";

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "%s wants --name=value\n%s", word.c_str(), kUsage);
      return false;
    }
    const std::string value = word.substr(equals + 1);
    word = word.substr(0, equals);
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || n < 1) {
      std::fprintf(stderr, "%s wants a whole number of at least 1\n", word.c_str());
      return false;
    }
    if (word == "--mib") {
      o.mib = static_cast<std::uint64_t>(n);
    } else if (word == "--rounds") {
      o.rounds = static_cast<int>(n);
    } else {
      std::fprintf(stderr, "unknown option %s\n%s", word.c_str(), kUsage);
      return false;
    }
  }
  return true;
}

// A leg: how it comes up (a handle that takes it down when it goes, or why not), and its
// samples, one a round.
struct Leg {
  std::string name;
  int twin = -1;  // the hand-run leg with the same configuration, for a client leg
  std::function<std::string(std::shared_ptr<void>&)> up;
  std::vector<double> rate, clientCpu, farCpu;
  bool failed = false;
};

double cpuOf(const std::string& namespaceName) {
  return live::processesCpuSeconds(world::WorldNetwork::processesIn(namespaceName));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) return 2;
  if (::geteuid() != 0) {
    std::fprintf(stderr, "the world's namespaces need root\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  world::WorldSettings settings = world::worldSettingsFromEnvironment("kvobench");
  world::removeWorldOnStopSignal(settings);
  auto made = world::World::create(settings);
  if (!made) {
    std::fprintf(stderr, "the world cannot be made: %s\n", made.error().message().c_str());
    return 2;
  }
  world::World& w = **made;
  if (!w.outsideTunnelsUnavailable().empty()) {
    std::fprintf(stderr, "the world has no WireGuard peer or OpenVPN server: %s\n",
                 w.outsideTunnelsUnavailable().c_str());
    return 2;
  }
  auto servers = live::BenchServers::start(w.network().destination(), kServicePortBase);
  if (!servers) {
    std::fprintf(stderr, "the destination's services cannot start: %s\n", servers.error().message().c_str());
    return 2;
  }
  const live::BenchServers& services = **servers;
  const live::BenchOpener open =
      live::tcpOpener(settings.destinationAddress, [&services](BenchService s) { return services.port(s); });

  live::LiveClient client(w);
  std::string failure;
  if (!client.start(failure)) {
    std::fprintf(stderr, "korvel_vpn cannot start: %s\n%s\n", failure.c_str(), client.output().c_str());
    return 2;
  }
  const auto wireguardConfig = live::servedArtefact(w, settings.wireGuardService, "wireguard", "peer1_conf");
  const auto openVpnProfile = live::servedArtefact(w, settings.openVpnService, "openvpn", "client_ovpn");
  if (!wireguardConfig || !openVpnProfile) {
    std::fprintf(stderr, "the served configurations cannot be fetched: %s\n",
                 (!wireguardConfig ? wireguardConfig.error() : openVpnProfile.error()).message().c_str());
    return 2;
  }

  // The client's connect; its handle disconnects.
  auto clientLeg = [&client](const std::string& service, const std::string& protocol) {
    return [&client, service, protocol](std::shared_ptr<void>& handle) -> std::string {
      const live::ControlAnswer on = client.control(
          {R"(connect {"service":")" + service + R"(","protocol":")" + protocol + R"(","wait":true})"});
      if (!on.ok()) return "the connect failed: " + on.output;
      handle = std::shared_ptr<void>(nullptr, [&client](void*) { client.disconnect(); });
      return {};
    };
  };
  auto handOpenVpn = [&w](std::string profile) {
    return [&w, profile](std::shared_ptr<void>& handle) -> std::string {
      auto tunnel = live::HandOpenVpn::start(w, profile);
      if (!tunnel) return tunnel.error().message();
      handle = std::shared_ptr<live::HandOpenVpn>(std::move(*tunnel));
      return {};
    };
  };
  std::vector<Leg> legs(5);
  legs[0].name = "korvel wireguard";
  legs[0].twin = 1;
  legs[0].up = clientLeg(settings.wireGuardService, "wireguard");
  legs[1].name = "wg by hand";
  legs[1].up = [&](std::shared_ptr<void>& handle) -> std::string {
    auto tunnel = live::HandWireGuard::start(w, *wireguardConfig);
    if (!tunnel) return tunnel.error().message();
    handle = std::shared_ptr<live::HandWireGuard>(std::move(*tunnel));
    return {};
  };
  legs[2].name = "korvel openvpn";
  legs[2].twin = 3;
  legs[2].up = clientLeg(settings.openVpnService, "openvpn");
  legs[3].name = "openvpn by hand";
  legs[3].up = handOpenVpn(korvel::app::VPNProtocolFactory::applyMobileSafeOpenVpnMtu(*openVpnProfile));
  legs[4].name = "openvpn by hand, served profile";
  legs[4].up = handOpenVpn(*openVpnProfile);

  const double bytes = static_cast<double>(o.mib << 20);
  const std::string clientNs = w.network().client().name();
  const std::string providerNs = w.network().provider().name();
  std::printf("%llu MiB down per run, %d rounds\n", static_cast<unsigned long long>(o.mib), o.rounds);
  std::fflush(stdout);
  for (int round = 1; round <= o.rounds; ++round) {
    for (std::size_t i = 0; i < legs.size(); ++i) {
      Leg& leg = legs[(i + static_cast<std::size_t>(round)) % legs.size()];
      std::shared_ptr<void> handle;
      if (const std::string why = leg.up(handle); !why.empty()) {
        leg.failed = true;
        std::fprintf(stderr, "round %d %s cannot come up: %s\n", round, leg.name.c_str(), why.c_str());
        continue;
      }
      // A short warm-up, unmeasured: the tunnel's first handshake is not the figure.
      std::optional<korvel::runtime::Result<double>> seconds;
      w.network().client().runInside([&] { seconds = live::timeDownload(open, 1 << 20); });
      seconds.reset();
      const double clientBefore = cpuOf(clientNs);
      const double farBefore = cpuOf(providerNs);
      const korvel::runtime::Error entered =
          w.network().client().runInside([&] { seconds = live::timeDownload(open, o.mib << 20); });
      const double clientCpu = cpuOf(clientNs) - clientBefore;
      const double farCpu = cpuOf(providerNs) - farBefore;
      handle.reset();
      if (entered || !seconds || !*seconds) {
        leg.failed = true;
        std::fprintf(stderr, "round %d %s download failed: %s\n", round, leg.name.c_str(),
                     entered ? entered.message().c_str()
                     : seconds ? seconds->error().message().c_str()
                               : "no result");
        continue;
      }
      const double took = **seconds;
      leg.rate.push_back(bytes / 1e6 / took);
      leg.clientCpu.push_back(clientCpu / (bytes / 1e9));
      leg.farCpu.push_back(farCpu / (bytes / 1e9));
      std::printf("round %d  %-32s %8.1f MB/s  client %6.2f CPU s/GB  far end %6.2f CPU s/GB\n", round,
                  leg.name.c_str(), leg.rate.back(), leg.clientCpu.back(), leg.farCpu.back());
      std::fflush(stdout);
    }
  }

  auto med = [](const std::vector<double>& v) { return v.empty() ? -1.0 : median(v); };
  auto cell = [](double v, const char* format) { return v < 0 ? std::string("-") : live::figure(v, format); };
  live::BenchTable table;
  table.header = {"leg", "download MB/s", "client CPU s/GB", "far end CPU s/GB",
                  "download vs by hand, same configuration"};
  for (const Leg& leg : legs) {
    const double ratio = leg.twin >= 0 && !leg.rate.empty() && !legs[leg.twin].rate.empty()
                             ? med(leg.rate) / med(legs[leg.twin].rate)
                             : -1;
    table.rows.push_back({leg.name, cell(med(leg.rate), "%.1f"), cell(med(leg.clientCpu), "%.2f"),
                          cell(med(leg.farCpu), "%.2f"), cell(ratio, "%.3f")});
  }
  std::printf("\nmedians of %d rounds\n\n%s", o.rounds, table.markdown().c_str());
  bool ok = true;
  for (const Leg& leg : legs) ok = ok && !leg.failed;
  return ok ? 0 : 1;
}
