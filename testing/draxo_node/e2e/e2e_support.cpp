/*
 * Supports end-to-end tests that move bytes through a session to a real node. The fixture writes
 * the node's settings, derives an SSH configuration from a signed profile and dials with the
 * connection redirected to the test sshd, keeping each session so that teardown can close it. Data
 * sent on a flow ends with a closed write side, and the receiving helper compares what returns,
 * giving an empty string for success and a description otherwise. A small UDP server answers DNS
 * queries with one fixed address, and a matching function builds such queries.
 */
#include "testing/draxo_node/e2e/e2e_support.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/support/peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace korvel::testing::draxo_node::e2e {

using namespace std::chrono_literals;

// Advances by what each write reports, so a short write is continued where it stopped. With 40
// bytes and a slice of 16 the full writes are 16, 16 and 8; empty data goes straight to
// CloseWrite. `slice` must be above zero or the loop would not advance. `data` is held by value
// because `part` points into it across the suspension.
asio::awaitable<runtime::Error> sendAll(FlowPtr flow, SharedBytes data, std::size_t slice) {
  for (std::size_t at = 0; at < data->size();) {
    const std::size_t n = std::min(slice, data->size() - at);
    const std::span<const std::byte> part = std::as_bytes(std::span(data->data() + at, n));
    const runtime::IoResult wrote = co_await flow->write(part);
    if (!wrote.ok()) co_return wrote.error;
    at += wrote.bytes;
  }
  co_return co_await flow->CloseWrite();
}

// Compares while reading instead of collecting the stream, so a mismatch is reported at its offset
// in the whole stream: with 100 bytes already matched and the third byte of the next read wrong,
// the result is "byte 102 differs".
asio::awaitable<std::string> receiveAndCheck(FlowPtr flow, SharedBytes expected) {
  std::vector<std::byte> buffer(256 * 1024);
  std::size_t at = 0;
  for (;;) {
    const std::span<std::byte> into(buffer);
    const runtime::IoResult got = co_await flow->read(into);
    // The bytes are handled before the error, so a read that brings both loses nothing.
    if (got.bytes > 0) {
      // Must come before the memcmp, which would otherwise run past the end of `expected`.
      if (at + got.bytes > expected->size()) co_return "more bytes came back than were sent";
      if (std::memcmp(buffer.data(), expected->data() + at, got.bytes) != 0) {
        std::size_t wrong = 0;
        while (static_cast<std::uint8_t>(buffer[wrong]) == (*expected)[at + wrong]) ++wrong;
        co_return "byte " + std::to_string(at + wrong) + " differs";
      }
      at += got.bytes;
    }
    if (got.error) {
      if (!runtime::is(got.error, runtime::endOfStreamError())) co_return "read failed: " + got.error.message();
      break;
    }
  }
  // A surplus was caught in the loop, so a difference here means the stream ended early.
  if (at != expected->size())
    co_return "the stream ended after " + std::to_string(at) + " of " + std::to_string(expected->size()) + " bytes";
  co_return std::string{};
}

// Reads nothing until all of `data` is written. Data larger than the window needs the sending to
// run beside the reading, as sendInBackground allows, or the writer could wait for room that only
// reading frees.
asio::awaitable<std::string> echoRoundTrip(draxo::SessionPtr session, std::string address, SharedBytes data) {
  const runtime::CancelToken background;
  const std::string network = "tcp";
  auto dialled = co_await session->DialContext(background, network, address);
  if (!dialled) co_return "open failed: " + dialled.error().message();
  FlowPtr flow = *dialled;
  // Everything fits in the flow's window, so the echo can be read after the writing.
  const std::size_t slice = 16 * 1024;
  const runtime::Error sent = co_await sendAll(flow, data, slice);
  if (sent) co_return "write failed: " + sent.message();
  std::string checked = co_await receiveAndCheck(flow, data);
  co_return checked;
}

namespace {

constexpr std::uint8_t kAnswerAddress[4] = {192, 0, 2, 53};

// The answer to `query`: its header under the response flags, its question, one A record.
std::vector<std::uint8_t> answerTo(const std::uint8_t* query, std::size_t n) {
  // Header (12) and at least a root name, type and class.
  if (n < 17) return {};
  // Walks the labels, each a length byte followed by that many bytes. For "ab.c" the lengths are
  // at 12 and 15 and the closing zero at 17; adding 1 + 4 steps over the zero, the type and the
  // class to 22.
  std::size_t end = 12;
  while (end < n && query[end] != 0) end += 1 + query[end];
  end += 1 + 4;
  // Catches a name or question that runs past the datagram, before the copy below relies on `end`.
  if (end > n) return {};
  // Keeps the query's id and question but drops whatever followed, which is why the remaining
  // record counts are zeroed below.
  std::vector<std::uint8_t> out(query, query + end);
  out[2] = 0x81;  // a response, recursion desired
  out[3] = 0x80;  // recursion available, no error
  out[6] = 0;     // one answer
  out[7] = 1;
  out[8] = out[9] = out[10] = out[11] = 0;
  // The record's name is a pointer back to offset 12, where the question's name starts. The type
  // asked for is not looked at, so other queries get an A record too.
  const std::uint8_t record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
  out.insert(out.end(), std::begin(record), std::end(record));
  out.insert(out.end(), std::begin(kAnswerAddress), std::end(kAnswerAddress));
  return out;
}

}  // namespace

