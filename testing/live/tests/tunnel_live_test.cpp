// The whole client end to end in the world: korvel_vpn in the client namespace, asked over
// its control socket by korvel_control, connects to the test account's Draxo service; the
// destination, which only the node reaches, then answers the client through the tunnel, and
// nothing but the tunnel's TCP to the node's SSH port leaves the client's link. The node
// dies mid-transfer and comes back; disconnect and the program's end leave nothing behind.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/packet_capture.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"
#include "testing/world/destination_web.h"
#include "testing/world/world.h"

namespace korvel::testing::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TunnelLiveTest : public LiveTunnelTest {};

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the file holds once it holds `expected`, or when `limit` has passed: read again at
// each write to it (inotify), since the program puts it back when the tunnel's link goes,
// apart from the disconnect's answer.
std::string fileOnceItHolds(const fs::path& path, const std::string& expected, std::chrono::milliseconds limit) {
  const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0) return fileText(path);
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string now;
  for (;;) {
    // Watched before it is read, so no write after the read goes unseen; a file put in
    // place by rename is watched anew.
    ::inotify_add_watch(inotify, path.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF);
    now = fileText(path);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (now == expected || left.count() <= 0) break;
    pollfd ready{inotify, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char events[4096];
    while (::read(inotify, events, sizeof events) > 0) {
    }
  }
  ::close(inotify);
  return now;
}

TEST_F(TunnelLiveTest, TheDestinationAnswersThroughTheNodeAndNothingElseLeavesTheClient) {
  auto capture = PacketCapture::start(w->network().client(), settings.clientLink,
                                      {.node = settings.nodeAddress, .nodePort = settings.nodePort});
  ASSERT_TRUE(capture) << capture.error().message();
  connect();
  if (IsSkipped() || HasFatalFailure()) return;
  // The connect itself enrols the device with the backend before the tunnel is up: only the
  // connected phase is judged, and the backend's last segments to those earlier connections
  // are told apart from what the client sends.
  (*capture)->stop();
  capture = PacketCapture::start(w->network().client(), settings.clientLink,
                                 {.node = settings.nodeAddress,
                                  .nodePort = settings.nodePort,
                                  .earlierServers = {w->backendAddress()}});
  ASSERT_TRUE(capture) << capture.error().message();

  // HTTP and HTTPS by name: the name is resolved through the tunnel's resolver.
  const auto page = client->curl({"--max-time", "30", url(false, "/")});
  ASSERT_TRUE(page.ok()) << page.output;
  EXPECT_EQ(page.output, "korvel destination\n");
  const auto who = client->curl({"--max-time", "30", url(true, "/whoami")});
  ASSERT_TRUE(who.ok()) << who.output;
  EXPECT_EQ(who.output, settings.providerDestinationAddress + "\n") << "the destination sees the node's address";
  EXPECT_EQ(resolveThrough(w->network().client(), settings.tunnelDns, 53, settings.destinationName),
            std::vector<std::string>{settings.destinationAddress});
  const std::vector<std::string> asked = w->dnsAsked();
  EXPECT_NE(std::find(asked.begin(), asked.end(), settings.destinationName), asked.end())
      << "the destination's resolver answered the tunnel's DNS";

  // 64 MiB, every byte checked.
  constexpr std::uint64_t kBig = 64ull << 20;
  const fs::path file = client->folder() / "download.bin";
  const auto download =
      client->curl({"--max-time", "240", "--output", file.string(), url(false, "/bytes/" + std::to_string(kBig))},
                   260s);
  ASSERT_TRUE(download.ok()) << download.output;
  ASSERT_EQ(fs::file_size(file), kBig);
  {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    std::uint64_t at = 0;
    std::uint64_t firstWrong = kBig;
    while (in && at < kBig) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto n = static_cast<std::uint64_t>(in.gcount());
      for (std::uint64_t i = 0; i < n && firstWrong == kBig; ++i) {
        if (static_cast<std::uint8_t>(chunk[i]) != world::destinationByte(at + i)) firstWrong = at + i;
      }
      at += n;
    }
    EXPECT_EQ(firstWrong, kBig) << "the first wrong byte";
  }
  fs::remove(file);

  // 100 fetches at once, each of its own size.
  std::vector<std::string> args{"--max-time", "120", "--parallel", "--parallel-max", "100", "--write-out",
                                "%{http_code} %{size_download}\\n"};
  for (int i = 0; i < 100; ++i) {
    args.push_back("--output");
    args.push_back("/dev/null");
    args.push_back(url(i % 2 == 1, "/bytes/" + std::to_string(1000 + i)));
  }
  const auto parallel = client->curl(args, 150s);
  ASSERT_TRUE(parallel.ok()) << parallel.output;
  std::istringstream lines(parallel.output);
  std::vector<std::string> sizes;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("200 ", 0) == 0) sizes.push_back(line.substr(4));
  }
  ASSERT_EQ(sizes.size(), 100u) << parallel.output;
  std::sort(sizes.begin(), sizes.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) expected.push_back(std::to_string(1000 + i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sizes, expected);

  // A UDP round trip.
  EXPECT_EQ(udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "korvel-udp"),
            "korvel-udp");
  EXPECT_GE(w->udpSenders(), 1u);

  // The destination saw the node, never the client.
  const std::vector<std::string> peers = w->webPeers();
  EXPECT_GE(peers.size(), 103u);
  for (const std::string& peer : peers) EXPECT_EQ(peer, settings.providerDestinationAddress);

  const CaptureSummary seen = (*capture)->stop();
  EXPECT_GT(seen.tunnelFrames, 1000u);
  EXPECT_EQ(seen.leakCount, 0u) << [&] {
    std::string text;
    for (const auto& leak : seen.leaks) text += leak + "\n";
    return text;
  }();
}

