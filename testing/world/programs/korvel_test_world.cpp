// korvel_test_world: builds the embedded default world (testing/world/world.h), prints what
// a client of it needs, one "key=value" a line (with its own "pid") and then "ready", and
// holds it until SIGINT or SIGTERM; then it removes every namespace, file and process it
// made. A world of the same prefix that a killed run left behind is removed first. Needs root.
//
// SIGUSR1 makes the node fail for the trouble-shooter to fix (world_autofix.h): the node
// stops, and the backend's check of 1001 finds it broken and offers a redeploy whose
// apply brings it back. It prints a line when the node goes and when it is back.
//
// Its backend's assistant answers a request to connect or disconnect the tunnel with the
// device action (testing/backend/service_api/assistant_reply_table.h), as the backend
// program's does.
//
// SIGUSR2 closes the node's own port as a network that blocks it would (every tunnel
// through it ends; the extra Draxo ports a saved port plan opened stay open), and the next
// SIGUSR2 opens it again. It prints a line each time.
//
//   korvel_test_world            settings from the environment (KORVEL_WORLD_*, world_settings.h)
//   korvel_test_world --sweep    only removes what an earlier world left behind

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/world/world.h"
#include "testing/world/world_autofix.h"

int main(int argc, char** argv) {
  using namespace korvel::testing::world;
  const bool sweepOnly = argc == 2 && std::strcmp(argv[1], "--sweep") == 0;
  if (argc > 2 || (argc == 2 && !sweepOnly)) {
    std::cerr << "usage: korvel_test_world [--sweep]\n";
    return 2;
  }
  WorldSettings settings;
  try {
    settings = worldSettingsFromEnvironment();
  } catch (const std::exception& e) {
    std::cerr << "korvel_test_world: " << e.what() << "\n";
    return 2;
  }
  if (sweepOnly) {
    WorldNetwork::sweep(settings);
    return 0;
  }
  // Before any thread: the stop signals and SIGUSR1 blocked, so every thread inherits the
  // mask and only sigwait() takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto world = World::create(settings);
  if (!world) {
    std::cerr << "korvel_test_world: " << world.error().message() << "\n";
    return 1;
  }
  (*world)->backend().serviceApi().module<korvel::testing::backend::AssistantRoutes>().setScriptedReplies(true);
  std::cout << (*world)->describe() << "pid=" << ::getpid() << "\nready" << std::endl;
  int received = 0;
  bool ownPortClosed = false;
  while (sigwait(&signals, &received) == 0 && (received == SIGUSR1 || received == SIGUSR2)) {
    if (received == SIGUSR2) {
      ownPortClosed = !ownPortClosed;
      if (ownPortClosed) {
        (*world)->closeNodePort();
        std::cout << "node_port_closed: the node's port " << settings.nodePort << " refuses connections" << std::endl;
      } else if (korvel::runtime::Error failed = (*world)->openNodePort()) {
        std::cout << "node_port_failed: " << failed.message() << std::endl;
      } else {
        std::cout << "node_port_open: the node listens on port " << settings.nodePort << " again" << std::endl;
      }
      continue;
    }
    failNodeUntilFixed(**world, [] {
      std::cout << "node_back: the trouble-shooter's fix started the node again" << std::endl;
    });
    std::cout << "node_failed: the node is down until the trouble-shooter's fix of " << kWorldAutofixService
              << " (redeploy) brings it back" << std::endl;
  }
  std::cerr << "korvel_test_world: " << strsignal(received) << ", removing the world\n";
  world->reset();
  return 0;
}
