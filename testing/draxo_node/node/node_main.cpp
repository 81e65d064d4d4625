// The test node: run by sshd as the "korvel-draxo" subsystem, it serves one protocol 1
// session over its standard input and output, or relays them to the broker when its
// settings name one. Run for the "korvel-draxo2" exec request, it stands in for protocol 2:
// it refuses the carrier by exiting at once with the settings' "draxo2_exit_status", or
// else writes back what it reads until its input ends.
//   korvel_draxo_node <settings file>
//   korvel_draxo_node --broker <settings file>    (the broker itself)
//   korvel_draxo_node --draxo2 <settings file>    (a protocol 2 carrier)

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/broker.h"
#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/sshd/programs/stream_copy.h"

#include <signal.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  using namespace korvel;
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::string(argv[1]) == "--broker") {
    const runtime::Error err = testing::draxo_node::runBroker(argv[2]);
    if (err) std::cerr << "draxo node broker: " << err << "\n";
    return err ? 1 : 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--draxo2") {
    auto settings = testing::draxo_node::readNodeSettings(argv[2]);
    if (!settings) {
      std::cerr << "draxo node: " << settings.error() << "\n";
      return 2;
    }
    if (settings->draxo2ExitStatus != 0) return settings->draxo2ExitStatus;
    return testing::sshd::programs::copyInputToOutput() ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << "usage: korvel_draxo_node [--broker | --draxo2] <settings file>\n";
    return 2;
  }
  auto settings = testing::draxo_node::readNodeSettings(argv[1]);
  if (!settings) {
    std::cerr << "draxo node: " << settings.error() << "\n";
    return 2;
  }
  if (!settings->brokerSocket.empty()) return testing::draxo_node::relayToBroker(settings->brokerSocket);
  runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  auto carrier = testing::draxo_node::makeStdioConn(rt, 0, 1);
  const runtime::Error err =
      runtime::runBlocking(rt, testing::draxo_node::serveNodeSession(rt, carrier, std::move(*settings)));
  if (err && !runtime::is(err, runtime::ErrorKind::endOfStream) && !runtime::is(err, runtime::ErrorKind::closed)) {
    std::cerr << "draxo node: session ended: " << err << "\n";
    return 1;
  }
  return 0;
}
