// korvel_test_world: builds the embedded default world (testing/world/world.h), prints what
// a client of it needs, one "key=value" a line and then "ready", and holds it until SIGINT or
// SIGTERM; then it removes every namespace, file and process it made. A world of the same
// prefix that a killed run left behind is removed first. Needs root.
//
//   korvel_test_world            settings from the environment (KORVEL_WORLD_*, world_settings.h)
//   korvel_test_world --sweep    only removes what an earlier world left behind

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <iostream>
#include <string>

#include "testing/world/world.h"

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
  // Before any thread: the stop signals blocked, so every thread inherits the mask and only
  // sigwait() takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto world = World::create(settings);
  if (!world) {
    std::cerr << "korvel_test_world: " << world.error().message() << "\n";
    return 1;
  }
  std::cout << (*world)->describe() << "ready" << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  std::cerr << "korvel_test_world: " << strsignal(received) << ", removing the world\n";
  world->reset();
  return 0;
}
