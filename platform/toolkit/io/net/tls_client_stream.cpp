#include "platform/toolkit/io/net/tls_client_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/io/net/openssl_error.h"
#include "platform/toolkit/io/net/socket_exception.h"

namespace korvel::toolkit::io::net {

namespace {


std::string millis(time::Duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

}  // namespace

async::Future<std::shared_ptr<TlsClientStream>> TlsClientStream::connect(async::Executor& executor, SocketAddress to,
                                                                         X509_STORE* trust, time::Duration timeout) {
  auto stream = std::make_shared<TlsClientStream>(Private{}, executor, trust);
  return stream->start(to, timeout);
}

TlsClientStream::TlsClientStream(Private, async::Executor& executor, X509_STORE* trust) : _executor(executor) {
  ERR_clear_error();
  _context = SSL_CTX_new(TLS_client_method());
  if (_context == nullptr) {
    if (trust != nullptr) X509_STORE_free(trust);
    return;
  }
  // The given store replaces the context's own (which starts empty: no system roots).
  if (trust != nullptr) SSL_CTX_set_cert_store(_context, trust);
  SSL_CTX_set_verify(_context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_min_proto_version(_context, TLS1_2_VERSION);
}

TlsClientStream::~TlsClientStream() {
  cancelTimer(_connectTimer);
  cancelTimer(_readTimer);
  release();
  if (_context != nullptr) SSL_CTX_free(_context);
}

async::Future<std::shared_ptr<TlsClientStream>> TlsClientStream::start(SocketAddress to, time::Duration timeout) {
  _connected.emplace(_executor);
  async::Future<std::shared_ptr<TlsClientStream>> answer = _connected->future();
  if (_context == nullptr) {
    failHandshake(std::make_exception_ptr(SocketException("TLS set-up failed: " + lastOpenSslError("out of memory"))));
    return answer;
  }
  _connectHold = shared_from_this();
  const std::weak_ptr<TlsClientStream> weak = weak_from_this();
  _connectTimer = _executor.postAfter(timeout, [weak, timeout] {
    if (auto self = weak.lock()) {
      self->_connectTimer = 0;
      self->failHandshake(std::make_exception_ptr(
          async::TimeoutException(timeout, "the TLS connection was not up within " + millis(timeout))));
    }
  });
  // The TCP connect gets the whole bound; the timer above ends both steps together.
  TcpStream::connect(_executor, to, timeout).onComplete([weak](const async::Future<std::shared_ptr<TcpStream>>& done) {
    auto self = weak.lock();
    if (!self) {
      if (!done.hasError()) done.value()->close();
      return;
    }
    if (!self->_connected) {
      if (!done.hasError()) done.value()->close();
      return;
    }
    if (done.hasError()) {
      self->failHandshake(done.error());
      return;
    }
    self->attach(done.value());
  });
  return answer;
}

void TlsClientStream::attach(std::shared_ptr<TcpStream> stream) {
  _stream = std::move(stream);
  ERR_clear_error();
  _ssl = SSL_new(_context);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  if (_ssl == nullptr || in == nullptr || out == nullptr) {
    BIO_free(in);
    BIO_free(out);
    failHandshake(std::make_exception_ptr(SocketException("TLS set-up failed: " + lastOpenSslError("out of memory"))));
    return;
  }
  SSL_set_bio(_ssl, in, out);  // the connection owns both buffers from here
  _in = in;
  _out = out;
  SSL_set_connect_state(_ssl);
  _open = true;
  const std::weak_ptr<TlsClientStream> weak = weak_from_this();
  _stream->listen(
      [weak](std::span<const std::uint8_t> bytes) {
        if (auto self = weak.lock()) self->received(bytes.data(), bytes.size());
      },
      [weak](std::error_code error) {
        if (auto self = weak.lock()) self->ended(error);
      });
  handshakeStep();
}

void TlsClientStream::received(const std::uint8_t* data, std::size_t size) {
  if (!_open) return;
  if (BIO_write(_in, data, static_cast<int>(size)) != static_cast<int>(size)) {
    const auto error = std::make_exception_ptr(SocketException("TLS: " + lastOpenSslError("buffer write failed")));
    if (!_handshaken) {
      failHandshake(error);
    } else {
      failRead(error);
    }
    return;
  }
  if (!_handshaken) {
    handshakeStep();
  } else {
    readDecrypted();
  }
}

void TlsClientStream::ended(std::error_code error) {
  if (!_handshaken) {
    failHandshake(std::make_exception_ptr(error ? SocketException("TLS handshake", error)
                                                : SocketException("the peer ended the connection during the TLS handshake")));
    return;
  }
  if (error) {
    failRead(std::make_exception_ptr(SocketException("TLS read", error)));
    return;
  }
  _peerEnded = true;
  completeRead();
}

void TlsClientStream::handshakeStep() {
  ERR_clear_error();
  const int result = SSL_do_handshake(_ssl);
  flushOut();
  if (!_open) return;
  if (result == 1) {
    _handshaken = true;
    cancelTimer(_connectTimer);
    const std::shared_ptr<TlsClientStream> self = std::move(_connectHold);
    std::optional<async::Completer<std::shared_ptr<TlsClientStream>>> done = std::move(_connected);
    _connected.reset();
    if (done) done->tryComplete(self);
    readDecrypted();  // data that came with the last handshake flight
    return;
  }
  const int error = SSL_get_error(_ssl, result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
  std::string reason = lastOpenSslError("the handshake failed");
  const long verify = SSL_get_verify_result(_ssl);
  if (verify != X509_V_OK) reason += " (" + std::string(X509_verify_cert_error_string(verify)) + ")";
  failHandshake(std::make_exception_ptr(SocketException("TLS handshake failed: " + reason)));
}

void TlsClientStream::readDecrypted() {
  if (!_open || !_handshaken) return;
  std::array<char, 16384> chunk{};
  for (;;) {
    ERR_clear_error();
    const int n = SSL_read(_ssl, chunk.data(), static_cast<int>(chunk.size()));
    if (n > 0) {
      _received.append(chunk.data(), static_cast<std::size_t>(n));
      continue;
    }
    const int error = SSL_get_error(_ssl, n);
    flushOut();
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) break;
    if (error == SSL_ERROR_ZERO_RETURN) {
      _peerEnded = true;
      break;
    }
    failRead(std::make_exception_ptr(SocketException("TLS read failed: " + lastOpenSslError("the connection failed"))));
    return;
  }
  completeRead();
}

void TlsClientStream::completeRead() {
  if (!_reading || (_received.empty() && !_peerEnded)) return;
  cancelTimer(_readTimer);
  std::optional<async::Completer<std::string>> reading = std::move(_reading);
  _reading.reset();
  std::string bytes = std::move(_received);
  _received.clear();
  reading->tryComplete(std::move(bytes));
}

void TlsClientStream::flushOut() {
  if (_out == nullptr || !_stream) return;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const int n = BIO_read(_out, chunk.data(), static_cast<int>(chunk.size()));
    if (n <= 0) return;
    if (!_stream->write(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)))) return;
  }
}

