#include "platform/win/pipe/sim_pipe_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;

constexpr const char* kName = R"(\\.\pipe\KorvelVPN)";
constexpr auto kLimit = 5s;  // real time; only reached when something is broken

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SimPipePortTest : public ::testing::Test {
 protected:
  PipeInstanceSettings settings(bool first, std::size_t outBuffer = 65536) {
    PipeInstanceSettings s;
    s.name = kName;
    s.firstInstance = first;
    s.outBufferSize = outBuffer;
    s.security = PipeSecurity{table.processUser(), true};
    return s;
  }

  time::VirtualClock clock;
  SimHost host{clock};
  std::unique_ptr<PipePort> port = makeSimPipePort(host);
  SimPipeTable& table = host.facet<SimPipeTable>();
};

TEST_F(SimPipePortTest, AFirstInstanceIsRefusedWhileTheNameIsServed) {
  PipeOpen first = port->createInstance(settings(true));
  ASSERT_TRUE(first.instance);
  PipeOpen second = port->createInstance(settings(true));
  EXPECT_FALSE(second.instance);
  EXPECT_EQ(second.error.kind, PipeError::Kind::accessDenied);
  EXPECT_EQ(second.error.text, "windows error 5");

  PipeOpen later = port->createInstance(settings(false));
  ASSERT_TRUE(later.instance);
  EXPECT_EQ(table.instances(kName), 2u);
  first.instance->close();
  EXPECT_FALSE(port->createInstance(settings(true)).instance);  // still served by `later`
  later.instance.reset();
  EXPECT_EQ(table.instances(kName), 0u);
  EXPECT_TRUE(port->createInstance(settings(true)).instance);
}

TEST_F(SimPipePortTest, ClientsAreCheckedAgainstThePipesSecurity) {
  EXPECT_EQ(table.connect(kName).error.kind, PipeError::Kind::notFound);
  PipeOpen open = port->createInstance(settings(true));
  ASSERT_TRUE(open.instance);

  struct Case {
    const char* user;
    bool administrator;
    bool allowed;
  };
  const Case cases[] = {
      {nullptr, false, true},          // the runner's own user
      {"S-1-5-21-1-2-3-2001", false, false},  // another user
      {"S-1-5-21-1-2-3-500", true, true},     // an administrator
  };
  for (const Case& c : cases) {
    std::optional<std::string> user;
    if (c.user) user = c.user;
    if (c.administrator) table.addAdministrator(c.user);
    SimPipeTable::Connect got = table.connect(kName, user);
    EXPECT_EQ(got.client != nullptr, c.allowed) << (c.user ? c.user : "own user");
    if (!c.allowed) {
      EXPECT_EQ(got.error.kind, PipeError::Kind::accessDenied);
    }
  }
}

TEST_F(SimPipePortTest, BytesFlowBothWaysAndReadsTakeAtMostTheBuffer) {
  PipeOpen open = port->createInstance(settings(true));
  auto client = table.connect(kName).client;
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->accepted());
  ASSERT_TRUE(open.instance->waitForClient().ok());
  EXPECT_TRUE(client->accepted());

  ASSERT_TRUE(client->write(std::string(10, 'a')));
  std::vector<std::uint8_t> buffer(4);
  PipeIo got = open.instance->read(buffer);
  EXPECT_EQ(got.status, PipeIo::Status::ok);
  EXPECT_EQ(got.bytes, 4u);

  EXPECT_TRUE(open.instance->write(bytesOf("reply\n")).ok());
  EXPECT_EQ(client->takeReceived(), "reply\n");

  client->close();
  std::size_t rest = 0;
  for (;;) {
    got = open.instance->read(buffer);
    if (!got.ok()) break;
    rest += got.bytes;
  }
  EXPECT_EQ(rest, 6u);  // what the client wrote is read before the end
  EXPECT_EQ(got.status, PipeIo::Status::ended);
  EXPECT_EQ(open.instance->write(bytesOf("late")).error.kind, PipeError::Kind::disconnected);
}

TEST_F(SimPipePortTest, CancellingSticksAndEndsWaitsReadsAndWrites) {
  PipeOpen waiting = port->createInstance(settings(true));
  waiting.instance->cancelIo();
  EXPECT_EQ(waiting.instance->waitForClient().status, PipeIo::Status::cancelled);

  PipeOpen open = port->createInstance(settings(false, 4));
  auto client = table.connect(kName).client;
  ASSERT_TRUE(open.instance->waitForClient().ok());
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(open.instance->read(buffer).status, PipeIo::Status::cancelled);
  });
  std::thread writer([&] {
    // Four bytes fit the buffer; the writer then waits for a reader that never comes.
    PipeIo io = open.instance->write(bytesOf("0123456789"));
    EXPECT_EQ(io.status, PipeIo::Status::cancelled);
    EXPECT_EQ(io.bytes, 4u);
  });
  EXPECT_TRUE(client->waitForUnread(4, kLimit));
  open.instance->cancelIo();
  reader.join();
  writer.join();
}

TEST_F(SimPipePortTest, AHeldCancellationIsDeliveredOnRelease) {
  PipeOpen open = port->createInstance(settings(true));
  auto client = table.connect(kName).client;
  ASSERT_TRUE(open.instance->waitForClient().ok());
  table.holdCancellation(true);
  open.instance->cancelIo();
  client->write("x");
  std::vector<std::uint8_t> buffer(16);
  EXPECT_TRUE(open.instance->read(buffer).ok());  // not cancelled while held
  table.holdCancellation(false);
  EXPECT_EQ(open.instance->read(buffer).status, PipeIo::Status::cancelled);
}

TEST_F(SimPipePortTest, AClientThatDoesNotReadHoldsTheWriterAtTheBuffer) {
  PipeOpen open = port->createInstance(settings(true, 8));
  auto client = table.connect(kName).client;
  ASSERT_TRUE(open.instance->waitForClient().ok());
  std::thread writer([&] { EXPECT_TRUE(open.instance->write(bytesOf(std::string(20, 'z'))).ok()); });
  ASSERT_TRUE(client->waitForReceived(20, kLimit));
  writer.join();

  std::thread blocked([&] {
    EXPECT_EQ(open.instance->write(bytesOf(std::string(20, 'y'))).error.kind, PipeError::Kind::disconnected);
  });
  EXPECT_TRUE(client->waitForUnread(8, kLimit));
  open.instance->disconnect();
  blocked.join();
  EXPECT_TRUE(client->closedByServer());
  EXPECT_EQ(client->unread(), 0u);  // what it had not read is gone
}

}  // namespace
}  // namespace korvel::platform::win::sim
