#pragma once

// LinuxPipeClient: the client end of the Linux control socket, for tests and local tools.
//
//   auto client = LinuxPipeClient::connect(socketPath);      // nullopt when refused
//   client->write("{\"method\":\"version\"}\n");
//   std::string reply = client->readUntil(
//       [](const std::string& got) { return got.ends_with("\n"); }, 2s);
//
// Reads wait on real time with a limit; nothing here blocks without one.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform::win {

class LinuxPipeClient {
 public:
  // nullopt when nobody listens there, or when the server's backlog stays full for `limit`.
  static std::optional<LinuxPipeClient> connect(const std::filesystem::path& socketPath,
                                                std::chrono::milliseconds limit = std::chrono::seconds(10));

  ~LinuxPipeClient();
  LinuxPipeClient(LinuxPipeClient&& other) noexcept;
  LinuxPipeClient& operator=(LinuxPipeClient&& other) noexcept;
  LinuxPipeClient(const LinuxPipeClient&) = delete;
  LinuxPipeClient& operator=(const LinuxPipeClient&) = delete;

  // Writes every byte; false when the server has gone.
  bool write(std::string_view bytes);
  // Reads until done(everything read so far) holds, the server closes, or `limit` passes;
  // answers what was read.
  std::string readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit);
  // True once the server has closed the connection (end of file or reset) within `limit`;
  // what arrives meanwhile is read and discarded.
  bool waitForClose(std::chrono::milliseconds limit);
  // Sets the socket's receive buffer (before the server fills it).
  void setReceiveBuffer(int bytes);
  void close();

 private:
  explicit LinuxPipeClient(int fd) : _fd(fd) {}

  int _fd = -1;
  bool _ended = false;
};

}  // namespace korvel::platform::win
