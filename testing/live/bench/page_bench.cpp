/*
 * Times page loads, small fetches and one large download through the tunnel's start modes and
 * through one ssh SOCKS proxy, then prints medians and ratios. run() logs ssh in once and gives
 * the legs their turns in an order that shifts by one each round. A turn connects if the leg is a
 * tunnel, measures with curl and the browser, and disconnects. Each measure that succeeds adds one
 * median a round to the leg's Samples, and print() takes the median of those. A failure is counted
 * on its leg and the run goes on, ending with exit code 1.
 */
#include "testing/live/bench/page_bench.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "testing/live/bench/bench_table.h"
#include "testing/live/bench/browser_page_load.h"
#include "testing/live/bench/busy_load.h"
#include "testing/live/bench/persistent_ssh.h"
#include "testing/support/bench_stats.h"
#include "testing/world/destination_web.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using testing::median;
using testing::percentile;

// ssh's SOCKS proxy in the client namespace: a port of the world's own namespace.
constexpr std::uint16_t kSocksPort = 9310;
// Both curl's limit for a page and the number of fetches in the six-fetch measures. The printed
// labels spell out "six", so they must change with it.
constexpr int kBrowserConnections = 6;
// 25 * 1024 bytes, the "25 KB" of the labels.
constexpr std::uint64_t kSmallFetch = 25600;
// One large download on one connection: the pace of a single stream once its window opened.
constexpr std::uint64_t kDownload = 50ull << 20;

// A failed measure adds no value for that round, so the vectors of one leg can differ in length
// and a vector can stay empty.
struct Samples {
  std::vector<double> http, https, six, sixOpens;  // milliseconds, one median a round
  std::vector<double> browserHttp, browserHttps;    // the browser's own load times, likewise
  std::vector<double> download;                    // MB/s, one median a round
  int failures = 0;
};

// An empty mode does more than name the ssh leg: turn() then skips connect and disconnect, and
// both curl and the browser are pointed at the SOCKS port.
struct Leg {
  std::string name;
  std::string mode;  // the start mode of a tunnel leg; empty: ssh -D
  Samples s;
};

class PageBench {
 public:
  PageBench(world::World& w, LiveClient& client, const PageBenchOptions& o) : _w(w), _client(client), _o(o) {}

  int run() {
    // The local `ssh` owns the connection, so it stays up until run() returns, beside the tunnel
    // legs too. No forwards are asked for; the SOCKS port alone shows that the login is done.
    auto ssh = PersistentSsh::start(_w, _o.ssh, _o.cipher, {}, kSocksPort, 30s);
    if (!ssh) {
      std::fprintf(stderr, "ssh cannot log in: %s\n", ssh.error().message().c_str());
      return 2;
    }
    // ssh -D must stay last: print() divides by the last leg and makes a ratio column for each leg
    // before it.
    _legs = {{"d1", "d1", {}}, {"d2", "d2", {}}, {"auto", "auto", {}}, {"ssh -D", "", {}}};
    // An empty string means the browser can be used. Otherwise it holds the reason, and the
    // browser's measures and table rows are left out without counting as failures.
    _browserMissing = browserUnavailable(_o.chromium);
    if (!_browserMissing.empty()) std::printf("no browser page loads: %s\n", _browserMissing.c_str());
    std::printf("a page of %d resources (HTTP/1.1, %d connections at a time), %d loads a round, %d rounds\n",
                _o.resources, kBrowserConnections, _o.loads, _o.rounds);
    // Read before the busy threads start, so that the "before" figure does not include them.
    _loadBefore = machineLoad();
    {
      // The block bounds the life of the busy threads: they run beside all turns and are gone
      // before the load averages are read again.
      const BusyLoad load(_o.load);
      std::printf("%s, machine load averages %s\n", loadText(_o.load).c_str(), _loadBefore.c_str());
      std::fflush(stdout);
      for (int r = 1; r <= _o.rounds; ++r) {
        // With four legs, round 1 starts at index 1 (d2, auto, ssh -D, d1) and round 4 at index 0
        // again, so no leg keeps the first place.
        for (std::size_t i = 0; i < _legs.size(); ++i) turn(_legs[(i + static_cast<std::size_t>(r)) % _legs.size()], r);
      }
    }
    _loadAfter = machineLoad();
    print();
    for (const Leg& leg : _legs) {
      if (leg.s.failures > 0) return 1;
    }
    return 0;
  }

