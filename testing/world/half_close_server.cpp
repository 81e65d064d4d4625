/*
 * Serves each accepted connection from handshake to close in process_and_close_socket(), which
 * takes the place of cpp-httplib's own connection loop, while process_request() still parses,
 * routes and answers. On TLS the handshake comes first; then waitForRequest() holds the connection
 * between requests, and a ConnectionStream carries the bytes of plain and TLS connections alike.
 * Both rest on ready(), one poll() with a limit. An SSL object lives for one connection, while the
 * context in _tls is shared by the connections.
 */
#include "testing/world/half_close_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace korvel::testing::world {

namespace {

using runtime::Error;
using runtime::ErrorKind;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStopCheck{100};

// poll() takes whole milliseconds, so the server's pair becomes one number: 5 and 250000 give 5250
// ms.
std::chrono::milliseconds timeout(time_t seconds, time_t microseconds) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(seconds) +
                                                               std::chrono::microseconds(microseconds));
}

// True when `events` came within `limit`; a socket in error or hung up is never writable.
bool ready(socket_t sock, short events, std::chrono::milliseconds limit) {
  pollfd entry{sock, events, 0};
  int n = 0;
  do {
    n = ::poll(&entry, 1, static_cast<int>(limit.count()));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  // On Linux a TCP peer that only shut its sending side raises no POLLHUP, so it still counts as
  // writable here; POLLHUP means that both directions are down.
  if (events & POLLOUT) return (entry.revents & POLLOUT) != 0 && (entry.revents & (POLLERR | POLLHUP)) == 0;
  return true;  // readable, or at its end: the read tells which
}

// Asks for the numeric form, so no name lookup can delay a request. When the conversion fails, ip
// and port keep what the caller had in them.
void addressOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
    return;
  }
  ip = host;
  if (address.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// One connection, plain or TLS. Unlike cpp-httplib's own streams it takes a peer that shut
// its sending side for one still reading: only a failed write says the peer is gone.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(socket_t sock, SSL* ssl, std::chrono::milliseconds readLimit, std::chrono::milliseconds writeLimit)
      : _sock(sock), _ssl(ssl), _readLimit(readLimit), _writeLimit(writeLimit) {}

  // Decrypted bytes may wait inside OpenSSL while the socket has nothing left to read; poll()
  // alone would then time out on data that is already here.
  bool is_readable() const override { return (_ssl && SSL_pending(_ssl) > 0) || ready(_sock, POLLIN, _readLimit); }
  bool is_writable() const override { return ready(_sock, POLLOUT, _writeLimit); }

  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    if (_ssl) {
      std::size_t n = 0;
      if (SSL_read_ex(_ssl, ptr, size, &n) == 1) return static_cast<ssize_t>(n);
      // The peer's TLS close reads as the end of its data (0, as recv() gives after a FIN); other
      // failures are -1.
      return SSL_get_error(_ssl, 0) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t n = 0;
    do {
      n = ::recv(_sock, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    if (_ssl) {
      std::size_t n = 0;
      return SSL_write_ex(_ssl, ptr, size, &n) == 1 ? static_cast<ssize_t>(n) : -1;
    }
    ssize_t n = 0;
    do {
      // MSG_NOSIGNAL makes a write to a peer that is gone return an error instead of raising
      // SIGPIPE.
      n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, length, ip, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, length, ip, port);
  }

  socket_t socket() const override { return _sock; }

 private:
  socket_t _sock;
  SSL* _ssl;
  std::chrono::milliseconds _readLimit;
  std::chrono::milliseconds _writeLimit;
};

}  // namespace

runtime::Result<SslContext> serverTlsContext(const std::string& certificateFile, const std::string& privateKeyFile) {
  SslContext context(SSL_CTX_new(TLS_server_method()));
  if (!context) return Error::make(ErrorKind::other, "cannot make a TLS context");
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  // A client that closes its connection without a TLS close ends it as a plain close does.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_COMPRESSION);
  // A key that does not belong to the certificate fails here, before a client connects.
  if (SSL_CTX_use_certificate_chain_file(context.get(), certificateFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context.get()) != 1) {
    return Error::make(ErrorKind::other, "cannot load the certificate " + certificateFile + " and its key");
  }
  return context;
}

HalfCloseServer::HalfCloseServer(SslContext tls) : _tls(std::move(tls)) {}

HalfCloseServer::~HalfCloseServer() = default;

bool HalfCloseServer::waitForRequest(socket_t sock, SSL* ssl, time_t seconds) const {
  // A request sent right behind the last one may already be decrypted, and polling the socket
  // would not show it.
  if (ssl && SSL_pending(ssl) > 0) return true;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  // In short steps, so a stopping server does not wait out an idle client.
  while (svr_sock_ != INVALID_SOCKET) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    // With 5 s of keep-alive an idle client takes about 50 polls of 100 ms, and svr_sock_ is
    // looked at again before each.
    if (ready(sock, POLLIN, std::min(left, kStopCheck))) return true;
  }
  return false;
}

bool HalfCloseServer::process_and_close_socket(socket_t sock) {
  SSL* ssl = nullptr;
  bool open = true;
  if (_tls) {
    // The accepted socket blocks with the server's read and write time-outs, which bound the
    // handshake too.
    ssl = SSL_new(_tls.get());
    // A failed handshake skips the serving but still passes through the cleanup at the end.
    open = ssl != nullptr && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1;
  }
  bool served = false;
  if (open) {
    ConnectionStream stream(sock, ssl, timeout(read_timeout_sec_, read_timeout_usec_),
                            timeout(write_timeout_sec_, write_timeout_usec_));
    // left is the number of requests still allowed: a count of 3 runs 3, 2, 1, and at 1
    // process_request() is told that this answer is the connection's last.
    for (std::size_t left = keep_alive_max_count_; left > 0 && waitForRequest(sock, ssl, keep_alive_timeout_sec_);
         --left) {
      bool closed = false;
      served = process_request(stream, left == 1, closed, [ssl](httplib::Request& request) { request.ssl = ssl; });
      if (!served || closed) break;
    }
    // Sends the TLS close without waiting for the client's own; it has to go out before the socket
    // is shut down.
    if (ssl) SSL_shutdown(ssl);
  }
  // SSL_set_fd() does not hand the socket over, so SSL_free() leaves it open and it is closed
  // separately.
  if (ssl) SSL_free(ssl);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace korvel::testing::world
