// korvel_test_backend: serves the test backend until interrupted.
//
//   korvel_test_backend [--port N] [--mirror-port N] [--fixtures DIR] [--bind ADDRESS] [--out DIR]
//                       [--publish-update DIR]
//
// Prints "port=N", "mirror_port=N", "test_email=..." and "test_password=..." (the test
// account that signs in with e-mail and password) and last "ca=PATH" (the authority's PEM to
// trust), one a line. With --publish-update, a signed release for the version after the
// app's is served on the update routes at "https://ADDRESS:PORT" (a key made at start signs
// it; its public key goes to DIR) and "update_version=..." and "update_key=PATH" come
// before "ca=". The assistant answers a request to connect or disconnect the tunnel with
// its device action (service_api/assistant_reply_table.h). The test account has a pending
// company invitation; "invitation_link=..." (before "ca=") is the link that opens it in the app.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/business_seed.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/update_release.h"

int main(int argc, char** argv) {
  using korvel::testing::backend::BackendServer;
  using korvel::testing::backend::BackendSettings;
  BackendSettings settings;
  std::string updateFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      settings.port = std::atoi(next().c_str());
    } else if (arg == "--mirror-port") {
      settings.mirrorPort = std::atoi(next().c_str());
    } else if (arg == "--fixtures") {
      settings.fixturesDir = next();
    } else if (arg == "--bind") {
      settings.bindAddress = next();
    } else if (arg == "--out") {
      settings.outputDir = next();
    } else if (arg == "--publish-update") {
      updateFolder = next();
    } else {
      std::cerr << "usage: korvel_test_backend [--port N] [--mirror-port N] [--fixtures DIR] [--bind ADDRESS] [--out DIR] [--publish-update DIR]\n";
      return 2;
    }
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // server threads inherit the mask

  BackendServer server(settings);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::cerr << "korvel_test_backend: " << e.what() << "\n";
    return 1;
  }
  // Before the address is printed, so no client has seen the backend yet.
  server.serviceApi().module<korvel::testing::backend::AssistantRoutes>().setScriptedReplies(true);
  std::cout << "port=" << server.port() << "\nmirror_port=" << server.mirrorPort()
            << "\ntest_email=" << settings.testAccountEmail << "\ntest_password=" << settings.testAccountPassword << "\n";
  if (!updateFolder.empty()) {
    using namespace korvel::testing::backend;
    try {
      const std::string origin = "https://" + settings.bindAddress + ":" + std::to_string(server.port());
      const PublishedRelease release =
          publishTestRelease(server.serviceApi().module<UpdateRoutes>(), origin, updateFolder, KORVEL_APP_VERSION);
      std::cout << "update_version=" << release.version << "\nupdate_key=" << release.publicKeyFile.string() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "korvel_test_backend: the release was not published: " << e.what() << "\n";
      server.stop();
      return 1;
    }
  }
  std::cout << "invitation_link="
            << korvel::testing::backend::seedCompanyInvitation(server.serviceApi().state()).link << "\n";
  std::cout << "ca=" << server.caCertificatePath() << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  server.stop();
  return 0;
}
