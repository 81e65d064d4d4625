// Certificate pins in place of "allowInsecure": each TLS outbound that would accept any
// certificate is given the digest of the certificate its server presents now, read over a
// real TLS connection, so the engine accepts that certificate and no other.

#include <exception>
#include <memory>

#include "app/models/protocol_artifact.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/proxy_engine_config.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_stream.h"
#include "platform/toolkit/io/net/tls_leaf_certificate.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
namespace net = toolkit::io::net;
using async::Future;
using async::Task;
using json::Json;

constexpr const char* kLogTag = "VPN";

// Names of servers are looked up on a small pool made on first use and never freed (the
// probes may run as long as the process does); addresses need none.
net::HostResolver& resolver() {
  static auto* r = new net::HostResolver(1);
  return *r;
}

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The TLS settings of an outbound that asks to accept any certificate; null otherwise.
Json* insecureTlsSettings(Json& outbound) {
  if (!outbound.is_object()) return nullptr;
  const auto stream = outbound.find("streamSettings");
  if (stream == outbound.end() || !stream->is_object()) return nullptr;
  const Json* security = member(*stream, "security");
  if (!security || *security != "tls") return nullptr;
  const auto tls = stream->find("tlsSettings");
  if (tls == stream->end() || !tls->is_object()) return nullptr;
  const Json* insecure = member(*tls, "allowInsecure");
  if (!insecure || !insecure->is_boolean() || !insecure->get<bool>()) return nullptr;
  return &*tls;
}

// The first address of the host within the connect budget, then the connection.
Task<std::shared_ptr<net::TcpStream>> connectWithin(std::string host, int port, async::Executor* executor) {
  const time::MonoTime start = executor->now();
  net::IpAddress address;
  if (const std::optional<net::IpAddress> numeric = net::HostResolver::numeric(host)) {
    address = *numeric;
  } else {
    const Future<std::vector<net::IpAddress>> lookup = resolver().resolve(host);
    const Future<std::vector<net::IpAddress>> bounded =
        async::timeout(lookup, VPNProtocolFactory::kLeafProbeConnectTimeout, *executor);
    const std::vector<net::IpAddress> addresses = co_await bounded;
    address = addresses.front();
  }
  const time::Duration left = VPNProtocolFactory::kLeafProbeConnectTimeout - (executor->now() - start);
  if (left <= time::Duration::zero()) throw async::TimeoutException(VPNProtocolFactory::kLeafProbeConnectTimeout);
  const Future<std::shared_ptr<net::TcpStream>> connected =
      net::TcpStream::connect(*executor, {address, static_cast<std::uint16_t>(port)}, left);
  std::shared_ptr<net::TcpStream> stream = co_await connected;
  co_return stream;
}

Task<std::string> probeLeaf(std::string host, int port, std::string sni, async::Executor* executor) {
  std::exception_ptr failure;
  try {
    std::shared_ptr<net::TcpStream> stream = co_await connectWithin(host, port, executor);
    const Future<std::optional<std::vector<std::uint8_t>>> fetched = net::fetchTlsLeafCertificate(
        *executor, std::move(stream), sni, VPNProtocolFactory::kLeafProbeHandshakeTimeout);
    const std::optional<std::vector<std::uint8_t>> leaf = co_await fetched;
    if (!leaf) throw net::SocketException("the server presented no certificate");
    co_return crypto::sha256Hex(crypto::ByteView(leaf->data(), leaf->size()));
  } catch (...) {
    failure = std::current_exception();
  }
  log::debug(kLogTag, "pinInsecureTlsCerts: leaf-cert probe " + host + ":" + std::to_string(port) +
                          " failed: " + async::describe(failure));
  std::rethrow_exception(failure);
}

