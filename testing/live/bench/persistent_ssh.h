#pragma once

// One OpenSSH client connection to the world's node kept up for the whole benchmark, run in
// the client namespace: local forwards (`-L 127.0.0.1:port:host:port`, one channel per
// accepted connection) and a SOCKS proxy (`-D 127.0.0.1:port`); with a control path, it is
// also the master of that control socket, so `ssh -S <path> -W host:port` opens a channel
// of this connection with no login of its own (sshStdioOpener). It has logged in and its
// ports accept before start() returns, so no measurement includes the login.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/support/spawned_program.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

struct SshForward {
  std::uint16_t localPort = 0;
  std::string host;
  std::uint16_t port = 0;
};

class PersistentSsh {
 public:
  static runtime::Result<std::unique_ptr<PersistentSsh>> start(const world::World& world, const std::string& sshPath,
                                                               const std::string& cipher,
                                                               const std::vector<SshForward>& forwards,
                                                               std::uint16_t socksPort,
                                                               std::chrono::milliseconds limit,
                                                               const std::string& controlPath = {});
  ~PersistentSsh() = default;

  pid_t pid() const { return _program->pid(); }
  bool running() const;

 private:
  PersistentSsh() = default;
  std::unique_ptr<SpawnedProgram> _program;
};

}  // namespace korvel::testing::live
