#include "platform/proxy_links/link_reading.h"

#include <algorithm>

#include "lib/crypto/base64.h"
#include "lib/text/number_text.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::proxy_links::detail {

LinkFields LinkFields::ofQuery(const text::Url& url) {
  if (!url.query()) return LinkFields();
  return LinkFields(text::queryFields(*url.query()));
}

std::string LinkFields::get(std::string_view name) const {
  const auto it = std::find_if(_fields.begin(), _fields.end(), [&](const auto& f) { return f.first == name; });
  return it == _fields.end() ? std::string() : it->second;
}

bool LinkFields::has(std::string_view name) const {
  return std::any_of(_fields.begin(), _fields.end(), [&](const auto& f) { return f.first == name; });
}

void LinkFields::set(std::string name, std::string value) {
  const auto it = std::find_if(_fields.begin(), _fields.end(), [&](const auto& f) { return f.first == name; });
  if (it != _fields.end()) {
    it->second = std::move(value);
  } else {
    _fields.emplace_back(std::move(name), std::move(value));
  }
}

std::optional<int> portFromText(std::string_view text) {
  const std::optional<std::uint64_t> port = text::wholeNumber(text);
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return static_cast<int>(*port);
}

Endpoint endpointOf(const text::Url& url) {
  const std::string_view host = url.bareHost();
  if (host.empty()) throw LinkError("the link names no server");
  if (!url.port() || *url.port() < 1) throw LinkError("the link gives no port for " + std::string(host));
  return {std::string(host), *url.port()};
}

Endpoint endpointOfText(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw LinkError("the server is not written as [address]:port");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) throw LinkError("the server gives no port");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  const std::optional<int> number = portFromText(port);
  if (host.empty()) throw LinkError("the link names no server");
  if (!number) throw LinkError("the port of " + std::string(host) + " is not a number from 1 to 65535");
  return {std::string(host), *number};
}

std::optional<std::string> decodeLinkBase64(std::string_view text) {
  const std::optional<crypto::Bytes> bytes = crypto::base64DecodeNormalized(text::trimUnicodeSpace(text));
  if (!bytes) return std::nullopt;
  std::string decoded = crypto::toString(*bytes);
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

std::pair<std::string, std::string> splitCredentials(std::string_view text, std::string_view what,
                                                     bool secretRequired) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    throw LinkError("the " + std::string(what) + " are not written as name:secret");
  }
  std::string secret(text.substr(colon + 1));
  if (secretRequired && secret.empty()) throw LinkError("the " + std::string(what) + " have an empty secret");
  return {std::string(text.substr(0, colon)), std::move(secret)};
}

}  // namespace korvel::proxy_links::detail