Task<std::string> pinAll(std::string text, async::Executor* executor) {
  std::optional<Json> document;
  if (text.size() <= kMaxArtifactBytes) {
    json::Result<Json> parsed = json::parseStrict(text);
    if (parsed && parsed->is_object() && parsed->contains("outbounds") && (*parsed)["outbounds"].is_array()) {
      document = std::move(parsed.value());
    }
  }
  if (!document) {
    // What cannot be read here cannot be pinned either; it goes on only when it does not ask
    // to accept any certificate.
    if (text.find("allowInsecure") != std::string::npos) {
      throw ProxyEngineConfigException(
          "the proxy configuration asks to accept any certificate but cannot be read to pin its servers");
    }
    co_return text;
  }
  bool changed = false;
  Json& outbounds = (*document)["outbounds"];
  for (std::size_t i = 0; i < outbounds.size(); ++i) {
    Json* tls = insecureTlsSettings(outbounds[i]);
    if (tls == nullptr) continue;
    const Json* pinned = member(*tls, "pinnedPeerCertSha256");
    if (pinned && VPNProtocolFactory::_isNonBlankString(pinned)) {
      tls->erase("allowInsecure");
      changed = true;
      continue;
    }
    const std::optional<VPNProtocolFactory::TlsPinTarget> target =
        VPNProtocolFactory::_outboundTlsTarget(outbounds[i], *tls);
    if (!target) {
      throw ProxyEngineConfigException("outbound " + std::to_string(i) +
                                       " accepts any certificate but names no server whose certificate could be pinned");
    }
    const Future<std::string> probed =
        VPNProtocolFactory::_leafCertSha256(target->host, target->port, target->serverName, *executor);
    std::string digest = co_await probed;
    // The probe waited: the outbound is found again by its place.
    Json& settings = (*document)["outbounds"][i]["streamSettings"]["tlsSettings"];
    settings.erase("allowInsecure");
    settings["pinnedPeerCertSha256"] = std::move(digest);
    changed = true;
  }
  if (!changed) co_return text;
  json::Result<std::string> written = json::writeCompact(*document, json::Utf8Policy::RefuseInvalid);
  if (!written) throw ProxyEngineConfigException("the pinned proxy configuration cannot be written");
  co_return std::move(written.value());
}

}  // namespace

std::optional<VPNProtocolFactory::TlsPinTarget> VPNProtocolFactory::_outboundTlsTarget(const json::Json& outbound,
                                                                                       const json::Json& tlsSettings) {
  const Json* settings = member(outbound, "settings");
  if (!settings || !settings->is_object()) return std::nullopt;
  const Json* server = nullptr;
  for (const char* list : {"vnext", "servers"}) {
    const Json* entries = member(*settings, list);
    if (entries && entries->is_array() && !entries->empty() && entries->front().is_object()) {
      server = &entries->front();
      break;
    }
  }
  if (!server) return std::nullopt;
  const Json* address = member(*server, "address");
  const Json* port = member(*server, "port");
  if (address && !address->is_string()) {
    throw ProxyEngineConfigException("the address of a server to pin is not text");
  }
  if (port && !port->is_number()) throw ProxyEngineConfigException("the port of a server to pin is not a number");
  if (!address || address->get_ref<const std::string&>().empty() || !port) return std::nullopt;
  const double number = port->get<double>();
  if (!(number >= 1 && number < 65536)) return std::nullopt;
  TlsPinTarget target{address->get<std::string>(), static_cast<int>(number), address->get<std::string>()};
  if (const Json* name = member(tlsSettings, "serverName"); name && _isNonBlankString(name)) {
    target.serverName = std::string(text::trimUnicodeSpace(name->get_ref<const std::string&>()));
  }
  return target;
}

Future<std::string> VPNProtocolFactory::_leafCertSha256(std::string host, int port, std::string sni,
                                                        async::Executor& executor) {
  return probeLeaf(std::move(host), port, std::move(sni), &executor).future();
}

Future<std::string> VPNProtocolFactory::pinInsecureTlsCerts(std::string text, async::Executor& executor) {
  return pinAll(std::move(text), &executor).future();
}

}  // namespace korvel::app