 private:
  // A failed connect costs the leg its whole turn but counts as one failure. A failed measure does
  // not stop the ones after it.
  void turn(Leg& leg, int round) {
    const bool tunnel = !leg.mode.empty();
    const std::string label = "round " + std::to_string(round) + "  " + leg.name;
    if (tunnel && !connect(leg, label)) return;
    measure(leg, label, "page over HTTP", leg.s.http, [&] { return pageArgs(leg, false); });
    measure(leg, label, "page over HTTPS", leg.s.https, [&] { return pageArgs(leg, true); });
    if (_browserMissing.empty()) {
      measureBrowser(leg, label, false, leg.s.browserHttp);
      measureBrowser(leg, label, true, leg.s.browserHttps);
    }
    measure(leg, label, "six 25 KB fetches", leg.s.six, [&] { return sixArgs(leg, kSmallFetch); });
    measure(leg, label, "six 1-byte fetches", leg.s.sixOpens, [&] { return sixArgs(leg, 1); });
    // The size passed last makes measure() record MB/s instead of milliseconds.
    measure(leg, label, "50 MiB download", leg.s.download, [&] { return downloadArgs(leg); }, kDownload);
    if (tunnel) {
      // The next leg has to start without a tunnel, whether it connects in another mode or uses
      // ssh.
      const ControlAnswer down = _client.disconnect();
      if (!down.ok()) fail(leg, label, "disconnect", down.output);
    }
  }

  bool connect(Leg& leg, const std::string& label) {
    const ControlAnswer answer = _client.control({std::string(R"(connect {"service":")") + kLiveService +
                                                  R"(","wait":true,"draxo_mode":")" + leg.mode + R"("})"});
    // An accepted command is not enough; the client must also say it is connected.
    if (!answer.ok() || _client.state() != "connected") {
      fail(leg, label, "connect", answer.output);
      // Clears what a half-done connect may have left before the next leg's turn. The failure is
      // already counted, so this answer is not looked at.
      _client.disconnect();
      return false;
    }
    // The pool's carriers up before the clock, as a user's first page comes a while after the
    // connect.
    std::this_thread::sleep_for(2s);
    std::printf("%-18s connected\n", label.c_str());
    std::fflush(stdout);
    return true;
  }

  std::string url(bool https, std::uint64_t bytes) const {
    const world::WorldSettings& s = _w.settings();
    return std::string(https ? "https://" : "http://") + s.destinationAddress + ":" +
           std::to_string(https ? s.httpsPort : s.httpPort) + "/bytes/" + std::to_string(bytes);
  }

  // curl's options common to a leg's fetches: HTTP/1.1, new connections at once (as a
  // browser opens them) up to `connections`, every body thrown away.
  std::vector<std::string> common(const Leg& leg, int connections) const {
    // --fail turns an HTTP error status into a failed run; without it a short error page would
    // count as a fast load. The 60 seconds hold for each transfer and stay below the 90 that
    // measure() gives the whole curl.
    std::vector<std::string> args{"--http1.1", "--fail", "--max-time", "60", "--parallel", "--parallel-immediate",
                                  "--parallel-max", std::to_string(connections)};
    if (leg.mode.empty()) {
      args.insert(args.end(), {"--socks5-hostname", "127.0.0.1:" + std::to_string(kSocksPort)});
    }
    return args;
  }

  // The whole page is one curl command. curl matches each -o to one URL, so the option is repeated
  // for each resource.
  std::vector<std::string> pageArgs(const Leg& leg, bool https) const {
    std::vector<std::string> args = common(leg, kBrowserConnections);
    // The modulo starts the sizes over when they run out, so a page of a given count has the same
    // bytes for every leg and round.
    for (int i = 0; i < _o.resources; ++i) {
      args.insert(args.end(),
                  {"-o", "/dev/null", url(https, world::kPageResourceSizes[i % std::size(world::kPageResourceSizes)])});
    }
    return args;
  }

  // There are as many fetches as connections allowed, so none waits for another to finish.
  std::vector<std::string> sixArgs(const Leg& leg, std::uint64_t bytes) const {
    std::vector<std::string> args = common(leg, kBrowserConnections);
    for (int i = 0; i < kBrowserConnections; ++i) args.insert(args.end(), {"-o", "/dev/null", url(false, bytes)});
    return args;
  }

  std::vector<std::string> downloadArgs(const Leg& leg) const {
    std::vector<std::string> args = common(leg, 1);
    args.insert(args.end(), {"-o", "/dev/null", url(false, kDownload)});
    return args;
  }

  // Each load's milliseconds, or with `bytes` its rate in MB/s.
  template <class Args>
  void measure(Leg& leg, const std::string& label, const char* what, std::vector<double>& into, Args args,
               std::uint64_t bytes = 0) {
    // One failed load gives up the measure for this round: the loads already taken are dropped,
    // and no median of fewer loads gets into the table.
    std::vector<double> loads;
    for (int i = 0; i < _o.loads; ++i) {
      // Built before the clock starts, to keep a page's long argument list out of the time.
      const std::vector<std::string> argv = args();
      const auto began = std::chrono::steady_clock::now();
      const auto fetched = _client.curl(argv, 90s);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
      if (!fetched.ok()) return fail(leg, label, what, fetched.output);
      // Bytes per millisecond divided by 1000 are decimal MB/s: 52428800 bytes in 500 ms give
      // 104.9.
      loads.push_back(bytes > 0 ? static_cast<double>(bytes) / 1e3 / ms : ms);
    }
    into.push_back(median(loads));
    if (bytes > 0) {
      // For a rate the worst load is the lowest, hence percentile 0.0; for a time below it is the
      // highest, 1.0.
      std::printf("%-18s %-18s median %8.1f MB/s  worst %8.1f MB/s\n", label.c_str(), what, into.back(),
                  percentile(loads, 0.0));
    } else {
      std::printf("%-18s %-18s median %8.1f ms  worst %8.1f ms\n", label.c_str(), what, into.back(),
                  percentile(loads, 1.0));
    }
    std::fflush(stdout);
  }

