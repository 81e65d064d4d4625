/*
 * Relays HTTPS requests under one base path to the backend and hands its answers back, behind a
 * certificate made in the constructor. Certificate and pin are set before the listener starts and
 * do not change afterwards, so they are read without a lock; the mutex guards the list of
 * forwarded requests. Each request gets an upstream client of its own, so requests handled at the
 * same time share no connection.
 */
#include "testing/backend/nopay/nopay_door_server.h"

#include <httplib.h>

#include <set>

#include "lib/json/json.h"
#include "lib/text/ascii_case.h"
#include "testing/backend/core/backend_error.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/core/test_ca.h"

namespace korvel::testing::backend {

namespace {

// Headers of the hop between client and door, which the door does not pass on: the
// forwarding client sets its own.
bool hopHeader(const std::string& name) {
  // Entries must be lower case, because the name is lowered before the lookup. The set filters
  // replies as well: their length and transfer coding described the backend's hop, and the body is
  // sent again as one whole string.
  static const std::set<std::string> hop = {"host", "connection", "keep-alive", "content-length",
                                            "transfer-encoding", "accept-encoding", "te", "upgrade",
                                            "proxy-connection", "remote_addr", "remote_port",
                                            "local_addr", "local_port"};
  return hop.count(text::asciiLower(name)) > 0;
}

NopayHttpReply refusalReply(int status, const std::string& code, const std::string& message) {
  return {status,
          {{"Content-Type", "application/json"}},
          compactJson(json::Json{{"status", "error"}, {"message", message}, {"error_code", code}})};
}

}  // namespace

NopayDoorServer::NopayDoorServer(Settings settings) : _settings(std::move(settings)) {
  CertificateRequest request;
  request.dnsNames = _settings.hostNames;
  request.ipAddresses = {_settings.bindAddress};
  _keys = TestCa::selfSigned(request);
  // Taken from the certificate the listener will present, so the pin handed out in entry matches
  // what a client meets.
  _pin = spkiPin(_keys.certificatePem);
  NopayHttpsListener::Settings listen;
  listen.bindAddress = _settings.bindAddress;
  listen.port = _settings.port;
  listen.certificate = _keys;
  listen.maxBodyBytes = kMaxRequestBodyBytes;
  _listener = std::make_unique<NopayHttpsListener>(std::move(listen),
                                                   [this](const NopayHttpExchange& in) { return forward(in); });
}

NopayDoorEntry NopayDoorServer::entry(const std::string& host, std::int64_t id) const {
  NopayDoorEntry door;
  door.id = id;
  door.host = host;
  // Names 443 whatever port the listener really holds, and ip stays empty, so a client must be
  // directed to address() and port() by other means.
  door.port = 443;
  door.base = "https://" + host + _settings.basePath;
  door.spkiSha256 = _pin;
  return door;
}

std::vector<std::string> NopayDoorServer::forwarded() const {
  std::lock_guard lock(_mutex);
  return _forwarded;
}

void NopayDoorServer::stop() { _listener->stop(); }

NopayHttpReply NopayDoorServer::forward(const NopayHttpExchange& in) {
  const std::string& base = _settings.basePath;
  // The size test comes first so that the index base.size() is valid. With base "/__api/api", the
  // path "/__api/api/nopay/offer" passes, while "/__api/api" alone and "/__api/apix" get 404.
  const bool under = in.path.size() > base.size() && in.path.compare(0, base.size(), base) == 0 &&
                     in.path[base.size()] == '/';
  if (!under) return refusalReply(404, "not_found", "No such route");
  {
    std::lock_guard lock(_mutex);
    // Recorded before the backend is called, so a request that ends in 502 is listed too.
    _forwarded.push_back(in.method + " " + in.path);
  }
  httplib::SSLClient upstream(_settings.upstreamAddress, _settings.upstreamPort);
  upstream.set_ca_cert_path(_settings.upstreamCaPath.c_str());
  upstream.enable_server_certificate_verification(true);
  // The path and query are passed on as the client encoded them.
  upstream.set_url_encode(false);
  upstream.set_connection_timeout(10, 0);
  upstream.set_read_timeout(60, 0);
  upstream.set_write_timeout(30, 0);
  httplib::Request request;
  request.method = in.method;
  // The base path is kept, not stripped, so the backend must serve its routes under that prefix.
  request.path = httplib::append_query_params(in.path, [&] {
    httplib::Params params;
    for (const auto& [n, v] : in.query) params.emplace(n, v);
    return params;
  }());
  for (const auto& [n, v] : in.headers) {
    if (!hopHeader(n)) request.headers.emplace(n, v);
  }
  request.body = in.body;
  httplib::Response response;
  httplib::Error error = httplib::Error::Success;
  // False means that no response was obtained, for example after a refused connection or a failed
  // certificate check. An error status from the backend is still a response and passes through
  // unchanged.
  if (!upstream.send(request, response, error)) {
    return refusalReply(502, "bad_gateway", "The door could not reach the API: " + httplib::to_string(error));
  }
  NopayHttpReply out;
  out.status = response.status;
  out.body = response.body;
  for (const auto& [n, v] : response.headers) {
    if (!hopHeader(n)) out.headers.emplace_back(n, v);
  }
  return out;
}

}  // namespace korvel::testing::backend
