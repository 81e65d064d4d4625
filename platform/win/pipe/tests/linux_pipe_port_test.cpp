#include "platform/win/pipe/linux_pipe_port.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/pipe/linux_pipe_client.h"
#include "platform/win/pipe/tests/scratch_folder.h"

namespace korvel::platform::win {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 5s;  // real time; only reached when something is broken

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A socket file at `path`, bound and then closed (listening when asked; the caller closes).
int bindSocket(const std::filesystem::path& path, bool listen) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  if (listen) {
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }
  ::close(fd);
  return -1;
}

class LinuxPipePortTest : public ::testing::Test {
 protected:
  PipeInstanceSettings settings(bool first, PipeSecurity security = {}) {
    PipeInstanceSettings s;
    s.name = R"(\\.\pipe\KorvelVPN)";
    s.firstInstance = first;
    s.security = security.user.empty() ? PipeSecurity{std::to_string(::geteuid()), true} : security;
    return s;
  }

  testing::ScratchFolder scratch;
  std::filesystem::path folder = scratch.path() / "run";
  std::filesystem::path socketPath = folder / "KorvelVPN.sock";
  LinuxPipePort port{socketPath};
};

TEST_F(LinuxPipePortTest, TheSocketIsForItsUserAloneAndGoesWithTheLastInstance) {
  EXPECT_EQ(port.readProcessUser().user, std::to_string(::geteuid()));
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance) << open.error.text;
  EXPECT_TRUE(S_ISDIR(modeOf(folder)));
  EXPECT_EQ(modeOf(folder) & 07777, 0700u);
  EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
  EXPECT_EQ(modeOf(socketPath) & 07777, 0600u);

  PipeOpen later = port.createInstance(settings(false));
  ASSERT_TRUE(later.instance);
  open.instance->close();
  EXPECT_TRUE(std::filesystem::exists(socketPath));
  later.instance.reset();
  EXPECT_FALSE(std::filesystem::exists(socketPath));
}

TEST_F(LinuxPipePortTest, ASecondServerOnThePathIsRefusedWhileOneServes) {
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance);
  EXPECT_EQ(port.createInstance(settings(true)).error.kind, PipeError::Kind::accessDenied);
  LinuxPipePort other(socketPath);
  PipeOpen refused = other.createInstance(settings(true));
  EXPECT_FALSE(refused.instance);
  EXPECT_EQ(refused.error.kind, PipeError::Kind::accessDenied);
  EXPECT_TRUE(LinuxPipeClient::connect(socketPath).has_value());  // the first still serves

  open.instance.reset();
  EXPECT_TRUE(other.createInstance(settings(true)).instance);
}

TEST_F(LinuxPipePortTest, WhatAlreadySitsAtThePathDecides) {
  std::filesystem::create_directory(folder);
  struct Case {
    const char* what;
    std::function<int()> make;  // answers a descriptor to close afterwards, or -1
    bool opens;
    PipeError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"a stale socket of ours", [&] { return bindSocket(socketPath, false); }, true, {}},
      {"a socket somebody listens on", [&] { return bindSocket(socketPath, true); }, false,
       PipeError::Kind::accessDenied},
      {"a regular file",
       [&] {
         std::ofstream(socketPath) << "keep me";
         return -1;
       },
       false, PipeError::Kind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(socketPath);
    const int keep = c.make();
    PipeOpen open = port.createInstance(settings(true));
    EXPECT_EQ(open.instance != nullptr, c.opens) << open.error.text;
    if (!c.opens) {
      EXPECT_EQ(open.error.kind, c.kind);
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socketPath)));  // left alone
    }
    if (keep >= 0) ::close(keep);
  }
  std::ifstream kept(socketPath);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

