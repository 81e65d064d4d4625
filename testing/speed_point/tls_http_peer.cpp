#include "testing/speed_point/tls_http_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::testing::speed_point {

namespace {

// The most a request head may take.
constexpr std::size_t kMaxHead = 16 * 1024;

SSL_CTX* makeContext(const backend::KeyPair& pair) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) throw std::runtime_error("no TLS context");
  BIO* certBio = BIO_new_mem_buf(pair.certificatePem.data(), static_cast<int>(pair.certificatePem.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(pair.privateKeyPem.data(), static_cast<int>(pair.privateKeyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("the peer's certificate or key is not usable");
  }
  return ctx;
}

std::optional<PeerRequest> parseHead(const std::string& head) {
  PeerRequest r;
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const auto sp1 = first.find(' ');
  const auto sp2 = sp1 == std::string::npos ? sp1 : first.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return std::nullopt;
  r.method = first.substr(0, sp1);
  r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto q = r.target.find('?');
  r.path = r.target.substr(0, q);
  r.query = q == std::string::npos ? "" : r.target.substr(q + 1);
  std::size_t at = lineEnd + 2;
  while (at < head.size()) {
    const std::size_t end = head.find("\r\n", at);
    const std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? head.size() : end + 2;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    r.headers[text::asciiLower(line.substr(0, colon))] = std::string(text::trimSpacesAndTabs(line.substr(colon + 1)));
  }
  return r;
}

}  // namespace

std::string PeerRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? "" : it->second;
}

std::string PeerRequest::queryValue(const std::string& name) const {
  std::size_t at = 0;
  while (at <= query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string part = query.substr(at, end - at);
    const auto eq = part.find('=');
    if (part.substr(0, eq) == name) return eq == std::string::npos ? "" : part.substr(eq + 1);
    at = end + 1;
  }
  return "";
}

class TlsHttpPeer::Connection final : public PeerExchange {
 public:
  Connection(SSL* ssl, int fd, const std::atomic<bool>& stopping) : _ssl(ssl), _fd(fd), _stopping(stopping) {}

  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (_broken || _stopping.load()) return false;
      const int n = SSL_write(_ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
      if (n <= 0) {
        _broken = true;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void close(bool reset) override {
    _closeAfter = true;
    if (reset) {
      linger l{1, 0};
      // Closed with no linger: the client sees a reset, not an orderly end.
      setsockopt(_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      _broken = true;
    }
  }
  bool stopping() const override { return _stopping.load(); }

  // The next request head; none when the client is gone.
  std::optional<PeerRequest> readHead() {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (head.size() > kMaxHead || _stopping.load()) return std::nullopt;
      const int n = SSL_read(_ssl, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    return parseHead(head.substr(0, head.find("\r\n\r\n") + 2));
  }

  bool ended() const { return _closeAfter || _broken; }

 private:
  SSL* _ssl;
  int _fd;
  const std::atomic<bool>& _stopping;
  bool _broken = false;
  bool _closeAfter = false;
};

TlsHttpPeer::TlsHttpPeer(Settings settings, PeerHandler handler)
    : _settings(std::move(settings)), _handler(std::move(handler)) {
  _context = makeContext(_settings.certificate);
  _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(_settings.port));
  if (inet_pton(AF_INET, _settings.bindAddress.c_str(), &a.sin_addr) != 1 ||
      ::bind(_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_listenFd, 64) != 0) {
    ::close(_listenFd);
    SSL_CTX_free(static_cast<SSL_CTX*>(_context));
    throw std::runtime_error("cannot listen on " + _settings.bindAddress + ":" + std::to_string(_settings.port));
  }
  socklen_t len = sizeof a;
  getsockname(_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
  _port = ntohs(a.sin_port);
  _acceptor = std::thread([this] { acceptLoop(); });
}

TlsHttpPeer::~TlsHttpPeer() {
  stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(_context));
}

void TlsHttpPeer::stop() {
  if (_stopping.exchange(true)) return;
  ::shutdown(_listenFd, SHUT_RDWR);
  if (_acceptor.joinable()) _acceptor.join();
  ::close(_listenFd);
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(_mutex);
    for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
    threads = std::move(_threads);
  }
  for (std::thread& t : threads) t.join();
}

void TlsHttpPeer::acceptLoop() {
  while (!_stopping.load()) {
    const int fd = ::accept(_listenFd, nullptr, nullptr);
    if (fd < 0) {
      if (_stopping.load()) return;
      continue;
    }
    std::lock_guard guard(_mutex);
    if (_stopping.load()) {
      ::close(fd);
      return;
    }
    _open.insert(fd);
    ++_connections;
    _threads.emplace_back([this, fd] { serve(fd); });
  }
}

void TlsHttpPeer::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(_context));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    Connection connection(ssl, fd, _stopping);
    while (!connection.ended() && !_stopping.load()) {
      std::optional<PeerRequest> request = connection.readHead();
      if (!request) break;
      ++_requests;
      _handler(*request, connection);
    }
    if (!connection.ended()) SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  {
    std::lock_guard guard(_mutex);
    _open.erase(fd);
  }
  ::close(fd);
}

}  // namespace korvel::testing::speed_point
