#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "testing/control_client/control_client.h"
#include "testing/control_client/control_requests.h"
#include "testing/support/peer.h"

namespace korvel::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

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
  const std::vector<std::string>& received() const { return _received; }  // after the client closed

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

std::filesystem::path uniqueSocketPath() {
  char pattern[] = "/tmp/korvel-control-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  return dir ? std::filesystem::path(dir) / "KorvelVPN.sock" : std::filesystem::path();
}

TEST(ControlClient, ExchangesLinesWithALocalSocketServer) {
  const std::filesystem::path path = uniqueSocketPath();
  std::vector<std::string> received;
  {
    LineServer server(path);
    if (!server.ready()) KORVEL_PEER_UNAVAILABLE("cannot listen on a Unix socket in /tmp");
    std::string failure;
    std::optional<ControlClient> client = ControlClient::connect(path, failure);
    ASSERT_TRUE(client) << failure;

    std::optional<ControlRequest> version = makeControlRequest("version", 1, failure);
    ASSERT_TRUE(version);
    ASSERT_TRUE(client->sendLine(version->line));
    std::optional<std::string> reply = client->readLine(kPatience);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, R"({"id":"1","ok":true,"data":{"method":"version"}})");
    std::optional<ControlReply> read = readControlReply(*reply);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, version->id);
    EXPECT_TRUE(read->ok);

    ASSERT_TRUE(client->sendLine("{\"id\":\"e\",\"method\":\"events\"}\n"));
    std::optional<std::string> first = client->readLine(kPatience);
    std::optional<std::string> second = client->readLine(kPatience);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(readControlReply(*first)->event);
    EXPECT_EQ(readControlReply(*second)->id, "e");

    ASSERT_TRUE(client->sendLine("[1,2]"));
    reply = client->readLine(kPatience);
    ASSERT_TRUE(reply);
    EXPECT_EQ(readControlReply(*reply)->id, "");
    EXPECT_FALSE(readControlReply(*reply)->ok);

    client->shutdownWrite();
    EXPECT_FALSE(client->readLine(kPatience));
    EXPECT_TRUE(client->ended());
  }
  std::filesystem::remove_all(path.parent_path());
}

TEST(ControlClient, ConnectingToNothingSaysWhy) {
  const std::filesystem::path path = uniqueSocketPath();
  std::string failure;
  EXPECT_FALSE(ControlClient::connect(path, failure));
  EXPECT_NE(failure.find(path.string()), std::string::npos) << failure;
  std::filesystem::remove_all(path.parent_path());
}

struct RequestCase {
  const char* text;
  const char* id;    // nullptr: refused
  const char* line;
  const char* method;
};

TEST(ControlRequests, FromWhatAPersonTypes) {
  const std::vector<RequestCase> cases = {
      {"version", "4", R"({"id":"4","method":"version"})", "version"},
      {"  devices.revoke-others ", "4", R"({"id":"4","method":"devices.revoke-others"})", "devices.revoke-others"},
      {R"(connect {"service":"Berlin","wait":true})", "4",
       R"({"id":"4","method":"connect","params":{"service":"Berlin","wait":true}})", "connect"},
      {R"({"method":"status"})", "4", R"({"method":"status","id":"4"})", "status"},
      {R"({"id":7,"method":"events"})", "7", R"({"id":7,"method":"events"})", "events"},
      {R"({"id":"","method":"status"})", "4", R"({"id":"4","method":"status"})", "status"},
      {R"({"id":"m","method":7})", "m", R"({"id":"m","method":7})", ""},
      {"[1,2]", "", "[1,2]", ""},
      {"{broken", "", "{broken", ""},
      {"connect [1]", nullptr, "", ""},
      {"what is this", nullptr, "", ""},
      {"", nullptr, "", ""},
  };
  for (const RequestCase& c : cases) {
    std::string failure;
    std::optional<ControlRequest> request = makeControlRequest(c.text, 4, failure);
    if (!c.id) {
      EXPECT_FALSE(request) << c.text;
      EXPECT_FALSE(failure.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(request) << c.text << ": " << failure;
    EXPECT_EQ(request->id, c.id) << c.text;
    EXPECT_EQ(request->line, c.line) << c.text;
    EXPECT_EQ(request->method, c.method) << c.text;
  }
}

}  // namespace
}  // namespace korvel::testing
