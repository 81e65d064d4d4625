// The whole client against OpenSSH's forwarding and the bare link, side by side in one
// world: the same bytes between the client side and the destination's web server, fetched
// and sent with curl
//   tunnel   from the client namespace through korvel_vpn, connected over its control socket;
//   openssh  from the client namespace through `ssh -W destination:port` to the node's sshd
//            (one ssh per connection, the cipher the tunnel's carriers choose first);
//   direct   from the provider namespace, straight over its link to the destination (the
//            link every leg crosses last; the client's own link has no route there).
// For a bulk download and a bulk upload: MB/s, and CPU seconds per GB of the client process
// (korvel_vpn's user and system time from /proc for the tunnel, the ssh process's from its
// exit for OpenSSH; curl's counts for none). And the time to the first byte of a fresh
// HTTPS fetch (for OpenSSH that includes its own connection and login). Medians over the
// rounds, the legs taking turns to go first; the upload's payload is written before any
// clock starts.
//
//   korvel_live_bench [MiB, default 256] [rounds, default 3] [ssh path, default /usr/bin/ssh]
//
// Needs root and /dev/net/tun; the world's names are the environment's (KORVEL_WORLD_*)
// with the prefix "kvbench".

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/live/bench/forward_listener.h"
#include "testing/live/bench/node_forward.h"
#include "testing/live/bench/process_cpu.h"
#include "testing/live/live_client.h"
#include "testing/netns/command.h"
#include "testing/world/destination_web.h"
#include "testing/world/world.h"

namespace live = korvel::testing::live;
namespace world = korvel::testing::world;
namespace netns = korvel::testing::netns;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The cipher the tunnel's carriers offer first, so both SSH legs encrypt alike.
constexpr const char* kCipher = "aes128-gcm@openssh.com";

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// One way from the client side to the destination: where curl runs, how it reaches the
// destination's name, and the CPU its client process has used so far.
struct Leg {
  std::string name;
  const netns::NetworkNamespace* runsIn = nullptr;
  std::vector<std::string> routing;
  // Seconds of CPU so far (the tunnel), or nullopt where only a finished run tells (OpenSSH).
  std::function<std::optional<double>()> cpuNow;
  live::ForwardListener* forwarder = nullptr;  // the OpenSSH leg's: per-connection CPU
  bool measuresCpu = true;

  std::vector<double> downRate, downCpu, upRate, upCpu, firstByte;
  bool ok = true;
};

struct Transfer {
  bool ok = false;
  double seconds = 0;
  double cpu = -1;
  std::string failure;
};

class Bench {
 public:
  Bench(world::World& w, std::uint64_t bytes, std::string payload) : _w(w), _bytes(bytes), _payload(std::move(payload)) {}

  std::string url(bool https, const std::string& path) const {
    const world::WorldSettings& s = _w.settings();
    return std::string(https ? "https://" : "http://") + s.destinationName + ":" +
           std::to_string(https ? s.httpsPort : s.httpPort) + path;
  }

  // curl with the leg's routing; its words of output.
  netns::CommandResult curl(const Leg& leg, const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"curl", "--silent", "--cacert", _w.caFile()};
    argv.insert(argv.end(), leg.routing.begin(), leg.routing.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return leg.runsIn->exec(argv, 600s);
  }

  // Runs one measured curl; the client's CPU is the difference of the leg's counter, or the
  // CPU of the one ssh that served its connection.
  Transfer measure(const Leg& leg, const std::vector<std::string>& args,
                   const std::function<bool(const std::vector<std::string>&, Transfer&)>& judge) const {
    Transfer t;
    const std::size_t connection = leg.forwarder != nullptr ? leg.forwarder->accepted() : 0;
    const std::optional<double> before = leg.cpuNow ? leg.cpuNow() : std::nullopt;
    const netns::CommandResult run = curl(leg, args);
    const std::optional<double> after = leg.cpuNow ? leg.cpuNow() : std::nullopt;
    if (!run.ok() || !judge(wordsOf(run.output), t)) {
      t.ok = false;
      t.failure = "curl exit " + std::to_string(run.exitCode) + ": " + run.output;
      return t;
    }
    if (before && after) t.cpu = *after - *before;
    if (leg.forwarder != nullptr) {
      if (leg.forwarder->accepted() != connection + 1) {
        t.ok = false;
        t.failure = "the transfer did not take exactly one ssh";
        return t;
      }
      const std::optional<double> cpu = leg.forwarder->waitCpu(connection, 30s);
      if (!cpu) {
        t.ok = false;
        t.failure = "ssh did not end after the transfer";
        return t;
      }
      t.cpu = *cpu;
    }
    t.ok = true;
    return t;
  }

