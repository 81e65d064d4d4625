#pragma once

// PipePort: local named pipes, as the control pipe server uses them.
//
//   auto user = port.readProcessUser();                     // who the runner runs as
//   PipeInstanceSettings settings{.name = R"(\\.\pipe\KorvelVPN)", .firstInstance = true,
//                                 .security = {.user = *user.user, .administrators = true}};
//   PipeOpen open = port.createInstance(settings);          // open.instance, or open.error
//
// Every instance of a name is created with the same settings: duplex, byte mode, local
// clients only, the given buffer sizes and access. A name is served while any instance of it
// exists; asking for the first instance of a name that is served already fails with
// PipeError::Kind::accessDenied. Instances outlive the port that made them.
//
// Implementations: SimPipePort (sim_pipe_port.h, in memory; tests make the clients) and
// LinuxPipePort (linux_pipe_port.h, a Unix domain socket at a path).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/pipe/pipe_error.h"
#include "platform/win/pipe/pipe_instance.h"
#include "platform/win/pipe/pipe_security.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

struct PipeInstanceSettings {
  // "\\.\pipe\<name>".
  std::string name;
  // Fail when another instance of the name exists (FILE_FLAG_FIRST_PIPE_INSTANCE).
  bool firstInstance = false;
  std::size_t outBufferSize = 65536;
  std::size_t inBufferSize = 65536;
  // PIPE_REJECT_REMOTE_CLIENTS; local sockets are local by nature.
  bool rejectRemoteClients = true;
  PipeSecurity security;
};

struct PipeOpen {
  std::shared_ptr<PipeInstance> instance;  // null on failure
  PipeError error;
};

struct ProcessUser {
  std::optional<std::string> user;  // empty on failure
  std::string failure;              // "could not open this process's token: windows error 5"
};

class PipePort {
 public:
  virtual ~PipePort() = default;

  // The account this process runs as, in the form PipeSecurity::user takes.
  virtual ProcessUser readProcessUser() = 0;
  virtual PipeOpen createInstance(const PipeInstanceSettings& settings) = 0;
};

// The control socket on Linux: every pipe name is served at socketPath (one name per port).
std::unique_ptr<PipePort> makeLinuxPipePort(std::filesystem::path socketPath);
// The control socket in a runtime directory: <directory>/KorvelVPN.sock.
std::filesystem::path controlSocketPath(const std::filesystem::path& runtimeDirectory);
// The control socket in the session runtime directory ($XDG_RUNTIME_DIR, else
// /tmp/korvelvpn-<uid>); empty when there is none.
std::filesystem::path defaultControlSocketPath();
// A thin port over the host's SimPipeTable facet.
std::unique_ptr<PipePort> makeSimPipePort(sim::SimHost& host);

}  // namespace korvel::platform::win
