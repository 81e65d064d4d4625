// The world itself, before any client runs in it: the destination answers the provider
// (where the node dials from) and nobody else, the backend and the node answer the client,
// the root namespace holds nothing of the world, and everything goes again with it; a world
// a killed run left behind is swept when the next one starts.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testing/live/bench/node_forward.h"
#include "testing/live/live_support.h"
#include "testing/netns/command.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"
#include "testing/world/world.h"

namespace korvel::testing::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using netns::runCommand;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the test rather than as an error here.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// SetUp only fills in the settings; the world is made by makeWorld from the test body, so a test
// can first change a setting or leave a stale world behind. Settings and world are fresh for each
// test.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    settings = liveWorldSettings();
  }

  void TearDown() override {
    // The world goes down in its own way first, so the sweep that follows meets only what was made
    // outside it.
    w.reset();
    world::WorldNetwork::sweep(settings);  // what a failed test made by hand
    std::error_code ignored;
    // remove takes a directory only when it is empty, and the error_code overload turns a refusal
    // into a value instead of an exception. A folder that was there before the test is never a
    // candidate.
    if (madeNetnsFolder) fs::remove("/etc/netns", ignored);  // when empty
  }

  // On failure w stays null. Leaving this function does not leave the test that called it, so
  // every caller checks w right after the call and returns.
  void makeWorld() {
    auto made = world::World::create(settings);
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);
  }

  // curl inside a namespace, trusting the test authority.
  netns::CommandResult curlIn(const netns::NetworkNamespace& ns, const std::vector<std::string>& args) const {
    // curl's own limit of 10 s is shorter than the 20 s given to exec, so a stalled transfer ends
    // with curl's error text before the outer limit cuts in.
    std::vector<std::string> argv{"curl", "--silent", "--show-error", "--max-time", "10", "--cacert", w->caFile()};
    argv.insert(argv.end(), args.begin(), args.end());
    return ns.exec(argv, 20s);
  }

  std::string destinationUrl(bool https, const std::string& path) const {
    return std::string(https ? "https://" : "http://") + settings.destinationName + ":" +
           std::to_string(https ? settings.httpsPort : settings.httpPort) + path;
  }
  // curl's --resolve form, name:port:address. It supplies the address without a DNS query while
  // the URL keeps the name for the Host header and the certificate check. The port has to be the
  // one destinationUrl uses, so pass the same `https` to both or curl ignores the entry.
  std::string resolveFlag(bool https) const {
    return settings.destinationName + ":" + std::to_string(https ? settings.httpsPort : settings.httpPort) + ":" +
           settings.destinationAddress;
  }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
  // Set before the test creates /etc/netns, so that TearDown can tell a folder the test caused
  // from one the machine already had.
  bool madeNetnsFolder = false;
};

// The provider's requests come first: they show that the web, DNS and echo services are up, so the
// client's failures further down mean that it cannot reach them and not that they are dead.
TEST_F(WorldTest, TheDestinationAnswersTheProviderAlone) {
  makeWorld();
  if (!w) return;
  const auto& provider = w->network().provider();
  const auto& client = w->network().client();

  // /whoami answers with the address the request came from, which pins down the source address of
  // the provider's connections as well as their success.
  const auto plain = curlIn(provider, {"--resolve", resolveFlag(false), destinationUrl(false, "/whoami")});
  ASSERT_TRUE(plain.ok()) << plain.output;
  EXPECT_EQ(plain.output, settings.providerDestinationAddress + "\n");
  const auto secure = curlIn(provider, {"--resolve", resolveFlag(true), destinationUrl(true, "/")});
  ASSERT_TRUE(secure.ok()) << "the destination's certificate chains to the test authority: " << secure.output;
  EXPECT_EQ(secure.output, "korvel destination\n");
  EXPECT_EQ(resolveThrough(provider, settings.destinationAddress, settings.dnsPort, settings.destinationName),
            std::vector<std::string>{settings.destinationAddress});
  EXPECT_EQ(udpRoundTrip(provider, settings.destinationAddress, w->udpEchoPort(), "ping", 1000), "ping");

  // The client's default route leads to the provider, which forwards nothing.
  EXPECT_EQ(provider.exec({"cat", "/proc/sys/net/ipv4/ip_forward"}).output, "0\n");
  // The URL holds the address, so a failed name lookup cannot be the reason for the failure.
  // Without --fail curl exits with 0 even on an HTTP error status, so a failure here means that no
  // HTTP answer came at all.
  const auto blocked =
      client.exec({"curl", "--silent", "--max-time", "3",
                   "http://" + settings.destinationAddress + ":" + std::to_string(settings.httpPort) + "/"},
                  10s);
  EXPECT_FALSE(blocked.ok()) << "the client reached the destination directly: " << blocked.output;
  // Silence is the expected result, so the whole wait is spent each time; that is why it is 500 ms
  // here and 1000 ms for the provider.
  EXPECT_EQ(udpRoundTrip(client, settings.destinationAddress, w->udpEchoPort(), "ping", 500), "");
  EXPECT_TRUE(
      resolveThrough(client, settings.destinationAddress, settings.dnsPort, settings.destinationName, 500).empty());
  for (const std::string& peer : w->webPeers()) EXPECT_NE(peer, settings.clientAddress);
}

