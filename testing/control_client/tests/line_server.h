#pragma once

// LineServer: a stand-in for the app's side of the control socket, for the client's tests.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"

namespace korvel::testing {

// A stand-in for the app's side: one client, each request line answered with its id and
// method; "events" gets its reply and one more status event.
class LineServer {
 public:
  explicit LineServer(std::filesystem::path path) : _path(std::move(path)) {
    _listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, _path.c_str(), sizeof(address.sun_path) - 1);
    _ready = _listener >= 0 && ::bind(_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
             ::listen(_listener, 1) == 0;
    if (_ready) _thread = std::thread([this] { serve(); });
  }
  ~LineServer() {
    ::shutdown(_listener, SHUT_RDWR);
    if (_thread.joinable()) _thread.join();
    if (_listener >= 0) ::close(_listener);
  }
  bool ready() const { return _ready; }
  // What the client sent, once it has gone: stops listening and waits for the serving thread.
  const std::vector<std::string>& receivedOnceDone() {
    ::shutdown(_listener, SHUT_RDWR);
    if (_thread.joinable()) _thread.join();
    return _received;
  }

 private:
  void serve() {
    const int fd = ::accept(_listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string pending;
    char buffer[4096];
    while (true) {
      const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        _received.push_back(line);
        answer(fd, line);
      }
    }
    ::close(fd);
  }
  static void answer(int fd, const std::string& line) {
    json::Result<json::Json> request = json::parse(line);
    std::string out;
    if (!request.ok() || !request.value().is_object()) {
      out = R"({"ok":false,"error":{"code":"bad_request","message":"request is not JSON"}})"
            "\n";
    } else {
      const json::Json& r = request.value();
      const std::string id = r.value("id", std::string());
      const std::string method = r.value("method", std::string());
      json::Json reply = {{"id", id}, {"ok", method != "bad"}, {"data", {{"method", method}}}};
      if (method == "events") reply["event"] = "status";
      out = reply.dump() + "\n";
      if (method == "events") out += json::Json({{"id", id}, {"ok", true}, {"data", {}}, {"event", "status"}}).dump() + "\n";
    }
    // Sent in two writes, so the client puts lines together.
    const std::size_t half = out.size() / 2;
    ::send(fd, out.data(), half, MSG_NOSIGNAL);
    ::send(fd, out.data() + half, out.size() - half, MSG_NOSIGNAL);
  }

  std::filesystem::path _path;
  int _listener = -1;
  bool _ready = false;
  std::thread _thread;
  std::vector<std::string> _received;
};

// A fresh folder of its own in /tmp with the socket's path in it; empty when none can be made.
inline std::filesystem::path uniqueSocketPath() {
  char pattern[] = "/tmp/korvel-control-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  return dir ? std::filesystem::path(dir) / "KorvelVPN.sock" : std::filesystem::path();
}

}  // namespace korvel::testing