  // A page of the same resources loaded by the browser, as a user's first visit: a fresh
  // browser each load.
  void measureBrowser(Leg& leg, const std::string& label, bool https, std::vector<double>& into) {
    const world::WorldSettings& s = _w.settings();
    const char* what = https ? "browser, HTTPS" : "browser, HTTP";
    std::vector<double> loads;
    for (int i = 0; i < _o.loads; ++i) {
      // The counter in the query gives each browser load of the run a URL of its own, across legs
      // and rounds.
      const std::string page = std::string(https ? "https://" : "http://") + s.destinationAddress + ":" +
                               std::to_string(https ? s.httpsPort : s.httpPort) + "/page/" +
                               std::to_string(_o.resources) + "?load=" + std::to_string(++_pageLoads);
      // The time comes from the browser itself, not from a clock here. The pin is given for HTTPS
      // only, and the proxy for the ssh leg only.
      const runtime::Result<double> ms =
          loadPageInBrowser(_client, {.chromium = _o.chromium,
                                      .url = page,
                                      .proxy = leg.mode.empty() ? "socks5://127.0.0.1:" + std::to_string(kSocksPort) : "",
                                      .pin = https ? _w.destinationPin() : ""});
      if (!ms) return fail(leg, label, what, ms.error().message());
      loads.push_back(*ms);
    }
    into.push_back(median(loads));
    std::printf("%-18s %-18s median %8.1f ms  worst %8.1f ms\n", label.c_str(), what, into.back(),
                percentile(loads, 1.0));
    std::fflush(stdout);
  }

  void fail(Leg& leg, const std::string& label, const char* what, const std::string& why) {
    ++leg.s.failures;
    std::fprintf(stderr, "%s %s failed: %s\n", label.c_str(), what, why.c_str());
  }

  void print() const {
    BenchTable table;
    table.header = {"measure, " + loadText(_o.load)};
    for (const Leg& leg : _legs) table.header.push_back(leg.name);
    // Comparing i + 1 with the size leaves out the last leg, the one divided by.
    for (std::size_t i = 0; i + 1 < _legs.size(); ++i) table.header.push_back(_legs[i].name + " / ssh -D");
    const Leg& anchor = _legs.back();
    // The pointer to member lets one lambda fill the row of any measure.
    auto row = [&](const std::string& measure, std::vector<double> Samples::*field) {
      std::vector<std::string> cells{measure};
      for (const Leg& leg : _legs) {
        const std::vector<double>& v = leg.s.*field;
        cells.push_back(v.empty() ? "-" : figure(median(v), "%.1f"));
      }
      for (std::size_t i = 0; i + 1 < _legs.size(); ++i) {
        const std::vector<double>& a = _legs[i].s.*field;
        const std::vector<double>& b = anchor.s.*field;
        // The ratio is leg over ssh: 120 ms against 150 ms gives 0.80x. Below 1 is better in the
        // ms rows, above 1 in the MB/s row. A missing side or a zero median gives "-".
        cells.push_back(a.empty() || b.empty() || median(b) == 0 ? "-" : figure(median(a) / median(b), "%.2fx"));
      }
      table.rows.push_back(cells);
    };
    const std::string page = "page of " + std::to_string(_o.resources) + " resources, ";
    row(page + "HTTP/1.1 (ms)", &Samples::http);
    row(page + "HTTPS, HTTP/1.1 (ms)", &Samples::https);
    if (_browserMissing.empty()) {
      row("Chromium: " + page + "HTTP/1.1 (ms)", &Samples::browserHttp);
      row("Chromium: " + page + "HTTPS (ms)", &Samples::browserHttps);
    }
    row("six 25 KB fetches at once (ms)", &Samples::six);
    row("six 1-byte fetches at once (ms)", &Samples::sixOpens);
    row("50 MiB download (MB/s)", &Samples::download);
    std::printf("\nmedians of %d rounds, %s; machine load averages (1, 5, 15 min) %s before, %s after\n\n%s\n",
                _o.rounds, loadText(_o.load).c_str(), _loadBefore.c_str(), _loadAfter.c_str(),
                table.markdown().c_str());
    for (const Leg& leg : _legs) {
      if (leg.s.failures > 0) std::printf("%s: %d measures failed (see above)\n", leg.name.c_str(), leg.s.failures);
    }
  }

  world::World& _w;
  LiveClient& _client;
  // Held by reference, like the world and the client, so the options must outlive the bench.
  const PageBenchOptions& _o;
  std::vector<Leg> _legs;
  std::string _loadBefore, _loadAfter;
  std::string _browserMissing;
  // Never reset, so that page URLs do not repeat within a run.
  int _pageLoads = 0;
};

}  // namespace

int runPageBench(world::World& world, LiveClient& client, const PageBenchOptions& o) {
  return PageBench(world, client, o).run();
}

}  // namespace korvel::testing::live
