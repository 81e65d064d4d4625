#pragma once

// CurlHttpAdapter: the real transport, libcurl's multi interface driven by the executor
// (fd watches for libcurl's sockets, executor timers for its time-outs and ours).
//
//   auto adapter = std::make_shared<CurlHttpAdapter>(executor, CurlAdapterSettings{
//       .security = ctx, .badCertificateCallback = pinCheck,
//       .resolve = {"api.example.test:443:127.0.0.1"}});
//   HttpClient client(base, adapter);
//
// HTTP/1.1 with a pool of keep-alive connections. Time-outs are kept apart: connect (name
// lookup, TCP and TLS, up to the pre-request point), send (from there until the request is
// out), receive (each wait for answer data) and total; the total limit fails with the kind
// of the phase it ran out in. Certificates are checked by our own OpenSSL verification (see
// tls_verification.h) against the security context's roots, read once for all connections,
// on a worker of the adapter's own: a TLS request waits for them there before it starts, so
// the executor never reads the system's bundle.
// TLS sessions are kept for the adapter's life (dropped pools included) and resumed by later
// connections; a resumed connection is checked as a new one is, pins included, before its
// first request. An answer's body stops at the request's maxResponseBytes. Redirects follow
// the request's rule. A request without a proxy of its own takes the one the process-wide
// overrides choose (http_overrides.h), and none without them: libcurl never reads proxies
// from the environment. Every connection's socket carries the program's socket mark
// (io/net/program_socket.h), so the runner's filters pass the program's requests; the names
// a request's connection needs are looked up beforehand as the program's own, in marked
// sockets too (curl_name_lookups.h), and libcurl connects to the answers.
//
// dropPooledConnections(): later requests go over a fresh connection pool (a new multi
// handle); requests in flight finish on the old one, which then closes its connections.
// close(force): see HttpClientAdapter.
// Use on the executor's thread.

#include <memory>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::toolkit::http {

namespace detail {
struct Transfer;
}

class CurlHttpAdapter final : public HttpClientAdapter {
 public:
  explicit CurlHttpAdapter(async::Executor& executor, CurlAdapterSettings settings = {});
  // Ends requests still in flight as close(true) does.
  ~CurlHttpAdapter() override;
  CurlHttpAdapter(const CurlHttpAdapter&) = delete;
  CurlHttpAdapter& operator=(const CurlHttpAdapter&) = delete;

  async::Future<ResponseBody> fetch(RequestOptionsPtr request, std::string body, async::CancelToken cancel) override;
  // The body goes to the reader as libcurl receives it; past the stream's buffer the
  // transfer pauses (without counting as a receive pause) until the reader takes more.
  async::Future<StreamedResponse> stream(RequestOptionsPtr request, std::string body,
                                         async::CancelToken cancel) override;
  void close(bool force = false) override;

  void dropPooledConnections();
  // Applies to connections made afterwards; sessions kept so far are not resumed.
  void setBadCertificateCallback(BadCertificateCallback callback);
  std::size_t inFlight() const;

 private:
  struct Impl;
  async::Future<ResponseBody> begin(std::shared_ptr<detail::Transfer> transfer, RequestOptionsPtr request,
                                    std::string body, async::CancelToken cancel);
  std::shared_ptr<Impl> _impl;
};

}  // namespace korvel::toolkit::http