TEST_F(TunnelLiveTest, TheNodeDiesMidTransferAndTrafficResumesWhenItIsBack) {
  EventFollower follower(client->controlSocket());
  connect();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(destinationAnswers(30s));

  // A slow download is under way when the node dies.
  SpawnedProgram transfer({ipTool(), "netns", "exec", settings.clientNamespace(), "/usr/bin/curl", "--silent",
                           "--limit-rate", "2M", "--max-time", "120", "--output", "/dev/null",
                           url(false, "/bytes/" + std::to_string(1ull << 30))},
                          {});
  ASSERT_TRUE(transfer.started());
  std::this_thread::sleep_for(3s);
  const std::size_t eventsBefore = follower.events().size();
  w->stopNode();
  const auto killed = std::chrono::steady_clock::now();

  // Within 90 s the app says the tunnel is down (a status event that leaves "connected"),
  // and why: in the event, or in the connection events it logs ("reason=...").
  const std::size_t logBefore = client->output().size();
  Reported down;
  std::string loggedReason;
  while (std::chrono::steady_clock::now() - killed < 90s) {
    const std::vector<json::Json> events = follower.events();
    for (std::size_t i = eventsBefore; i < events.size(); ++i) {
      const Reported r = reportedIn(events[i]);
      if (!r.state.empty() && r.state != "connected" && (down.reason.empty() || !r.reason.empty())) down = r;
    }
    const std::string log = client->output();
    for (std::size_t at = log.find("reason=", logBefore); at != std::string::npos && loggedReason.empty();
         at = log.find("reason=", at + 1)) {
      const std::size_t end = log.find_first_of(" \n", at);
      loggedReason = log.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    }
    if (!down.state.empty() && (!down.reason.empty() || !loggedReason.empty())) break;
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_FALSE(down.state.empty()) << "no status event left \"connected\" within 90 s";
  EXPECT_TRUE(!down.reason.empty() || !loggedReason.empty())
      << "the tunnel went " << down.state << " without a reason";
  EXPECT_NE(transfer.waitForExit(100s).value_or(0), 0) << "the transfer broke with the node";

  // The node comes back: traffic flows again without a new connect.
  ASSERT_FALSE(w->startNode());
  EXPECT_TRUE(destinationAnswers(90s)) << "no traffic within 90 s of the node's return";
  EXPECT_EQ(client->state(), "connected");
}

TEST_F(TunnelLiveTest, DisconnectLeavesNothingOfTheTunnelAndASecondConnectWorks) {
  const std::vector<int> before = world::WorldNetwork::processesIn(settings.clientNamespace());
  // The client namespace's own resolv.conf, as the world wrote it.
  const fs::path resolverFile = "/etc/netns/" + settings.clientNamespace() + "/resolv.conf";
  const std::string worldsResolvers = fileText(resolverFile);
  ASSERT_FALSE(worldsResolvers.empty());
  connect();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(destinationAnswers(30s));
  ASSERT_NE(networkStateOf(w->network().client()), baseline) << "the tunnel has an adapter and routes";
  EXPECT_NE(fileText(resolverFile), worldsResolvers) << "the tunnel's name servers are in force";

  const ControlAnswer off = client->disconnect();
  ASSERT_TRUE(off.ok()) << off.output;
  EXPECT_EQ(client->state(), "disconnected");
  expectNothingOfTheTunnel("after the disconnect");
  EXPECT_EQ(fileOnceItHolds(resolverFile, worldsResolvers, 10s), worldsResolvers)
      << "the tunnel's name servers went with its link";
  EXPECT_EQ(world::WorldNetwork::processesIn(settings.clientNamespace()), before) << "no process of the tunnel stays";
  EXPECT_FALSE(destinationAnswers(3s)) << "the destination is out of reach without the tunnel";

  connect();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(destinationAnswers(30s));
  ASSERT_TRUE(client->disconnect().ok());
  expectNothingOfTheTunnel("after the second disconnect");
  EXPECT_EQ(fileOnceItHolds(resolverFile, worldsResolvers, 10s), worldsResolvers) << "after the second disconnect";
}

TEST_F(TunnelLiveTest, TheProgramEndedWhileConnectedLeavesNothingBehind) {
  connect();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(destinationAnswers(30s));
  EXPECT_EQ(client->terminate(90s), 0) << client->output();
  expectNothingOfTheTunnel("after SIGTERM");
  EXPECT_TRUE(world::WorldNetwork::processesIn(settings.clientNamespace()).empty());
}

}  // namespace
}  // namespace korvel::testing::live
