#include "testing/backend/tls_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace korvel::testing::backend {
namespace {

constexpr int kPollMs = 50;

SSL_CTX* serverContext(const KeyPair& keys) {
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(keys.certificatePem.data(), static_cast<int>(keys.certificatePem.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(keys.privateKeyPem.data(), static_cast<int>(keys.privateKeyPem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr),
                                                    X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!cert || !key || context == nullptr || SSL_CTX_use_certificate(context, cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
    SSL_CTX_free(context);
    throw std::runtime_error("TLS peer: cannot use the certificate");
  }
  return context;
}

// Waits until the descriptor is readable or the peer stops; false when stopping.
bool waitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, kPollMs);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

}  // namespace

TlsPeer::TlsPeer(Settings settings) : _settings(std::move(settings)) {
  // A client that hangs up before the closing alert must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(_settings.port));
  if (::inet_pton(AF_INET, _settings.bindAddress.c_str(), &address.sin_addr) != 1) {
    throw std::runtime_error("TLS peer: not an IPv4 address: " + _settings.bindAddress);
  }
  _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (_listenFd < 0 || ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(_listenFd, 16) != 0) {
    const std::string reason = std::strerror(errno);
    if (_listenFd >= 0) ::close(_listenFd);
    throw std::runtime_error("TLS peer: cannot listen on " + _settings.bindAddress + ":" +
                             std::to_string(_settings.port) + ": " + reason);
  }
  socklen_t length = sizeof address;
  ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  _port = ntohs(address.sin_port);
  try {
    _context = serverContext(_settings.certificate);
  } catch (...) {
    ::close(_listenFd);
    throw;
  }
  _thread = std::thread([this] { run(); });
}

TlsPeer::~TlsPeer() {
  _stopping.store(true);
  if (_thread.joinable()) _thread.join();
  ::close(_listenFd);
  SSL_CTX_free(static_cast<SSL_CTX*>(_context));
}

std::unique_ptr<TlsPeer> TlsPeer::start(Settings settings, std::string& whyNot) {
  try {
    return std::make_unique<TlsPeer>(std::move(settings));
  } catch (const std::exception& e) {
    whyNot = e.what();
    return nullptr;
  }
}

bool TlsPeer::waitForHandshakes(int count, std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lock(_mutex);
  return _changed.wait_for(lock, bound, [&] { return _handshakes >= count; });
}

std::vector<std::string> TlsPeer::serverNames() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _serverNames;
}

void TlsPeer::run() {
  while (waitReadable(_listenFd, _stopping)) {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void TlsPeer::serve(int fd) {
  // Blocking reads bounded by the poll above; a client that stalls mid-handshake is given
  // up after a while.
  timeval bound{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(_context));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _serverNames.emplace_back(name != nullptr ? name : "");
      ++_handshakes;
    }
    _changed.notify_all();
    char buffer[4096];
    while (waitReadable(fd, _stopping) && SSL_read(ssl, buffer, sizeof buffer) > 0) {
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
}

}  // namespace korvel::testing::backend
