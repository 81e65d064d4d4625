/*
 * Measures downloads, their CPU cost and round trips beside a download through the tunnel's pools
 * and through channels of one ssh connection, first without packet loss and then with it. run()
 * starts the ssh master, sets up one opener for the tunnel and one for ssh, and gives the legs
 * turns in each round. The traffic runs inside the client namespace, while CPU time is read from
 * the processes at both ends. Each leg keeps separate Samples for the clean and the lossy path,
 * from which print() builds medians and ratios to ssh.
 */
#include "testing/live/bench/pools_bench.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "testing/live/bench/bench_openers.h"
#include "testing/live/bench/bench_table.h"
#include "testing/live/bench/bench_traffic.h"
#include "testing/live/bench/busy_load.h"
#include "testing/live/bench/carrier_loss.h"
#include "testing/live/bench/persistent_ssh.h"
#include "testing/live/bench/process_cpu.h"
#include "testing/live/bench/ssh_stdio_opener.h"
#include "testing/support/bench_stats.h"
#include "testing/world/world_network.h"

namespace korvel::testing::live {

namespace {

using namespace std::chrono_literals;

// The ssh master's one local forward, to the hello service: it accepts once the login is done.
constexpr std::uint16_t kMasterForwardPort = 9290;
// What a pool's tunnel logs once its carriers are up, with the protocol that won.
constexpr std::string_view kCarrierReady = "carrier ready, protocol ";

// Each vector gets at most one value a round; a failed measure adds none, so lengths can differ.
struct Samples {
  std::vector<double> rate, clientCpu, farCpu, rttP50, rttP99, besideRate;
  std::string protocol;  // as the tunnel said, for the pool legs
  int failures = 0;
};

struct Leg {
  std::string name;
  std::string mode;  // the start mode of a pool leg; empty: the ssh anchor
  Samples clean, lossy;
};

// The last "carrier ready, protocol ..." of `log` after `from`, to the line's end (at most
// 80 characters); else "not logged".
std::string reportedProtocol(const std::string& log, std::size_t from) {
  // Takes the latest such line, and only if it lies after `from`: a line from an earlier leg's
  // connect must not be reported for this one.
  const std::size_t at = log.rfind(kCarrierReady);
  if (at == std::string::npos || at < from) return "not logged";
  const std::size_t start = at + kCarrierReady.size();
  const std::size_t end = log.find('\n', start);
  // A line without its newline yet runs to the end of the log.
  return log.substr(start, std::min<std::size_t>((end == std::string::npos ? log.size() : end) - start, 80));
}

// The node's carrier processes now, by protocol: the node program serves one carrier a
// process, with "--draxo2" for protocol 2 ("--broker" is the broker, no carrier).
struct NodeCarriers {
  int p1 = 0, p2 = 0;
  std::string text() const { return "node carriers p1=" + std::to_string(p1) + " p2=" + std::to_string(p2); }
};

NodeCarriers nodeCarriers(const std::string& providerNamespace) {
  NodeCarriers n;
  for (int pid : world::WorldNetwork::processesIn(providerNamespace)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    // The kernel separates the arguments in cmdline with NUL bytes, so reading up to each '\0'
    // splits them, spaces included.
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    // A process that ended since the listing gives no arguments and is passed over. Matching the
    // end of the name accepts any folder before it.
    if (args.empty() || !args.front().ends_with("korvel_draxo_node")) continue;
    if (std::find(args.begin(), args.end(), "--broker") != args.end()) continue;
    // "korvel_draxo_node --draxo2" raises p2; the same program without that argument raises p1.
    ++(std::find(args.begin(), args.end(), "--draxo2") != args.end() ? n.p2 : n.p1);
  }
  return n;
}

class PoolsBench {
 public:
  PoolsBench(world::World& w, LiveClient& client, const BenchServers& services, const PoolsBenchOptions& o)
      : _w(w), _client(client), _services(services), _o(o) {}

