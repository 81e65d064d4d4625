#pragma once

// TlsClientStream: a TLS client connection over one TcpStream that trusts exactly the
// certificates of a given store (a pinned point's own certificate, say) and checks no host
// name: the peer is named by its address. For short exchanges written by hand (a probe's
// request and the first bytes of its answer); HTTP transfers go through the HTTP client.
//
//   X509_STORE* trust = securityContext->trustStore();           // taken over by connect
//   auto stream = co_await TlsClientStream::connect(executor, {address, 19443}, trust, 1500ms);
//   stream->write("GET /health HTTP/1.1\r\n...\r\n\r\n");
//   std::string first = co_await stream->read(1s);                // the first decrypted bytes
//   stream->close();
//
// connect fails with SocketException (refused, reset, a handshake that fails, a certificate
// the store does not trust) or, once `timeout` has passed on the executor's clock (the TCP
// connect and the handshake together), with TimeoutException. read answers the decrypted
// bytes that came first (at least one), the empty text after the peer's orderly end, or
// fails with SocketException / TimeoutException; one read at a time. close() ends at once
// and fails a waiting read with SocketException. Runs on the executor's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/tcp_stream.h"

typedef struct x509_store_st X509_STORE;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace korvel::toolkit::io::net {

class TlsClientStream : public std::enable_shared_from_this<TlsClientStream> {
  struct Private {};

 public:
  // Takes over `trust` (null: no certificate is trusted, so every handshake fails).
  static async::Future<std::shared_ptr<TlsClientStream>> connect(async::Executor& executor, SocketAddress to,
                                                                X509_STORE* trust, time::Duration timeout);

  TlsClientStream(Private, async::Executor& executor, X509_STORE* trust);
  ~TlsClientStream();
  TlsClientStream(const TlsClientStream&) = delete;
  TlsClientStream& operator=(const TlsClientStream&) = delete;

  // False once the stream has failed or closed.
  bool write(std::string_view bytes);
  async::Future<std::string> read(time::Duration timeout);
  void close();
  bool isOpen() const { return _open; }

 private:
  async::Future<std::shared_ptr<TlsClientStream>> start(SocketAddress to, time::Duration timeout);
  void attach(std::shared_ptr<TcpStream> stream);
  void received(const std::uint8_t* data, std::size_t size);
  void ended(std::error_code error);
  void handshakeStep();
  void readDecrypted();
  void flushOut();
  void failHandshake(std::exception_ptr error);
  void failRead(std::exception_ptr error);
  void completeRead();
  void cancelTimer(async::Executor::TimerId& timer);
  void release();

  async::Executor& _executor;
  std::shared_ptr<TcpStream> _stream;
  SSL_CTX* _context = nullptr;
  SSL* _ssl = nullptr;
  BIO* _in = nullptr;   // owned by _ssl
  BIO* _out = nullptr;  // owned by _ssl
  bool _open = false;
  bool _handshaken = false;
  bool _peerEnded = false;
  std::optional<async::Completer<std::shared_ptr<TlsClientStream>>> _connected;
  std::shared_ptr<TlsClientStream> _connectHold;
  async::Executor::TimerId _connectTimer = 0;
  std::string _received;
  std::optional<async::Completer<std::string>> _reading;
  async::Executor::TimerId _readTimer = 0;
};

}  // namespace korvel::toolkit::io::net
