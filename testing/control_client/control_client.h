#pragma once

// ControlClient: one connection to the app's local control socket (a Unix stream socket).
// Requests and replies are lines of JSON ended by a line feed.
//
//   std::string failure;
//   auto client = ControlClient::connect(path, failure);
//   client->sendLine(R"({"id":"1","method":"version"})");
//   std::optional<std::string> reply = client->readLine(std::chrono::seconds(10));

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::testing {

class ControlClient {
 public:
  // None when the socket cannot be reached; `failure` then says why.
  static std::optional<ControlClient> connect(const std::filesystem::path& socketPath, std::string& failure);

  ~ControlClient();
  ControlClient(ControlClient&& other) noexcept;
  ControlClient& operator=(ControlClient&& other) noexcept;
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  // Writes the line and a line feed (unless it ends in one); false when the socket failed.
  bool sendLine(std::string_view line);
  // The next line without its line feed; none when `limit` passed first or the app closed
  // the connection (then ended() holds).
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  bool ended() const { return _ended; }
  // Stops sending; replies still arrive.
  void shutdownWrite();

 private:
  explicit ControlClient(int fd) : _fd(fd) {}
  void close();

  int _fd = -1;
  bool _ended = false;
  std::string _pending;
};

}  // namespace korvel::testing