  int run() {
    const world::WorldSettings& s = _w.settings();
    const BenchPorts destinationPorts = [this](BenchService service) { return _services.port(service); };
    // The master and the opener must use the same path, as it is how the opener's ssh finds the
    // connection.
    const std::string controlPath = _w.settings().workFolder() + "/bench-ssh.ctl";
    // The forward is there to show that the login is done: with the SOCKS port 0 and no forward,
    // start() would have no port to wait for.
    auto ssh = PersistentSsh::start(_w, _o.ssh, _o.cipher,
                                    {{kMasterForwardPort, s.destinationAddress, _services.port(BenchService::hello)}},
                                    0, 30s, controlPath);
    if (!ssh) {
      std::fprintf(stderr, "ssh cannot log in: %s\n", ssh.error().message().c_str());
      return 2;
    }
    _sshPid = (*ssh)->pid();
    _tunnelOpen = tcpOpener(s.destinationAddress, destinationPorts);
    _sshOpen = sshStdioOpener(_o.ssh, controlPath, s.destinationAddress, destinationPorts);

    // "ssh -W" must stay last, since print() takes the last leg as the one to divide by.
    _legs = {{"protocol 1", "d1", {}, {}}, {"protocol 2", "d2", {}, {}}, {"hybrid", "auto", {}, {}}, {"ssh -W", "", {}, {}}};
    // The loss is held in thousandths, so 5 prints as 0.5%.
    std::printf("%llu MiB per download, %d rounds, %d round trips beside a download, loss 0 and %.1f%%, %s for ssh\n",
                static_cast<unsigned long long>(_o.mib), _o.rounds, _o.roundTrips, _o.lossPermille / 10.0,
                _o.cipher.c_str());
    _loadBefore = machineLoad();
    // An optional, so that reset() can end the busy threads after the last turn and before the
    // load averages are read again.
    std::optional<BusyLoad> load(std::in_place, _o.load);
    std::printf("%s, machine load averages %s\n", loadText(_o.load).c_str(), _loadBefore.c_str());
    std::fflush(stdout);
    // All clean rounds come before the lossy ones, and the loss is set once for each pass. The ssh
    // connection is not renewed between them, while a pool leg connects anew in each turn.
    for (const bool lossy : {false, true}) {
      const int permille = lossy ? _o.lossPermille : 0;
      // Without the right loss the figures would stand under a wrong heading, so an error ends the
      // run with no table.
      if (runtime::Error e = setCarrierLoss(_w.network().client(), s.nodeAddress, permille)) {
        std::fprintf(stderr, "nftables: %s\n", e.message().c_str());
        return 2;
      }
      for (int r = 1; r <= _o.rounds; ++r) {
        for (std::size_t i = 0; i < _legs.size(); ++i) {
          // Shifts the start by one leg a round, the same way in both passes, so a leg meets the
          // same order with and without loss.
          Leg& leg = _legs[(i + static_cast<std::size_t>(r)) % _legs.size()];
          turn(leg, lossy ? leg.lossy : leg.clean, r, permille);
        }
      }
    }
    load.reset();
    _loadAfter = machineLoad();
    // Takes the loss off again, so that it does not outlast the measures in the client namespace.
    setCarrierLoss(_w.network().client(), s.nodeAddress, 0);
    print();
    bool ok = true;
    for (const Leg& leg : _legs) ok = ok && leg.clean.failures == 0 && leg.lossy.failures == 0;
    return ok ? 0 : 1;
  }

