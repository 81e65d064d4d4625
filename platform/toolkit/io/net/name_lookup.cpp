/*
 * Runs one blocking name lookup on top of c-ares, which works through callbacks. lookUpName checks
 * the name, opens a Channel and starts the query with a pointer to an Answer on its own stack.
 * step then polls the library's sockets and reports what is ready, until onAnswer has filled the
 * Answer or the deadline passes. The callback runs inside library calls on the calling thread, so
 * the Answer needs no lock.
 */
#include "platform/toolkit/io/net/name_lookup.h"

#include <ares.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "lib/files/bounded_read.h"
#include "platform/toolkit/io/net/program_socket.h"
#include "platform/toolkit/io/net/resolver_retries.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A resolver configuration longer than this is read by the library alone.
constexpr std::size_t kMaxResolvConfBytes = 64 * 1024;

bool libraryReady() {
  // A function-local static runs the library's global set-up once, even when several threads make
  // their first lookup together; a failure is remembered too.
  static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return ready;
}

// What the library answered, filled in its callback.
struct Answer {
  bool done = false;
  int status = ARES_ENOTFOUND;
  std::vector<IpAddress> addresses;
};

void onAnswer(void* arg, int status, int, ares_addrinfo* result) {
  auto& answer = *static_cast<Answer*>(arg);
  answer.done = true;
  answer.status = status;
  if (status == ARES_SUCCESS && result != nullptr) {
    for (const ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
      // Only these two families can become an IpAddress; fromNative would turn another one into
      // 0.0.0.0.
      if (node->ai_addr == nullptr || (node->ai_family != AF_INET && node->ai_family != AF_INET6)) continue;
      const IpAddress address = detail::fromNative(node->ai_addr).address;
      // Compares with what is already kept, so the first occurrence holds its place in the
      // resolver's order.
      if (std::find(answer.addresses.begin(), answer.addresses.end(), address) != answer.addresses.end()) continue;
      answer.addresses.push_back(address);
      if (answer.addresses.size() == kMaxLookupAddresses) break;
    }
  }
  // The callback owns the result, so it is freed here whatever the status; the addresses were
  // copied out above.
  if (result != nullptr) ares_freeaddrinfo(result);
}

// Every socket the library makes is the program's, before it connects or sends.
int onSocketMade(ares_socket_t fd, int, void*) {
  // The outcome is ignored on purpose: without the right to mark, the lookup goes on unmarked,
  // while any return but ARES_SUCCESS would make the library give up the socket.
  markProgramSocket(fd);
  return ARES_SUCCESS;
}

