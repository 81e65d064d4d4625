#pragma once

// korvel_vpn as scripts/run starts it in the world: in the client namespace (`ip netns
// exec`), headless, with the Linux IP helper, its real bridge and the tunnel core the build
// puts in the program's vpn folder, signed in as the backend's test account with the control
// channel on, in folders of the test's own; and korvel_control asking it.
//
//   LiveClient client(world);
//   ASSERT_TRUE(client.start()) << client.output();
//   auto reply = client.control({R"(connect {"service":"1001","wait":true})"});

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/json/json.h"
#include "testing/netns/command.h"
#include "testing/support/spawned_program.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

// What one korvel_control run answered: its exit code and the JSON lines it printed.
struct ControlAnswer {
  std::optional<int> exit;
  std::string output;
  std::vector<json::Json> replies;
  // The first reply's "data", or null.
  json::Json data() const;
  bool ok() const;
};

class LiveClient {
 public:
  explicit LiveClient(world::World& world);
  ~LiveClient();
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // Seeds the folders and starts the program; true once its control pipe is open and its
  // session refreshed against the backend. `failure` says what went wrong.
  bool start(std::string& failure);
  // Starts the program again in the same folders (its settings, session and caches as the
  // last run left them), once the last run has ended; true as for start().
  bool restart(std::string& failure);
  // SIGTERM and the program's end (its exit code), at most `limit`.
  std::optional<int> terminate(std::chrono::milliseconds limit = std::chrono::seconds(90));
  // SIGKILL, as a crash ends the program: nothing of it runs afterwards.
  void kill();
  bool running() const;
  pid_t pid() const { return _program ? _program->pid() : -1; }
  // What the program logged so far (standard output and error), the earlier runs first.
  std::string output();
  // What the current run logged.
  std::string runOutput() const;

  // korvel_control with these requests, in the program's environment.
  ControlAnswer control(const std::vector<std::string>& requests,
                        std::chrono::milliseconds limit = std::chrono::seconds(150)) const;
  // `connect` to the test account's Draxo service, waiting for the outcome.
  ControlAnswer connect() const;
  ControlAnswer disconnect() const;
  // "state" of `status`, empty when it did not answer.
  std::string state() const;
  // korvel_control with these arguments, running on while the test goes on (its standard
  // output and error in output()), e.g. {"--follow"}.
  std::unique_ptr<SpawnedProgram> spawnControl(const std::vector<std::string>& args) const;

  // A command inside the client namespace, with the client's resolver file in place.
  netns::CommandResult inClient(const std::vector<std::string>& argv,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // `curl` inside the client namespace with the test authority trusted: its output and exit.
  netns::CommandResult curl(const std::vector<std::string>& args,
                            std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  // An environment variable of the program's later runs and of korvel_control, over the
  // one the client sets itself (such as PATH), e.g. the session bus a test made.
  void setEnvironment(const std::string& name, const std::string& value);

  const std::filesystem::path& folder() const { return _root; }
  std::filesystem::path controlSocket() const { return _root / "runtime" / "KorvelVPN.sock"; }

 private:
  std::vector<std::string> environment() const;
  bool launch(std::string& failure);

  world::World& _world;
  std::filesystem::path _root;
  std::unique_ptr<SpawnedProgram> _program;
  std::string _earlierRuns;  // the logs of the runs before this one
  std::vector<std::pair<std::string, std::string>> _extraEnvironment;
};

// The service the tests connect to: the backend's test account's Draxo service.
inline constexpr const char* kLiveService = "1001";

}  // namespace korvel::testing::live