 private:
  // One leg's turn in a round: connect (a pool leg), the download, the round trips beside one.
  void turn(Leg& leg, Samples& into, int round, int permille) {
    // A failed connect skips the whole turn and counts once; after it, the download and the round
    // trips fail or succeed each on their own.
    const bool pool = !leg.mode.empty();
    const std::string label = "loss " + figure(permille / 10.0, "%.1f") + "% round " + std::to_string(round) + "  " +
                              leg.name;
    if (pool && !connect(leg, into, label)) return;
    const BenchOpener& open = pool ? _tunnelOpen : _sshOpen;
    // The process charged for the client side: the tunnel client for a pool leg, the ssh master
    // for the anchor.
    const pid_t worker = pool ? _client.pid() : _sshPid;

    // CPU time is read right before and after the download, outside the timed part, so the
    // difference covers little else than the transfer.
    const std::optional<double> cpuBefore = processCpuSeconds(worker);
    const std::map<int, double> farBefore = farEndCpu();
    // Shifting by 20 turns MiB into bytes: 100 becomes 104857600.
    auto seconds = inClient([&] { return timeDownload(open, _o.mib << 20); });
    const std::optional<double> cpuAfter = processCpuSeconds(worker);
    const double far = cpuSince(farBefore, farEndCpu());
    if (!seconds) {
      fail(into, label, "download", seconds.error().message());
    } else {
      // Figures use decimal units though the size is given in MiB: 104857600 bytes in 0.5 s are
      // 209.7 MB/s, and 0.21 CPU seconds for them are about 2.00 s/GB.
      const double bytes = static_cast<double>(_o.mib << 20);
      into.rate.push_back(bytes / 1e6 / *seconds);
      // Left out when either reading failed, as there is no difference to take.
      if (cpuBefore && cpuAfter) into.clientCpu.push_back((*cpuAfter - *cpuBefore) / (bytes / 1e9));
      into.farCpu.push_back(far / (bytes / 1e9));
      std::printf("%-30s download %8.1f MB/s  client %6.2f CPU s/GB  far end %6.2f CPU s/GB\n", label.c_str(),
                  into.rate.back(), into.clientCpu.empty() ? 0.0 : into.clientCpu.back(), into.farCpu.back());
      std::fflush(stdout);
    }

    runtime::Result<RoundTripsBesideBulk> beside =
        inClient([&] { return timeRoundTripsBesideDownload(open, _o.roundTrips); });
    if (!beside) {
      fail(into, label, "round trips beside a download", beside.error().message());
    } else {
      // Percentiles are taken within a round, so the table shows the median of the rounds' p99 and
      // not a p99 over all round trips.
      into.rttP50.push_back(percentile(beside->micros, 0.50));
      into.rttP99.push_back(percentile(beside->micros, 0.99));
      into.besideRate.push_back(beside->bulkRate);
      std::printf("%-30s beside a download (%7.1f MB/s): round trip p50 %8.1f us  p99 %8.1f us\n", label.c_str(),
                  beside->bulkRate, into.rttP50.back(), into.rttP99.back());
      std::fflush(stdout);
    }
    if (pool) {
      const ControlAnswer down = _client.disconnect();
      if (!down.ok()) fail(into, label, "disconnect", down.output);
    }
  }

  bool connect(const Leg& leg, Samples& into, const std::string& label) {
    // Marks where the log stands before the connect, so that what this connect writes can be told
    // from earlier output.
    const std::size_t from = _client.runOutput().size();
    const ControlAnswer answer = _client.control({std::string(R"(connect {"service":")") + kLiveService +
                                                  R"(","wait":true,"draxo_mode":")" + leg.mode + R"("})"});
    if (!answer.ok() || _client.state() != "connected") {
      fail(into, label, "connect", answer.output);
      // Shown once in a run, so repeated failures do not bury the other lines.
      if (!_shownConnectLog) {
        // The first failed connect's own log lines, to see why.
        _shownConnectLog = true;
        const std::string log = _client.runOutput();
        // substr throws if it starts past the end, hence the min. Of a long log only the last 6000
        // characters are printed.
        const std::string own = log.substr(std::min(from, log.size()));
        std::fprintf(stderr, "its log:\n%s\n", own.substr(own.size() > 6000 ? own.size() - 6000 : 0).c_str());
      }
      _client.disconnect();
      return false;
    }
    // Every carrier of the pool up before the clock: a moment's settling, as a user's first
    // download comes a while after the connect.
    std::this_thread::sleep_for(2s);
    // Read after the pause, when the carriers have had time to log and to appear among the node's
    // processes.
    const std::string protocol = reportedProtocol(_client.runOutput(), from) + ", " +
                                 nodeCarriers(_w.settings().providerNamespace()).text();
    // Gathers the different reports of a leg's rounds, joined with " / ". One already contained in
    // the text is not added again, and nothing more is added once it holds 400 characters.
    if (into.protocol.empty()) {
      into.protocol = protocol;
    } else if (into.protocol.find(protocol) == std::string::npos && into.protocol.size() < 400) {
      into.protocol += " / " + protocol;
    }
    std::printf("%-30s connected, protocol %s\n", label.c_str(), protocol.c_str());
    std::fflush(stdout);
    return true;
  }

  // Runs `run` inside the client namespace and hands back its result. `run` must return a
  // runtime::Result, since the starting value and a failure to enter the namespace are both
  // returned as its error.
  template <class F>
  auto inClient(F run) -> decltype(run()) {
    decltype(run()) result = runtime::Error::make(runtime::ErrorKind::other, "not run");
    if (runtime::Error entered = _w.network().client().runInside([&] { result = run(); })) return entered;
    return result;
  }

