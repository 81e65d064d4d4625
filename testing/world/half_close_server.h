#pragma once

// An HTTP server (cpp-httplib's routing and request handling) that answers a request whose
// client has already shut its sending side, as web servers on the internet do. cpp-httplib's
// own connection loop takes a connection whose peer sent its FIN for a dead one and drops the
// reply; but a client may send its request and half-close at once (`ssh -W` whose input
// ends, `nc -N`, a tunnel passing the client's FIN on), and still read the answer. Here a
// connection is served until its client closes it, idles past the keep-alive time-out or
// has sent the keep-alive count of requests; a read, a write or the TLS handshake that does
// not progress within the server's time-outs ends it.
//
//   HalfCloseServer server(nullptr);                 // plain HTTP
//   HalfCloseServer secure(tlsContext);              // TLS, the context's certificate
//   server.Get("/", handler);
//   server.bind_to_port(address, port);
//   server.listen_after_bind();

#include <httplib.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>

#include "lib/runtime/result.h"

namespace korvel::testing::world {

struct SslContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslContext = std::unique_ptr<SSL_CTX, SslContextFree>;

// A TLS server context with this certificate chain and its private key (PEM files).
runtime::Result<SslContext> serverTlsContext(const std::string& certificateFile, const std::string& privateKeyFile);

class HalfCloseServer : public httplib::Server {
 public:
  // Plain HTTP without a context.
  explicit HalfCloseServer(SslContext tls);
  ~HalfCloseServer() override;

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Until the client sends more (true), or it idled past `seconds`, or the server stops.
  bool waitForRequest(socket_t sock, SSL* ssl, time_t seconds) const;

  SslContext _tls;
};

}  // namespace korvel::testing::world
