#include "platform/proxy_links/stream_settings.h"

#include <string>
#include <vector>

#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::proxy_links::detail {
namespace {

using json::Json;

// "a,b" as a list of its non-empty, trimmed items.
Json listOf(std::string_view text) {
  Json list = Json::array();
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = text::trimUnicodeSpace(text.substr(start, comma - start));
    if (!item.empty()) list.push_back(std::string(item));
    start = comma + 1;
  }
  return list;
}

bool isTrue(std::string_view text) {
  const std::string value = text::unicodeTrimmedAsciiLower(text);
  return value == "1" || value == "true";
}

std::string pathOr(const LinkFields& f, const char* fallback) {
  const std::string path = f.get("path");
  return path.empty() ? std::string(fallback) : path;
}

// The canonical network name of the engine for a link's transport.
std::string networkOf(const LinkFields& f) {
  const std::string type = text::unicodeTrimmedAsciiLower(f.get("type"));
  if (type.empty() || type == "tcp" || type == "raw") return "tcp";
  if (type == "kcp" || type == "mkcp") return "kcp";
  if (type == "h2" || type == "http") return "http";
  for (const char* known : {"ws", "quic", "grpc", "httpupgrade", "xhttp", "splithttp"}) {
    if (type == known) return type;
  }
  throw LinkError("the transport \"" + type + "\" is not supported");
}

void addTransport(Json& stream, const std::string& network, const LinkFields& f) {
  const std::string host = f.get("host");
  const std::string headerType = text::unicodeTrimmedAsciiLower(f.get("headerType"));
  if (network == "tcp") {
    if (headerType == "http") {
      Json request = {{"path", Json::array({pathOr(f, "/")})}};
      if (!host.empty()) request["headers"] = {{"Host", listOf(host)}};
      stream["tcpSettings"] = {{"header", {{"type", "http"}, {"request", std::move(request)}}}};
    }
  } else if (network == "ws" || network == "httpupgrade") {
    Json settings = {{"path", pathOr(f, "/")}};
    if (!host.empty()) settings["host"] = host;
    stream[network + "Settings"] = std::move(settings);
  } else if (network == "http") {
    Json settings = {{"path", pathOr(f, "/")}};
    if (!host.empty()) settings["host"] = listOf(host);
    stream["httpSettings"] = std::move(settings);
  } else if (network == "grpc") {
    Json settings = {{"serviceName", f.get("serviceName")}, {"multiMode", text::unicodeTrimmedAsciiLower(f.get("mode")) == "multi"}};
    if (const std::string authority = f.get("authority"); !authority.empty()) settings["authority"] = authority;
    stream["grpcSettings"] = std::move(settings);
  } else if (network == "xhttp" || network == "splithttp") {
    Json settings = {{"path", pathOr(f, "/")}};
    if (!host.empty()) settings["host"] = host;
    const std::string mode = text::trimUnicodeSpace(f.get("mode")).empty() ? "auto" : f.get("mode");
    settings["mode"] = mode;
    if (const std::string extra = f.get("extra"); !extra.empty()) {
      json::Result<Json> parsed = json::parseStrict(extra);
      if (!parsed || !parsed->is_object()) throw LinkError("the transport's \"extra\" is not a JSON object");
      settings["extra"] = std::move(parsed.value());
    }
    stream[network + "Settings"] = std::move(settings);
  } else if (network == "kcp") {
    Json settings = {{"header", {{"type", headerType.empty() ? "none" : headerType}}}};
    if (const std::string seed = f.get("seed"); !seed.empty()) settings["seed"] = seed;
    stream["kcpSettings"] = std::move(settings);
  } else if (network == "quic") {
    const std::string security = text::unicodeTrimmedAsciiLower(f.get("quicSecurity"));
    stream["quicSettings"] = {{"security", security.empty() ? "none" : security},
                              {"key", f.get("key")},
                              {"header", {{"type", headerType.empty() ? "none" : headerType}}}};
  }
}

void addSecurity(Json& stream, const std::string& security, const LinkFields& f) {
  const std::string sni = text::trimUnicodeSpace(f.get("sni")).empty() ? f.get("peer") : f.get("sni");
  const std::string fingerprint = f.get("fp");
  if (security == "tls") {
    Json tls = Json::object();
    if (!text::trimUnicodeSpace(sni).empty()) tls["serverName"] = std::string(text::trimUnicodeSpace(sni));
    if (isTrue(f.get("allowInsecure")) || isTrue(f.get("insecure"))) tls["allowInsecure"] = true;
    if (const Json alpn = listOf(f.get("alpn")); !alpn.empty()) tls["alpn"] = alpn;
    if (!fingerprint.empty()) tls["fingerprint"] = fingerprint;
    stream["tlsSettings"] = std::move(tls);
  } else if (security == "reality") {
    const std::string publicKey = f.get("pbk");
    if (text::trimUnicodeSpace(publicKey).empty()) throw LinkError("the reality layer has no public key (pbk)");
    Json reality = Json::object();
    if (!text::trimUnicodeSpace(sni).empty()) reality["serverName"] = std::string(text::trimUnicodeSpace(sni));
    reality["fingerprint"] = fingerprint.empty() ? "chrome" : fingerprint;
    reality["publicKey"] = publicKey;
    reality["shortId"] = f.get("sid");
    if (const std::string spiderX = f.get("spx"); !spiderX.empty()) reality["spiderX"] = spiderX;
    stream["realitySettings"] = std::move(reality);
  }
}

}  // namespace

json::Json streamSettings(const LinkFields& fields, std::string_view defaultSecurity) {
  const std::string network = networkOf(fields);
  std::string security = text::unicodeTrimmedAsciiLower(fields.get("security"));
  if (security.empty()) security = std::string(defaultSecurity);
  if (security != "none" && security != "tls" && security != "reality") {
    throw LinkError("the security layer \"" + security + "\" is not supported");
  }
  Json stream = {{"network", network}, {"security", security}};
  addSecurity(stream, security, fields);
  addTransport(stream, network, fields);
  return stream;
}

}  // namespace korvel::proxy_links::detail
