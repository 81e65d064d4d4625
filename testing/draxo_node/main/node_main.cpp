// The test node: run by sshd as the "korvel-draxo" subsystem, it serves one protocol 1
// session over its standard input and output, or relays them to the broker when its
// settings name one. Run for the "korvel-draxo2" exec request, it serves one protocol 2
// carrier: it refuses the carrier by exiting at once with the settings' "draxo2_exit_status",
// hands its standard input and output to the broker (whose protocol 2 side joins the
// carriers of a session and serves them) and waits for the broker's word that the carrier
// ended, serves it in this process without a broker, or, with "draxo2_echo", writes back
// what it reads.
//   korvel_draxo_node <settings file>
//   korvel_draxo_node --broker <settings file>    (the broker itself, for both protocols)
//   korvel_draxo_node --draxo2 <settings file>    (a protocol 2 carrier)

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/node/broker.h"
#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/draxo_node/node/stdio_handover.h"
#include "testing/draxo_node/node2/broker2.h"
#include "testing/sshd/programs/stream_copy.h"

#include <signal.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  using namespace korvel;
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::string(argv[1]) == "--broker") {
    // Protocol 2's side listens before protocol 1's socket appears, which the test waits for.
    if (const runtime::Error err = testing::draxo_node::startDraxo2Broker(argv[2])) {
      std::cerr << "draxo node broker: protocol 2: " << err << "\n";
    }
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
    if (settings->draxo2Echo) return testing::sshd::programs::copyInputToOutput() ? 0 : 1;
    const std::string broker = testing::draxo_node::draxo2BrokerSocket(*settings);
    if (!broker.empty()) return testing::draxo_node::handStdioToBroker(broker);
    return testing::draxo_node::serveDraxo2Carrier(std::move(*settings));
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
  if (!settings->brokerSocket.empty()) return testing::draxo_node::handStdioToBroker(settings->brokerSocket);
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