// Owns one channel: made per lookup, so each reads the configuration as it is then.
class Channel {
 public:
  explicit Channel(const NameLookupSettings& settings) {
    ares_options options{};
    options.resolvconf_path = const_cast<char*>(settings.resolvConf.c_str());
    options.udp_port = settings.port;
    options.tcp_port = settings.port;
    // The C library's waits and attempts, which the library does not read itself.
    const files::BoundedRead conf = files::readFileBounded(settings.resolvConf, kMaxResolvConfBytes);
    // A file that cannot be read whole counts as empty text, which leaves the default wait and
    // attempts unless RES_OPTIONS changes them.
    const ResolverRetries retries = resolverRetries(
        conf.status == files::BoundedReadStatus::ok ? std::string_view(conf.bytes) : std::string_view(),
        std::getenv("RES_OPTIONS"));
    // Milliseconds, as ARES_OPT_TIMEOUTMS below says: the default 5 s becomes 5000.
    options.timeout = static_cast<int>(retries.timeout.count());
    options.tries = retries.attempts;
    // The library takes only the fields whose bits are set here, so a new option needs its bit as
    // well.
    const int mask =
        ARES_OPT_RESOLVCONF | ARES_OPT_UDP_PORT | ARES_OPT_TCP_PORT | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    _status = ares_init_options(&_channel, &options, mask);
    // Set before any query starts, so that no socket is made without passing through onSocketMade.
    if (_status == ARES_SUCCESS) ares_set_socket_callback(_channel, &onSocketMade, nullptr);
  }
  ~Channel() {
    // A failed init leaves no channel to destroy.
    if (_status == ARES_SUCCESS) ares_destroy(_channel);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int status() const { return _status; }
  ares_channel get() const { return _channel; }

 private:
  ares_channel _channel = nullptr;
  int _status = ARES_ENOTINITIALIZED;
};

// Waits for the library's sockets (or its next time-out, at most until the deadline) and
// lets it handle what came.
void step(ares_channel channel, Clock::time_point deadline) {
  std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
  const int bits = ares_getsock(channel, sockets.data(), ARES_GETSOCK_MAXNUM);
  std::array<pollfd, ARES_GETSOCK_MAXNUM> watched{};
  nfds_t count = 0;
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    short events = 0;
    if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
    if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
    // Packs the sockets in use at the front, since poll reads just the first count entries.
    if (events != 0) watched[count++] = pollfd{sockets[static_cast<std::size_t>(i)], events, 0};
  }
  const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
  const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
  // Splits the time left into seconds and microseconds: 1500000 us becomes 1 s and 500000 us. A
  // passed deadline was raised to zero above, so it never turns negative.
  timeval most{static_cast<time_t>(leftUs / 1000000), static_cast<suseconds_t>(leftUs % 1000000)};
  timeval next{};
  const timeval* wait = ares_timeout(channel, &most, &next);
  // Rounds up to whole milliseconds: 200 us waits 1 ms. Rounding down would give 0 and keep the
  // loop spinning until the time-out is due.
  const long waitMs = wait->tv_sec * 1000L + (wait->tv_usec + 999) / 1000;
  const int ready = ::poll(watched.data(), count, static_cast<int>(waitMs));
  // A signal cut the wait short; the caller's loop checks the deadline and calls again.
  if (ready < 0 && errno == EINTR) return;
  if (ready <= 0) {
    ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // the library's time-outs
    return;
  }
  for (nfds_t i = 0; i < count; ++i) {
    const short got = watched[i].revents;
    if (got == 0) continue;
    // An error or hang-up counts as both readable and writable, so the library touches the socket
    // and learns of the failure; otherwise poll would report it again at once.
    const bool readable = (got & (POLLIN | POLLERR | POLLHUP)) != 0;
    const bool writable = (got & (POLLOUT | POLLERR | POLLHUP)) != 0;
    ares_process_fd(channel, readable ? watched[i].fd : ARES_SOCKET_BAD, writable ? watched[i].fd : ARES_SOCKET_BAD);
  }
}

}  // namespace

NameLookupResult lookUpName(const std::string& host, const NameLookupSettings& settings, NameLookupBounds bounds) {
  NameLookupResult result;
  // A NUL inside the name would end it early in c_str(), and a different, shorter name would be
  // looked up.
  if (host.empty() || host.size() > kMaxHostNameLength || host.find('\0') != std::string::npos) {
    result.failure = "not a host name";
    return result;
  }
  if (!libraryReady()) {
    result.failure = "the resolver library could not start";
    return result;
  }
  Channel channel(settings);
  if (channel.status() != ARES_SUCCESS) {
    result.failure = ares_strerror(channel.status());
    return result;
  }
  Answer answer;
  ares_addrinfo_hints hints{};
  hints.ai_family = bounds.ipv4Only ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // May answer before it returns, for instance from the hosts file; done is then already set and
  // the loop below is skipped.
  ares_getaddrinfo(channel.get(), host.c_str(), nullptr, &hints, &onAnswer, &answer);
  const Clock::time_point deadline = Clock::now() + bounds.limit;
  while (!answer.done) {
    if (Clock::now() >= deadline) {
      // Must come before the return: answer is destroyed before channel, and destroying a channel
      // with a query still open would call onAnswer on the dead Answer.
      ares_cancel(channel.get());  // answers ARES_ECANCELLED at once
      result.timedOut = true;
      result.failure = "time-out after " + std::to_string(bounds.limit.count()) + " ms";
      return result;
    }
    step(channel.get(), deadline);
  }
  if (answer.status == ARES_SUCCESS && !answer.addresses.empty()) {
    result.addresses = std::move(answer.addresses);
    return result;
  }
  // Tells the library's own time-out, after its last retry, from other failures; the limit's
  // time-out has returned above.
  result.timedOut = answer.status == ARES_ETIMEOUT;
  result.failure = answer.status == ARES_SUCCESS ? "no address" : ares_strerror(answer.status);
  return result;
}

}  // namespace korvel::toolkit::io::net