  std::map<int, double> farEndCpu() const {
    return cpuByProcess(world::WorldNetwork::processesIn(_w.settings().providerNamespace()));
  }

  void fail(Samples& into, const std::string& label, const char* what, const std::string& why) {
    ++into.failures;
    std::fprintf(stderr, "%s %s failed: %s\n", label.c_str(), what, why.c_str());
  }

  void print() const {
    BenchTable table;
    table.header = {"measure, " + loadText(_o.load)};
    for (const Leg& leg : _legs) table.header.push_back(leg.name);
    for (std::size_t i = 0; i + 1 < _legs.size(); ++i) table.header.push_back(_legs[i].name + " / ssh -W");
    // Relies on the order set in run().
    const Leg& anchor = _legs.back();
    for (const bool lossy : {false, true}) {
      const std::string loss = "loss " + figure(lossy ? _o.lossPermille / 10.0 : 0.0, "%.1f") + "%: ";
      auto of = [lossy](const Leg& leg) -> const Samples& { return lossy ? leg.lossy : leg.clean; };
      // The format is passed in because the units differ: whole microseconds, but two decimals for
      // CPU seconds.
      auto row = [&](const std::string& measure, std::vector<double> Samples::*field, const char* format) {
        std::vector<std::string> cells{loss + measure};
        for (const Leg& leg : _legs) {
          const std::vector<double>& v = of(leg).*field;
          cells.push_back(v.empty() ? "-" : figure(median(v), format));
        }
        for (std::size_t i = 0; i + 1 < _legs.size(); ++i) {
          const std::vector<double>& a = of(_legs[i]).*field;
          const std::vector<double>& b = of(anchor).*field;
          // Leg over ssh, so above 1 is better for the MB/s rows and below 1 for CPU and round
          // trips. Without values on both sides, or with a zero median to divide by, the cell is
          // "-".
          cells.push_back(a.empty() || b.empty() || median(b) == 0 ? "-" : figure(median(a) / median(b), "%.2fx"));
        }
        table.rows.push_back(cells);
      };
      row("download (MB/s)", &Samples::rate, "%.1f");
      row("download: client CPU (s/GB)", &Samples::clientCpu, "%.2f");
      row("download: far end CPU (s/GB)", &Samples::farCpu, "%.2f");
      row("round trip p50 beside a download (us)", &Samples::rttP50, "%.0f");
      row("round trip p99 beside a download (us)", &Samples::rttP99, "%.0f");
      row("the download beside them (MB/s)", &Samples::besideRate, "%.1f");
    }
    std::printf("\nmedians of %d rounds, %s; machine load averages (1, 5, 15 min) %s before, %s after\n\n%s\n",
                _o.rounds, loadText(_o.load).c_str(), _loadBefore.c_str(), _loadAfter.c_str(),
                table.markdown().c_str());
    for (const Leg& leg : _legs) {
      // The ssh leg never goes through connect(), so it has no protocol to show.
      if (leg.mode.empty()) continue;
      std::printf("%s (draxo_mode %s): protocol %s on the clean path, %s with loss\n", leg.name.c_str(),
                  leg.mode.c_str(), leg.clean.protocol.empty() ? "-" : leg.clean.protocol.c_str(),
                  leg.lossy.protocol.empty() ? "-" : leg.lossy.protocol.c_str());
    }
    for (const Leg& leg : _legs) {
      if (leg.clean.failures + leg.lossy.failures > 0) {
        std::printf("%s: %d measures failed (see above)\n", leg.name.c_str(), leg.clean.failures + leg.lossy.failures);
      }
    }
  }

  world::World& _w;
  LiveClient& _client;
  const BenchServers& _services;
  // Kept by reference like the three above, so all four must outlive the bench.
  const PoolsBenchOptions& _o;
  pid_t _sshPid = -1;
  bool _shownConnectLog = false;
  std::string _loadBefore, _loadAfter;
  // Set in run() once ssh is up, before the first turn uses them.
  BenchOpener _tunnelOpen, _sshOpen;
  std::vector<Leg> _legs;
};

}  // namespace

int runPoolsBench(world::World& world, LiveClient& client, const BenchServers& services, const PoolsBenchOptions& o) {
  return PoolsBench(world, client, services, o).run();
}

}  // namespace korvel::testing::live