  Transfer download(const Leg& leg) const {
    return measure(leg,
                   {"--output", "/dev/null", "--write-out", "%{size_download} %{time_total}",
                    url(false, "/bytes/" + std::to_string(_bytes))},
                   [this](const std::vector<std::string>& words, Transfer& t) {
                     if (words.size() != 2 || words[0] != std::to_string(_bytes)) return false;
                     t.seconds = std::stod(words[1]);
                     return true;
                   });
  }

  Transfer upload(const Leg& leg) const {
    // A PUT streams the file; no "Expect: 100-continue" pause before the body.
    return measure(leg,
                   {"--upload-file", _payload, "--header", "Expect:", "--write-out", " %{size_upload} %{time_total}",
                    url(false, "/upload")},
                   [this](const std::vector<std::string>& words, Transfer& t) {
                     const std::string all = std::to_string(_bytes);
                     if (words.size() != 3 || words[0] != all || words[1] != all) return false;
                     t.seconds = std::stod(words[2]);
                     return true;
                   });
  }

  // A fresh HTTPS connection's time to the first byte of the answer, in seconds.
  std::optional<double> firstByte(const Leg& leg) const {
    const netns::CommandResult run =
        curl(leg, {"--output", "/dev/null", "--write-out", "%{http_code} %{time_starttransfer}", url(true, "/")});
    const std::vector<std::string> words = wordsOf(run.output);
    if (!run.ok() || words.size() != 2 || words[0] != "200") {
      std::fprintf(stderr, "%s: the HTTPS fetch failed: %s\n", leg.name.c_str(), run.output.c_str());
      return std::nullopt;
    }
    return std::stod(words[1]);
  }

  void round(Leg& leg, int number) const {
    const double gb = static_cast<double>(_bytes) / 1e9;
    const double mb = static_cast<double>(_bytes) / 1e6;
    auto record = [&](const char* what, const Transfer& t, std::vector<double>& rate, std::vector<double>& cpu) {
      if (!t.ok) {
        leg.ok = false;
        std::fprintf(stderr, "round %d %s %s failed: %s\n", number, leg.name.c_str(), what, t.failure.c_str());
        return;
      }
      rate.push_back(mb / t.seconds);
      if (t.cpu >= 0) cpu.push_back(t.cpu / gb);
      std::printf("round %d  %-8s %-9s %8.1f MB/s", number, leg.name.c_str(), what, mb / t.seconds);
      if (t.cpu >= 0) std::printf("  %6.2f CPU s/GB", t.cpu / gb);
      std::printf("\n");
      std::fflush(stdout);
    };
    record("download", download(leg), leg.downRate, leg.downCpu);
    record("upload", upload(leg), leg.upRate, leg.upCpu);
    if (const std::optional<double> first = firstByte(leg)) {
      leg.firstByte.push_back(*first * 1000);
      std::printf("round %d  %-8s https ttfb %7.1f ms\n", number, leg.name.c_str(), *first * 1000);
    } else {
      leg.ok = false;
    }
  }

 private:
  world::World& _w;
  std::uint64_t _bytes;
  std::string _payload;
};

// The upload's bytes, in a file of memory, written before any clock starts.
bool writePayload(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> chunk(1 << 20);
  for (std::uint64_t at = 0; at < bytes && out;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - at));
    for (std::size_t i = 0; i < n; ++i) chunk[i] = static_cast<char>(world::destinationByte(at + i));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    at += n;
  }
  return static_cast<bool>(out);
}