// A page for a browser's load: its images named apart, each a /bytes download; its HTTPS
// key is the one the world's pin names.
TEST_F(WorldTest, TheDestinationServesAPageOfImagesAndItsKeyIsThePinnedOne) {
  makeWorld();
  if (!w) return;
  const auto& provider = w->network().provider();
  // curl compares the base64 SHA-256 of the server's public key with the pin and drops the
  // connection on a mismatch, even when the certificate chain is good.
  const auto page = curlIn(provider, {"--resolve", resolveFlag(true), "--pinnedpubkey", "sha256//" + w->destinationPin(),
                                      destinationUrl(true, "/page/10?load=7")});
  ASSERT_TRUE(page.ok()) << page.output;
  std::vector<std::string> images;
  // Takes the text between src=" (5 characters) and the next quote for each image tag; searching
  // on from at + 1 keeps the same tag from being found twice. The text stays HTML-escaped, which
  // is why the expected paths hold &amp; instead of a bare ampersand.
  for (std::size_t at = page.output.find("<img"); at != std::string::npos; at = page.output.find("<img", at + 1)) {
    const std::size_t src = page.output.find("src=\"", at) + 5;
    images.push_back(page.output.substr(src, page.output.find('"', src) - src));
  }
  ASSERT_EQ(images.size(), 10u) << page.output;
  EXPECT_EQ(images[0], "/bytes/2048?load=7&amp;i=0");
  EXPECT_EQ(images[3], "/bytes/65536?load=7&amp;i=3");
  EXPECT_EQ(images[9], "/bytes/8192?load=7&amp;i=9");
  EXPECT_NE(page.output.find("document.title = 'loaded '"), std::string::npos) << page.output;

  // One past the upper limit, and a load that decodes to <b>, markup that must not get into the
  // page. Only the bodies are compared, since curl's exit code does not reflect the HTTP status.
  const struct {
    const char* path;
    const char* answer;
  } refused[] = {{"/page/1001", "the page holds 0 to 1000 resources\n"},
                 {"/page/3?load=%3Cb%3E", "the load is a number\n"}};
  for (const auto& c : refused) {
    const auto answer = curlIn(provider, {"--resolve", resolveFlag(false), destinationUrl(false, c.path)});
    EXPECT_EQ(answer.output, c.answer) << c.path;
  }
  // Same authority, name and port as the page request that passed, so the pin is what must make
  // curl fail.
  const auto wrongKey =
      curlIn(provider, {"--resolve", resolveFlag(true), "--pinnedpubkey",
                        "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", destinationUrl(true, "/")});
  EXPECT_FALSE(wrongKey.ok()) << "another key's pin was taken: " << wrongKey.output;
}