DnsResponder::DnsResponder() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in `addr` is still 0, so the system picks a free one and getsockname reads it back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  _fd = fd;
  _port = ntohs(addr.sin_port);
  // Lets recvfrom give up every 100 ms so that the worker looks at `_stopping` again; without it
  // an idle worker would keep the destructor's join waiting.
  timeval tick{0, 100 * 1000};
  ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
  _worker = std::thread([this] {
    std::vector<std::uint8_t> buffer(4096);
    while (!_stopping) {
      sockaddr_storage from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0) continue;
      const auto answer = answerTo(buffer.data(), static_cast<std::size_t>(n));
      if (answer.empty()) continue;
      // Counted before it leaves: whoever reads the answer then finds it counted.
      ++_answered;
      if (::sendto(_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen) <= 0)
        --_answered;
    }
  });
}

// The worker is joined before the descriptor is closed, so it never receives on a closed one.
DnsResponder::~DnsResponder() {
  _stopping = true;
  if (_worker.joinable()) _worker.join();
  if (_fd >= 0) ::close(_fd);
}

// Writes each label as its length and its bytes: "a.bc" becomes 1, 'a', 2, 'b', 'c', and the first
// zero of `tail` ends the name. Lengths are not checked, so labels must stay within DNS's 63 bytes
// and the name must not end with a dot.
crypto::Bytes dnsQuery(std::uint16_t id, const std::string& name) {
  crypto::Bytes out = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    out.push_back(static_cast<std::uint8_t>(dot - start));
    out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(start), name.begin() + static_cast<std::ptrdiff_t>(dot));
    start = dot + 1;
  }
  const std::uint8_t tail[] = {0, 0, 1, 0, 1};
  out.insert(out.end(), std::begin(tail), std::end(tail));
  return out;
}

std::string loopback(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

SharedBytes sharedPattern(std::size_t n, unsigned seed) {
  return std::make_shared<const crypto::Bytes>(pattern(n, seed));
}

// A failure is recorded as a test failure but does not stop the test, so callers must check for
// null.
FlowPtr openFlow(runtime::Runtime& rt, const draxo::SessionPtr& session, const std::string& network,
                 const std::string& address) {
  auto flow = runtime::runBlocking(rt, session->DialContext(runtime::CancelToken::background(), network, address));
  EXPECT_TRUE(flow) << flow.error();
  return flow ? *flow : nullptr;
}

// The promise carries the outcome to a caller that reads the flow meanwhile; it must be fulfilled
// only once.
asio::awaitable<void> sendInBackground(FlowPtr flow, SharedBytes data, std::shared_ptr<std::promise<runtime::Error>> done) {
  const std::size_t slice = 1024 * 1024;
  runtime::Error sent = co_await sendAll(flow, data, slice);
  done->set_value(std::move(sent));
}

void DraxoEndToEndTest::SetUp() {
  std::string whyNot;
  // `withBroker` is read here, so a fixture has to set it before SetUp runs.
  peer = DraxoNodePeer::start(NodeSettings{}, whyNot, {}, withBroker);
  if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
}

void DraxoEndToEndTest::TearDown() {
  // Sessions are closed before the token they were dialled with is cancelled.
  for (auto& session : opened) session->Close();
  lifetime.cancel();
}

std::shared_ptr<const draxo::Profile> DraxoEndToEndTest::signedProfile() {
  auto verified = signedPeerProfile(*peer, root, clock.wallNow());
  EXPECT_TRUE(verified) << verified.error();
  return verified ? *verified : nullptr;
}

runtime::Result<draxo::SessionPtr> DraxoEndToEndTest::tryConnect(const NodeSettings& settings, draxo::Limits offer,
                                                                   bool resume) {
  // Written before dialling, because a node started for a channel reads the file as it starts.
  if (!peer->writeSettings(settings)) return runtime::Error::make(runtime::ErrorKind::other, "cannot write the node's settings");
  const auto profile = signedProfile();
  if (!profile) return runtime::Error::make(runtime::ErrorKind::other, "the profile does not verify");
  auto cfg = draxo::SSHConfigOf(profile, peer->sshd().clientSigner(), clock.wallNow());
  if (!cfg) return cfg.error();
  // The profile names the node's own account ("kd_..."); the test sshd knows only the
  // account the tests run under.
  cfg->User = peer->sshd().user();
  auto dialer = std::make_shared<runtime::TcpDialer>(rt);
  // Notes the address the configuration asked for, then connects to the test sshd whatever it was.
  // The lock covers only the shared list and is released before the dial.
  cfg->DialContext = [dialer, asked = dialledAddresses, target = peer->sshd().address()](
                         runtime::CancelToken token, std::string, std::string address) {
    {
      std::lock_guard lock(asked->mutex);
      asked->addresses.push_back(std::move(address));
    }
    return dialer->dial(std::move(token), target);
  };
  draxo::Options options;
  // An offer without a protocol counts as none given, and the profile's limits are used.
  options.Limits = offer.Protocol.empty() ? profile->Limits() : offer;
  options.Resume = resume;
  auto sessions = runtime::runBlocking(rt, draxo::DialSSHChannels(rt, lifetime.token, *cfg, options, 1));
  if (!sessions) return sessions.error();
  opened.insert(opened.end(), sessions->begin(), sessions->end());
  return sessions->front();
}

draxo::SessionPtr DraxoEndToEndTest::connect(const NodeSettings& settings, draxo::Limits offer, bool resume) {
  auto session = tryConnect(settings, std::move(offer), resume);
  EXPECT_TRUE(session) << session.error();
  return session ? *session : nullptr;
}

// The condition is tried before the clock, so it runs at least once even with a zero limit, and
// again after the last sleep.
bool DraxoEndToEndTest::eventually(const std::function<bool()>& until, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!until()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace korvel::testing::draxo_node::e2e