std::string cell(const std::vector<double>& values, const char* format) {
  if (values.empty()) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), format, median(values));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string sshPath = argc > 3 ? argv[3] : "/usr/bin/ssh";
  const std::uint64_t bytes = mib << 20;
  if (bytes == 0 || bytes > world::kMaxDownload || bytes > world::kMaxUpload) {
    std::fprintf(stderr, "the size must be 1 to %llu MiB\n", static_cast<unsigned long long>(world::kMaxDownload >> 20));
    return 2;
  }
  if (::geteuid() != 0) {
    std::fprintf(stderr, "the world's namespaces need root\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  std::string payloadDir = "/dev/shm/korvel-live-bench-XXXXXX";
  if (::mkdtemp(payloadDir.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a folder in /dev/shm\n");
    return 2;
  }
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removePayload{payloadDir};
  const std::string payload = payloadDir + "/upload.bin";
  if (!writePayload(payload, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", payload.c_str());
    return 2;
  }

  world::WorldSettings settings = world::worldSettingsFromEnvironment("kvbench");
  settings.nodeAllowsForwarding = true;
  settings.nodeLogLevel = "ERROR";
  auto made = world::World::create(settings);
  if (!made) {
    std::fprintf(stderr, "the world cannot be made: %s\n", made.error().message().c_str());
    return 2;
  }
  world::World& w = **made;
  live::LiveClient client(w);
  std::string failure;
  if (!client.start(failure)) {
    std::fprintf(stderr, "korvel_vpn cannot start: %s\n%s\n", failure.c_str(), client.output().c_str());
    return 2;
  }
  const live::ControlAnswer connected = client.connect();
  if (!connected.ok() || client.state() != "connected") {
    std::fprintf(stderr, "the connect failed: %s\n%s\n", connected.output.c_str(), client.output().c_str());
    return 2;
  }

  auto sshTo = [&](std::uint16_t port) {
    return live::nodeForwardArgv(w, sshPath, kCipher, settings.destinationAddress + ":" + std::to_string(port));
  };
  auto plain = live::ForwardListener::start(w.network().client(), sshTo(settings.httpPort));
  auto secure = live::ForwardListener::start(w.network().client(), sshTo(settings.httpsPort));
  if (!plain || !secure) {
    std::fprintf(stderr, "cannot listen for ssh: %s\n", (plain ? secure.error() : plain.error()).message().c_str());
    return 2;
  }

  const std::string name = settings.destinationName;
  const std::string http = std::to_string(settings.httpPort);
  const std::string https = std::to_string(settings.httpsPort);
  const pid_t program = client.pid();
  std::vector<Leg> legs(3);
  legs[0].name = "tunnel";
  legs[0].runsIn = &w.network().client();
  legs[0].routing = {"--resolve", name + ":" + http + ":" + settings.destinationAddress,
                     "--resolve", name + ":" + https + ":" + settings.destinationAddress};
  legs[0].cpuNow = [program] { return live::processCpuSeconds(program); };
  legs[1].name = "openssh";
  legs[1].runsIn = &w.network().client();
  legs[1].routing = {"--connect-to", name + ":" + http + ":127.0.0.1:" + std::to_string((*plain)->port()),
                     "--connect-to", name + ":" + https + ":127.0.0.1:" + std::to_string((*secure)->port())};
  legs[1].forwarder = plain->get();
  legs[2].name = "direct";
  legs[2].runsIn = &w.network().provider();
  legs[2].routing = legs[0].routing;
  legs[2].measuresCpu = false;

  Bench bench(w, bytes, payload);
  std::printf("%llu MiB down and up per run, %d rounds, %s for both SSH legs\n", static_cast<unsigned long long>(mib),
              rounds, kCipher);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < legs.size(); ++i) bench.round(legs[(i + static_cast<std::size_t>(r)) % legs.size()], r + 1);
  }

  std::printf("\nmedians of %d  | down MB/s | down CPU s/GB | up MB/s | up CPU s/GB | HTTPS first byte ms\n", rounds);
  bool ok = true;
  for (const Leg& leg : legs) {
    std::printf("%-14s | %9s | %13s | %7s | %11s | %19s\n", leg.name.c_str(), cell(leg.downRate, "%.1f").c_str(),
                leg.measuresCpu ? cell(leg.downCpu, "%.2f").c_str() : "-", cell(leg.upRate, "%.1f").c_str(),
                leg.measuresCpu ? cell(leg.upCpu, "%.2f").c_str() : "-", cell(leg.firstByte, "%.1f").c_str());
    ok = ok && leg.ok;
  }
  auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.empty() || b.empty() || median(b) == 0 ? 0.0 : median(a) / median(b);
  };
  std::printf("tunnel/openssh | %8.2fx | %12.2fx | %6.2fx | %10.2fx | %18.2fx\n", ratio(legs[0].downRate, legs[1].downRate),
              ratio(legs[0].downCpu, legs[1].downCpu), ratio(legs[0].upRate, legs[1].upRate),
              ratio(legs[0].upCpu, legs[1].upCpu), ratio(legs[0].firstByte, legs[1].firstByte));
  client.disconnect();
  return ok ? 0 : 1;
}
