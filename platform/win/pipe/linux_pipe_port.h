#pragma once

// LinuxPipePort: local pipes as a Unix domain stream socket at one path, the control socket
// of the Linux program (<runtime dir>/KorvelVPN.sock by default).
//
// The first instance makes the socket: its folder is created with mode 0700 when missing
// (and refused when it belongs to another user), the socket file gets mode 0600 before it
// appears under its name, and a lock file beside it (<path>.lock, flock) is held while any
// instance lives, so a second server on the path fails with accessDenied. An existing file
// at the path is replaced only when it is a socket owned by this user and nobody listens
// on it; anything else there is left alone and the open fails. The listening socket's
// backlog is as deep as the system allows.
//
// Every instance waits on the one listening socket; a connecting peer whose uid the
// instance's security does not allow (SO_PEERCRED) is closed at once and the instance goes
// on waiting. A disconnected instance waits for a new client when asked to. The socket file
// goes when the last instance does; the next instance made after that makes it again, never
// racing with the old one's end.

#include <filesystem>
#include <memory>

#include "platform/win/pipe/pipe_port.h"

namespace korvel::platform::win {

namespace detail {
struct LinuxPipeListenerSlot;
}

class LinuxPipePort final : public PipePort {
 public:
  explicit LinuxPipePort(std::filesystem::path socketPath);
  ~LinuxPipePort() override;

  const std::filesystem::path& socketPath() const { return _socketPath; }

  ProcessUser readProcessUser() override;
  PipeOpen createInstance(const PipeInstanceSettings& settings) override;

 private:
  std::filesystem::path _socketPath;
  std::shared_ptr<detail::LinuxPipeListenerSlot> _slot;
};

}  // namespace korvel::platform::win
