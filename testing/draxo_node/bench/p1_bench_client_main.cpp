// The protocol 1 client of the bench, used the way the bench uses `ssh -W`: one session
// over lib/ssh to the node behind sshd, its standard input copied into FLOWS TCP flows to
// DESTINATION (chunks handed to whichever flow is free), each flow half-closed at the end;
// the destination answers every connection with the count it received, and the sum of
// those counts goes to standard output. With ECHO and RTT_FILE one more flow to ECHO
// carries one-byte round trips while the bulk flows run (bench_flows.h).
//
//   korvel_draxo_p1_bench_client HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS [ECHO RTT_FILE]
//
// Exits 0 once every flow has ended, 1 on any failure (the reason on standard error).

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "testing/draxo_node/bench/bench_flows.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace runtime = korvel::runtime;
namespace draxo = korvel::core::draxo;
namespace bench = korvel::testing::draxo_node::bench;

namespace {

constexpr const char* kProgram = "korvel_draxo_p1_bench_client";

asio::awaitable<int> run(runtime::Runtime* rt, std::vector<std::string> args) {
  auto cfg = bench::benchSSHConfig(args[0], args[1], args[2], args[3]);
  if (!cfg) {
    bench::complain(kProgram, "SSH settings", cfg.error().message());
    co_return 1;
  }
  const runtime::CancelToken background;
  const draxo::Options options;
  auto sessions = co_await draxo::DialSSHChannels(*rt, background, *cfg, options, 1);
  if (!sessions) {
    bench::complain(kProgram, "session", sessions.error().message());
    co_return 1;
  }
  const draxo::SessionPtr session = sessions->front();
  const int flows = std::max(1, std::atoi(args[5].c_str()));
  std::vector<std::shared_ptr<runtime::Conn>> opened;
  const std::string network = "tcp";
  for (int i = 0; i < flows; ++i) {
    auto flow = co_await session->DialContext(background, network, args[4]);
    if (!flow) {
      bench::complain(kProgram, "open " + args[4], flow.error().message());
      co_return 1;
    }
    opened.push_back(*flow);
  }
  std::shared_ptr<runtime::Conn> echo;
  std::string rttFile;
  if (args.size() > 7) {
    auto flow = co_await session->DialContext(background, network, args[6]);
    if (!flow) {
      bench::complain(kProgram, "open " + args[6], flow.error().message());
      co_return 1;
    }
    echo = *flow;
    rttFile = args[7];
  }
  const int status = co_await bench::carryInput(rt, std::move(opened), std::move(echo), std::move(rttFile));
  session->Close();
  co_return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr, "usage: %s HOST:PORT USER SEED_FILE HOST_KEY_FILE DESTINATION FLOWS [ECHO RTT_FILE]\n",
                 argv[0]);
    return 2;
  }
  // One runtime thread, like OpenSSH's client: a carrier's work is a chain of hand-offs,
  // which a second thread only turns into cross-thread wake-ups.
  runtime::Runtime rt(korvel::time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  std::vector<std::string> args(argv + 1, argv + argc);
  return runtime::runBlocking(rt, run(&rt, std::move(args)));
}