bool TlsClientStream::write(std::string_view bytes) {
  if (!_open || !_handshaken) return false;
  ERR_clear_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = SSL_write(_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) {
      flushOut();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  flushOut();
  return true;
}

async::Future<std::string> TlsClientStream::read(time::Duration timeout) {
  async::Completer<std::string> reading(_executor);
  async::Future<std::string> answer = reading.future();
  if (_reading) {
    reading.tryCompleteError(std::make_exception_ptr(SocketException("a read is already waiting")));
    return answer;
  }
  if (!_received.empty() || _peerEnded) {
    std::string bytes = std::move(_received);
    _received.clear();
    reading.tryComplete(std::move(bytes));
    return answer;
  }
  if (!_open) {
    reading.tryCompleteError(std::make_exception_ptr(SocketException("the TLS connection is closed")));
    return answer;
  }
  _reading = reading;
  const std::weak_ptr<TlsClientStream> weak = weak_from_this();
  _readTimer = _executor.postAfter(timeout, [weak, timeout] {
    if (auto self = weak.lock()) {
      self->_readTimer = 0;
      self->failRead(std::make_exception_ptr(async::TimeoutException(timeout, "no data within " + millis(timeout))));
    }
  });
  return answer;
}

void TlsClientStream::failHandshake(std::exception_ptr error) {
  cancelTimer(_connectTimer);
  const std::shared_ptr<TlsClientStream> keep = std::move(_connectHold);
  std::optional<async::Completer<std::shared_ptr<TlsClientStream>>> done = std::move(_connected);
  _connected.reset();
  release();
  if (done) done->tryCompleteError(std::move(error));
}

void TlsClientStream::failRead(std::exception_ptr error) {
  cancelTimer(_readTimer);
  release();
  std::optional<async::Completer<std::string>> reading = std::move(_reading);
  _reading.reset();
  if (reading) reading->tryCompleteError(std::move(error));
}

void TlsClientStream::close() {
  if (_connected) {
    failHandshake(std::make_exception_ptr(SocketException("the TLS connection was closed")));
    return;
  }
  failRead(std::make_exception_ptr(SocketException("the TLS connection was closed")));
}

void TlsClientStream::cancelTimer(async::Executor::TimerId& timer) {
  if (timer != 0) _executor.cancel(timer);
  timer = 0;
}

void TlsClientStream::release() {
  _open = false;
  if (_stream) _stream->close();
  _stream.reset();
  if (_ssl != nullptr) SSL_free(_ssl);
  _ssl = nullptr;
  _in = nullptr;
  _out = nullptr;
}

}  // namespace korvel::toolkit::io::net