// Connects to `path` as another user in a child process: 0 refused for lack of permission,
// 1 connected, 2 anything else.
int connectAsAnotherUser(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) ::_exit(1);
    ::_exit(errno == EACCES ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST_F(LinuxPipePortTest, AnotherUserCannotOpenTheSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance);
  EXPECT_EQ(connectAsAnotherUser(socketPath), 0);
  // With the folders opened for passing through, the socket file's own mode still refuses.
  std::filesystem::permissions(scratch.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  EXPECT_EQ(connectAsAnotherUser(socketPath), 0);
  // And the other user is really kept out by those modes alone: opened, it gets through.
  ::chmod(socketPath.c_str(), 0666);
  EXPECT_EQ(connectAsAnotherUser(socketPath), 1);
}

TEST_F(LinuxPipePortTest, AFolderOfAnotherUserIsRefused) {
  std::filesystem::create_directory(folder);
  if (::chown(folder.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "cannot give the folder to another user here (not root)";
  }
  PipeOpen open = port.createInstance(settings(true));
  EXPECT_FALSE(open.instance);
  EXPECT_NE(open.error.text.find("belongs to another user"), std::string::npos) << open.error.text;
}

TEST_F(LinuxPipePortTest, APeerTheSecurityDoesNotAllowIsClosedAndTheWaitGoesOn) {
  // Our own uid stands for "another user": the instance allows only a uid that is not ours.
  PipeOpen open = port.createInstance(settings(true, PipeSecurity{std::to_string(::geteuid() + 1), false}));
  ASSERT_TRUE(open.instance);
  PipeIo waited;
  std::thread waiter([&] { waited = open.instance->waitForClient(); });
  auto refused = LinuxPipeClient::connect(socketPath);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->waitForClose(kLimit));
  open.instance->cancelIo();
  waiter.join();
  EXPECT_EQ(waited.status, PipeIo::Status::cancelled);
}

TEST_F(LinuxPipePortTest, BytesFlowBothWaysAndCancelAndDisconnectEndBlockedCalls) {
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance);
  auto client = LinuxPipeClient::connect(socketPath);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE(open.instance->waitForClient().ok());

  ASSERT_TRUE(client->write(std::string(10, 'a')));
  std::vector<std::uint8_t> buffer(4);
  PipeIo got = open.instance->read(buffer);
  EXPECT_TRUE(got.ok());
  EXPECT_LE(got.bytes, 4u);
  EXPECT_GE(got.bytes, 1u);
  EXPECT_TRUE(open.instance->write(bytesOf("reply\n")).ok());
  EXPECT_EQ(client->readUntil([](const std::string& s) { return s.size() >= 6; }, kLimit), "reply\n");

  // A read blocked on an idle client ends when cancelled, and so does every later call.
  std::vector<std::uint8_t> big(16384);
  for (std::size_t left = 10 - got.bytes; left > 0;) {
    const PipeIo rest = open.instance->read(big);
    ASSERT_TRUE(rest.ok());
    left -= std::min(left, rest.bytes);
  }
  std::thread reader([&] { EXPECT_EQ(open.instance->read(big).status, PipeIo::Status::cancelled); });
  open.instance->cancelIo();
  reader.join();
  EXPECT_EQ(open.instance->write(bytesOf("x")).status, PipeIo::Status::cancelled);

  // A second connection: disconnect drops the client.
  PipeOpen next = port.createInstance(settings(false));
  auto second = LinuxPipeClient::connect(socketPath);
  ASSERT_TRUE(next.instance->waitForClient().ok());
  std::thread blocked([&] { EXPECT_EQ(next.instance->read(big).status, PipeIo::Status::ended); });
  next.instance->disconnect();
  blocked.join();
  EXPECT_TRUE(second->waitForClose(kLimit));
}

TEST_F(LinuxPipePortTest, ABurstOfClientsWaitsInTheBacklogInsteadOfBeingRefused) {
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance) << open.error.text;
  // Nobody accepts yet: every client waits in the listening socket's backlog.
  std::vector<LinuxPipeClient> clients;
  for (int i = 0; i < 512; ++i) {
    auto client = LinuxPipeClient::connect(socketPath, 2s);
    ASSERT_TRUE(client) << "client " << i << " was refused";
    clients.push_back(std::move(*client));
  }
  EXPECT_TRUE(open.instance->waitForClient().ok());
}

TEST_F(LinuxPipePortTest, ClosingTheLastInstanceWhileTheNextIsMadeNeverLocksThePortOut) {
  // One thread keeps making and dropping instances, so the listener ends and starts again
  // while another thread asks for instances: none may find the socket "served already".
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance);
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      PipeOpen more = port.createInstance(settings(false));
      if (more.instance) more.instance->close();
    }
  });
  open.instance.reset();
  int refused = 0;
  std::string why;
  for (int i = 0; i < 2000; ++i) {
    PipeOpen next = port.createInstance(settings(false));
    if (!next.instance) {
      ++refused;
      why = next.error.text;
    }
  }
  stop = true;
  churn.join();
  EXPECT_EQ(refused, 0) << why;
}

TEST_F(LinuxPipePortTest, ADisconnectedInstanceWaitsForTheNextClient) {
  PipeOpen open = port.createInstance(settings(true));
  ASSERT_TRUE(open.instance);
  auto first = LinuxPipeClient::connect(socketPath);
  ASSERT_TRUE(first && open.instance->waitForClient().ok());
  open.instance->disconnect();
  EXPECT_TRUE(first->waitForClose(kLimit));

  auto second = LinuxPipeClient::connect(socketPath);
  ASSERT_TRUE(second);
  ASSERT_TRUE(open.instance->waitForClient().ok());
  ASSERT_TRUE(second->write("again"));
  std::vector<std::uint8_t> buffer(16);
  const PipeIo got = open.instance->read(buffer);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.bytes)), "again");
}

}  // namespace
}  // namespace korvel::platform::win
