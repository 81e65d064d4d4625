#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/control_client/control_client.h"
#include "testing/control_client/control_requests.h"
#include "testing/control_client/tests/line_server.h"
#include "testing/support/peer.h"

namespace korvel::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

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
