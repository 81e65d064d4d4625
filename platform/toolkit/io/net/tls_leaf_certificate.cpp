#include "platform/toolkit/io/net/tls_leaf_certificate.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/openssl_error.h"
#include "platform/toolkit/io/net/socket_exception.h"

namespace korvel::toolkit::io::net {
namespace {

using LeafDer = std::optional<std::vector<std::uint8_t>>;


// One handshake: the TLS state in memory buffers between the stream and OpenSSL. It keeps
// itself alive until it has answered.
class LeafProbe : public std::enable_shared_from_this<LeafProbe> {
 public:
  LeafProbe(async::Executor& executor, std::shared_ptr<TcpStream> stream)
      : _executor(executor), _stream(std::move(stream)), _result(executor) {}
  ~LeafProbe() { release(); }

  async::Future<LeafDer> start(const std::string& serverName, time::Duration timeout) {
    async::Future<LeafDer> answer = _result.future();
    _selfHold = shared_from_this();
    ERR_clear_error();
    _context = SSL_CTX_new(TLS_client_method());
    if (_context != nullptr) {
      SSL_CTX_set_verify(_context, SSL_VERIFY_NONE, nullptr);
      _ssl = SSL_new(_context);
    }
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (_ssl == nullptr || in == nullptr || out == nullptr) {
      BIO_free(in);
      BIO_free(out);
      fail(std::make_exception_ptr(SocketException("TLS set-up failed: " + lastOpenSslError("out of memory"))));
      return answer;
    }
    SSL_set_bio(_ssl, in, out);  // the connection owns both buffers from here
    _in = in;
    _out = out;
    SSL_set_connect_state(_ssl);
    if (!serverName.empty() && !IpAddress::parse(serverName)) SSL_set_tlsext_host_name(_ssl, serverName.c_str());

    const std::weak_ptr<LeafProbe> weak = weak_from_this();
    _timer = _executor.postAfter(timeout, [weak, timeout] {
      if (auto self = weak.lock()) {
        self->_timer = 0;
        self->fail(std::make_exception_ptr(async::TimeoutException(
            timeout, "the TLS handshake did not complete within " +
                         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()) +
                         " ms")));
      }
    });
    _stream->listen(
        [weak](std::span<const std::uint8_t> bytes) {
          if (auto self = weak.lock()) self->received(bytes);
        },
        [weak](std::error_code error) {
          if (auto self = weak.lock()) {
            self->fail(std::make_exception_ptr(
                error ? SocketException("TLS handshake", error)
                      : SocketException("the server ended the connection during the TLS handshake")));
          }
        });
    step();
    return answer;
  }

 private:
  void received(std::span<const std::uint8_t> bytes) {
    if (_done) return;
    if (BIO_write(_in, bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
      fail(std::make_exception_ptr(SocketException("TLS handshake: " + lastOpenSslError("buffer write failed"))));
      return;
    }
    step();
  }

  void step() {
    ERR_clear_error();
    const int result = SSL_do_handshake(_ssl);
    flushOut();
    if (_done) return;
    if (result == 1) {
      succeed();
      return;
    }
    const int error = SSL_get_error(_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
    fail(std::make_exception_ptr(SocketException("TLS handshake failed: " + lastOpenSslError("the handshake failed"))));
  }

  // What OpenSSL has to send goes out on the stream.
  void flushOut() {
    std::array<std::uint8_t, 16384> chunk{};
    for (;;) {
      const int n = BIO_read(_out, chunk.data(), static_cast<int>(chunk.size()));
      if (n <= 0) return;
      if (!_stream->write(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)))) return;
    }
  }

  void succeed() {
    LeafDer der;
    if (X509* leaf = SSL_get1_peer_certificate(_ssl)) {
      unsigned char* bytes = nullptr;
      const int length = i2d_X509(leaf, &bytes);
      if (length > 0) der = std::vector<std::uint8_t>(bytes, bytes + length);
      OPENSSL_free(bytes);
      X509_free(leaf);
    }
    SSL_shutdown(_ssl);  // the closing alert; its answer is not awaited
    flushOut();
    const std::shared_ptr<LeafProbe> keep = std::move(_selfHold);
    finish();
    _result.tryComplete(std::move(der));
  }

  void fail(std::exception_ptr error) {
    if (_done) return;
    const std::shared_ptr<LeafProbe> keep = std::move(_selfHold);
    finish();
    _result.tryCompleteError(std::move(error));
  }

  // Closes the TLS connection and the stream; the answer follows.
  void finish() {
    _done = true;
    release();
  }

  void release() {
    if (_timer != 0) _executor.cancel(_timer);
    _timer = 0;
    if (_stream) _stream->close();
    if (_ssl != nullptr) SSL_free(_ssl);
    if (_context != nullptr) SSL_CTX_free(_context);
    _ssl = nullptr;
    _context = nullptr;
    _in = nullptr;
    _out = nullptr;
  }

  async::Executor& _executor;
  std::shared_ptr<TcpStream> _stream;
  async::Completer<LeafDer> _result;
  std::shared_ptr<LeafProbe> _selfHold;
  SSL_CTX* _context = nullptr;
  SSL* _ssl = nullptr;
  BIO* _in = nullptr;   // owned by _ssl
  BIO* _out = nullptr;  // owned by _ssl
  async::Executor::TimerId _timer = 0;
  bool _done = false;
};

}  // namespace

async::Future<std::optional<std::vector<std::uint8_t>>> fetchTlsLeafCertificate(async::Executor& executor,
                                                                                std::shared_ptr<TcpStream> stream,
                                                                                std::string serverName,
                                                                                time::Duration timeout) {
  auto probe = std::make_shared<LeafProbe>(executor, std::move(stream));
  return probe->start(serverName, timeout);
}

}  // namespace korvel::toolkit::io::net