TEST_F(WorldTest, TheDestinationCountsAnUpload) {
  makeWorld();
  if (!w) return;
  const fs::path body = fs::path(settings.workFolder()) / "upload.bin";
  {
    std::ofstream out(body, std::ios::binary);
    // Three blocks of 1 MiB and a 4-byte tail make 3 * 1048576 + 4 = 3145732 bytes, so a count
    // that loses the last partial block gives a different number. The enclosing scope closes the
    // stream, which flushes the file before curl reads it.
    const std::string block(1 << 20, 'u');
    for (int i = 0; i < 3; ++i) out << block;
    out << "tail";
  }
  // An empty Expect header stops curl from announcing a large body with "Expect: 100-continue" and
  // waiting for the server's go-ahead.
  const std::vector<std::string> put{"--upload-file", body.string(), "--header", "Expect:"};
  for (const bool https : {false, true}) {
    std::vector<std::string> args = put;
    args.insert(args.end(), {"--resolve", resolveFlag(https), destinationUrl(https, "/upload")});
    const auto answer = curlIn(w->network().provider(), args);
    ASSERT_TRUE(answer.ok()) << answer.output;
    EXPECT_EQ(answer.output, std::to_string((3 << 20) + 4) + "\n") << (https ? "HTTPS" : "HTTP");
  }
}

