// The protocol 2 client of the bench, used the way the bench uses `ssh -W`: the real
// client's Dial founds one session over CARRIERS carriers (DialSSH to the node behind
// sshd, each carrier its own SSH connection), its standard input is copied into FLOWS TCP
// flows to DESTINATION opened through DialEndpoint, each flow half-closed at the end; the
// destination answers every connection with the count it received, and the sum of those
// counts goes to standard output. With ECHO and RTT_FILE one more flow to ECHO carries
// one-byte round trips while the bulk flows run (bench_flows.h). BULK is "home" (the
// session's default: each bulk flow keeps to a home carrier and spills when it is full) or
// "stripe" (the session's StripeBulk: bulk chunks go over all carriers).
//
//   korvel_draxo_p2_bench_client HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS CARRIERS THREADS
//                                BULK [ECHO RTT_FILE]
//
// Exits 0 once every flow has ended, 1 on any failure (the reason on standard error).
// With KORVEL_BENCH_CLIENT_LOG naming a file, the session's log lines and its summary at
// the end are appended to it (the bench discards the client's standard error).

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/wire/endpoint.h"
#include "testing/draxo_node/bench/bench_flows.h"

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <cstdlib>
#include <string>
#include <vector>

namespace runtime = korvel::runtime;
namespace draxo = korvel::core::draxo;
namespace draxo2 = korvel::core::draxo2;
namespace bench = korvel::testing::draxo_node::bench;

namespace {

constexpr const char* kProgram = "korvel_draxo_p2_bench_client";
// How long the slots beyond the founding one may take to join before the run starts.
constexpr auto kJoinWait = std::chrono::seconds(15);

asio::awaitable<draxo2::preDial> dialCarrier(runtime::Runtime* rt, runtime::CancelToken ctx, draxo::SSHConfig cfg) {
  auto got = co_await draxo2::DialSSH(*rt, std::move(ctx), std::move(cfg));
  if (!got) co_return draxo2::preDial{nullptr, "ssh", got.error()};
  co_return draxo2::preDial{*got, "ssh", runtime::Error{}};
}

// The session's log lines, appended to the file KORVEL_BENCH_CLIENT_LOG names; none
// without it.
class LogFile {
 public:
  static std::shared_ptr<LogFile> fromEnvironment() {
    const char* path = std::getenv("KORVEL_BENCH_CLIENT_LOG");
    if (!path || !*path) return nullptr;
    return std::make_shared<LogFile>(path);
  }
  explicit LogFile(const char* path) : _out(path, std::ios::app) {}
  void line(const std::string& text) {
    const auto at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(_mu);
    _out << std::fixed << at << ' ' << text << std::endl;
  }

 private:
  std::mutex _mu;
  std::ofstream _out;
};

asio::awaitable<int> run(runtime::Runtime* rt, std::vector<std::string> args) {
  const std::shared_ptr<LogFile> log = LogFile::fromEnvironment();
  auto ssh = bench::benchSSHConfig(args[0], args[1], args[2], args[3]);
  if (!ssh) {
    bench::complain(kProgram, "SSH settings", ssh.error().message());
    co_return 1;
  }
  const int flows = std::max(1, std::atoi(args[5].c_str()));
  draxo2::ClientConfig cfg;
  cfg.Carriers = std::max(1, std::atoi(args[6].c_str()));
  cfg.Limits = draxo2::DefaultLimits();
  // The test node opens TCP flows only for a client that offers "tcp".
  cfg.Limits.Features.push_back("tcp");
  cfg.Session.StripeBulk = args[8] == "stripe";
  if (log) cfg.Session.Logf = [log](const std::string& line) { log->line(line); };
  cfg.Dial = [rt, base = *ssh](runtime::CancelToken ctx, int) { return dialCarrier(rt, std::move(ctx), base); };
  const runtime::CancelToken background = runtime::CancelToken::background();
  auto made = co_await draxo2::Dial(*rt, background, cfg);
  if (!made) {
    bench::complain(kProgram, "dial", made.error().message());
    co_return 1;
  }
  const draxo2::clientRef client = *made;
  // Every slot's carrier joins before the first byte, so that the run measures the
  // session at its full width rather than its ramp.
  const auto joinBy = std::chrono::steady_clock::now() + kJoinWait;
  while (client->CarrierCount() < cfg.Carriers && std::chrono::steady_clock::now() < joinBy) {
    asio::steady_timer tick(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await tick.async_wait(asio::use_awaitable);
  }
  if (client->CarrierCount() < cfg.Carriers) {
    bench::complain(kProgram, "carriers", std::to_string(client->CarrierCount()) + " of " +
                                              std::to_string(cfg.Carriers) + " joined: " +
                                              client->LastDialError().message());
    (void)co_await client->Close();
    co_return 1;
  }

  const std::string network = "tcp";
  std::vector<std::shared_ptr<runtime::Conn>> opened;
  for (int i = 0; i < flows; ++i) {
    auto flow = co_await client->DialContext(background, network, args[4]);
    if (!flow) {
      bench::complain(kProgram, "open " + args[4], flow.error().message());
      (void)co_await client->Close();
      co_return 1;
    }
    opened.push_back(*flow);
  }
  std::shared_ptr<runtime::Conn> echo;
  std::string rttFile;
  if (args.size() > 10) {
    auto flow = co_await client->DialContext(background, network, args[9]);
    if (!flow) {
      bench::complain(kProgram, "open " + args[9], flow.error().message());
      (void)co_await client->Close();
      co_return 1;
    }
    echo = *flow;
    rttFile = args[10];
  }
  const int status = co_await bench::carryInput(rt, std::move(opened), std::move(echo), std::move(rttFile));
  if (log) log->line("summary: " + client->Summary());
  (void)co_await client->Close();
  co_return status;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 10 && argc != 12) || (std::string(argv[9]) != "home" && std::string(argv[9]) != "stripe")) {
    std::fprintf(stderr,
                 "usage: %s HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS CARRIERS THREADS home|stripe"
                 " [ECHO RTT_FILE]\n",
                 argv[0]);
    return 2;
  }
  const int threads = std::max(1, std::atoi(argv[8]));
  runtime::Runtime rt(korvel::time::SystemClock::instance(), runtime::Runtime::Options{.threads = static_cast<std::size_t>(threads)});
  std::vector<std::string> args(argv + 1, argv + argc);
  return runtime::runBlocking(rt, run(&rt, std::move(args)));
}