// A client may send its request and shut its sending side at once (a tunnel passes such a
// FIN on as it comes): the destination still answers every request it sent, then closes.
TEST_F(WorldTest, TheDestinationAnswersAClientThatShutItsSendingSide) {
  makeWorld();
  if (!w) return;
  const std::string host = "Host: " + settings.destinationName + "\r\n";
  struct Case {
    const char* what;
    std::string requests;
    std::vector<std::string> bodies;
  };
  // HTTP/1.1 keeps a connection open by default, so the second case has both requests waiting in
  // one stream when the sending side shuts; HTTP/1.0 ends after one.
  const std::vector<Case> cases{
      {"one HTTP/1.0 request", "GET / HTTP/1.0\r\n" + host + "\r\n", {"korvel destination\n"}},
      {"two HTTP/1.1 requests on one connection",
       "GET / HTTP/1.1\r\n" + host + "\r\nGET /whoami HTTP/1.1\r\n" + host + "\r\n",
       {"korvel destination\n", settings.providerDestinationAddress + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A socket belongs to the network namespace it was created in, so the connect below goes out
    // from the provider although the test itself runs outside it.
    auto made = w->network().provider().socket(AF_INET, SOCK_STREAM);
    ASSERT_TRUE(made) << made.error().message();
    const int fd = *made;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(settings.httpPort);
    ::inet_pton(AF_INET, settings.destinationAddress.c_str(), &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);
    // MSG_NOSIGNAL makes a connection the peer has closed an error to report; without it SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(fd, c.requests.data(), c.requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.requests.size()));
    // Sends the FIN but leaves the receiving side open for the answers.
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    std::string reply;
    bool closed = false;
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Reads until recv reports the end or an error; the 500 ms polls bring the loop back often
    // enough to notice the 10 s limit when the destination stays silent.
    while (!closed && std::chrono::steady_clock::now() < end) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 500) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed = true;
      } else {
        reply.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    EXPECT_TRUE(closed) << "the destination closes the connection once it answered: " << reply;
    // Each answer in order: its status line, then its body after the headers.
    std::size_t at = 0;
    // The search for each answer starts behind the body of the one before, so answers in the wrong
    // order fail, and one status line cannot serve for two requests.
    for (const std::string& body : c.bodies) {
      const std::size_t status = reply.find("HTTP/1.1 200 OK\r\n", at);
      const std::size_t found = status == std::string::npos ? status : reply.find("\r\n\r\n" + body, status);
      EXPECT_NE(found, std::string::npos) << "no answer with " << body << " in: " << reply;
      if (found == std::string::npos) break;
      at = found + body.size();
    }
  }
}

// The node's sshd forwards to the destination only in a world made for a benchmark. The
// request goes as a user's `ssh -W` sends it: its input stays open until the answer came.
TEST_F(WorldTest, TheNodeForwardsOnlyWhenTheWorldAllowsIt) {
  if (::access("/usr/bin/ssh", X_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /usr/bin/ssh");
  const std::string request = "GET / HTTP/1.0\r\nHost: " + settings.destinationName + "\r\n\r\n";
  const std::string target = settings.destinationAddress + ":" + std::to_string(settings.httpPort);
  for (const bool allowed : {false, true}) {
    // The first round's world must be gone before the second is made, because a world is refused
    // while another of the same prefix runs. The setting is read at creation, so it changes in
    // between.
    w.reset();
    settings.nodeAllowsForwarding = allowed;
    makeWorld();
    if (!w) return;
    // The ssh command is started from outside the world, so `ip netns exec` has to put it into the
    // client namespace.
    std::vector<std::string> argv{ipTool(), "netns", "exec", settings.clientNamespace()};
    const auto ssh = nodeForwardArgv(*w, "/usr/bin/ssh", "aes128-gcm@openssh.com", target);
    argv.insert(argv.end(), ssh.begin(), ssh.end());
    const auto answer = runUntilAnswered(argv, request, "korvel destination\n", 30s);
    if (allowed) {
      EXPECT_NE(answer.output.find("HTTP/1.1 200 OK"), std::string::npos) << answer.output;
    } else {
      EXPECT_EQ(answer.output.find("HTTP/1.1"), std::string::npos) << answer.output;
      EXPECT_FALSE(answer.ok());
    }
  }
}

TEST_F(WorldTest, TheClientReachesTheBackendAndTheNode) {
  makeWorld();
  if (!w) return;
  const auto& client = w->network().client();
  const auto health = curlIn(client, {"https://" + w->backendAddress() + "/api/health"});
  ASSERT_TRUE(health.ok()) << health.output;
  EXPECT_NE(health.output.find("\"status\":\"success\""), std::string::npos) << health.output;
  // rfind with position 0 tests for a prefix: it gives 0 only when the backend's address starts
  // with the node's. The colon keeps a node address ending in .1 from matching one ending in .10.
  EXPECT_NE(w->backendAddress().rfind(settings.nodeAddress + ":", 0), 0u) << "the backend has an address of its own";

  const std::string node = settings.nodeAddress + "/" + std::to_string(settings.nodePort);
  // An SSH server may be read from without sending anything first, as it opens with its version
  // line; "SSH-2.0-" is exactly the 8 bytes head takes.
  const auto banner = client.exec({"bash", "-c", "exec 3<>/dev/tcp/" + node + " && head -c 8 <&3"}, 15s);
  EXPECT_EQ(banner.output, "SSH-2.0-") << banner.output;

  // The client's resolver is the tunnel's while the world runs.
  EXPECT_EQ(readText(w->network().resolverFile()), "nameserver " + settings.tunnelDns + "\n");
  EXPECT_EQ(client.exec({"cat", "/etc/resolv.conf"}).output, "nameserver " + settings.tunnelDns + "\n");
}

TEST_F(WorldTest, TheRootNamespaceHoldsNothingOfIt) {
  makeWorld();
  if (!w) return;
  for (const std::string& address :
       {settings.clientAddress, settings.gatewayAddress, settings.nodeAddress, settings.backendAddress,
        settings.destinationAddress}) {
    // ip prints an address with its prefix length, so the slash marks where it ends and a longer
    // address with the same beginning does not match.
    EXPECT_EQ(runCommand({"ip", "-o", "addr", "show"}).output.find(address + "/"), std::string::npos) << address;
    const std::string routes = runCommand({"ip", "route", "show", "table", "all"}).output;
    EXPECT_EQ(routes.find(address), std::string::npos) << routes;
  }
  const std::string links = runCommand({"ip", "-o", "link", "show"}).output;
  for (const std::string& link :
       {settings.clientLink, settings.providerClientLink, settings.providerDestinationLink, settings.destinationLink}) {
    // ip lists a veth end as "name@peer:" and a link without a peer as "name:", so both forms are
    // looked for. The leading space ties the match to the start of a name.
    EXPECT_EQ(links.find(" " + link + "@"), std::string::npos) << links;
    EXPECT_EQ(links.find(" " + link + ":"), std::string::npos) << links;
  }
}

TEST_F(WorldTest, EverythingGoesWithIt) {
  makeWorld();
  if (!w) return;
  const std::string resolver = w->network().resolverFile();
  const std::string work = settings.workFolder();
  // Names and process ids are collected while the world runs, since w can no longer be asked after
  // the reset.
  const std::vector<int> sshd = world::WorldNetwork::processesIn(settings.providerNamespace());
  // A client program the world did not start is ended with it too.
  SpawnedProgram stray({ipTool(), "netns", "exec", settings.clientNamespace(), "/bin/sleep", "600"}, {});
  ASSERT_TRUE(stray.started());
  const auto start = std::chrono::steady_clock::now();
  // The stray program has to enter the namespace before it counts as one of its processes;
  // resetting earlier could miss it and prove nothing.
  while (world::WorldNetwork::processesIn(settings.clientNamespace()).empty() &&
         std::chrono::steady_clock::now() - start < 10s) {
    std::this_thread::sleep_for(50ms);
  }
  w.reset();

  for (const std::string& name :
       {settings.clientNamespace(), settings.providerNamespace(), settings.destinationNamespace()}) {
    EXPECT_FALSE(fs::exists("/run/netns/" + name)) << name;
  }
  EXPECT_FALSE(fs::exists(resolver));
  EXPECT_FALSE(fs::exists(work));
  EXPECT_FALSE(fs::exists("/run/" + settings.prefix + "-world.lock"));
  EXPECT_EQ(stray.waitForExit(10s), -1) << "killed, not ended by itself";
  // Signal 0 delivers nothing and only asks whether the process exists. A killed process that
  // nobody has reaped still exists, so this also needs the world's processes to be reaped.
  for (int pid : sshd) EXPECT_NE(::kill(pid, 0), 0) << "process " << pid << " of the provider still runs";
}

TEST_F(WorldTest, ALeftoverWorldIsSweptWhenTheNextStarts) {
  // What a killed world leaves: its namespaces, a process in one, the resolver file.
  madeNetnsFolder = !fs::exists("/etc/netns");
  ASSERT_TRUE(runCommand({"ip", "netns", "add", settings.clientNamespace()}).ok());
  // The link is a marker: it lives in the stale namespace, so its absence later shows that the
  // namespace was made anew and not reused.
  ASSERT_TRUE(runCommand({"ip", "-n", settings.clientNamespace(), "link", "add", "kv-stale", "type", "veth", "peer",
                          "name", "kv-stale1"})
                  .ok());
  SpawnedProgram leftover({ipTool(), "netns", "exec", settings.clientNamespace(), "/bin/sleep", "600"}, {});
  ASSERT_TRUE(leftover.started());
  fs::create_directories("/etc/netns/" + settings.clientNamespace());
  // The temporary stream closes at the end of the statement, so the stale file is complete before
  // the world starts. Its content differs from the tunnel's resolver, so a file left as it was
  // would be noticed.
  std::ofstream("/etc/netns/" + settings.clientNamespace() + "/resolv.conf") << "nameserver 192.0.2.1\n";

  makeWorld();
  if (!w) return;
  EXPECT_EQ(leftover.waitForExit(10s), -1);
  EXPECT_EQ(w->network().client().ip({"link", "show", "kv-stale"}).exitCode == 0, false) << "a fresh namespace";
  EXPECT_EQ(readText(w->network().resolverFile()), "nameserver " + settings.tunnelDns + "\n");
}

TEST_F(WorldTest, ASecondWorldOfThePrefixIsRefusedWhileOneRuns) {
  makeWorld();
  if (!w) return;
  auto second = world::World::create(settings);
  ASSERT_FALSE(second);
  // The reason is checked too, so that a creation failing for something unrelated does not pass as
  // the refusal.
  EXPECT_NE(second.error().message().find("another world"), std::string::npos) << second.error().message();
  // The running one is untouched, its lock included.
  EXPECT_TRUE(fs::exists("/run/netns/" + settings.clientNamespace()));
  // Both worlds share these names, so a refused creation that cleaned up after itself would take
  // them from the running one. The echo below shows that the world still works, beyond its files
  // being there.
  EXPECT_TRUE(fs::exists("/run/" + settings.prefix + "-world.lock"));
  EXPECT_EQ(udpRoundTrip(w->network().provider(), settings.destinationAddress, w->udpEchoPort(), "still", 1000),
            "still");
}

}  // namespace
}  // namespace korvel::testing::live
