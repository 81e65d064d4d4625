#pragma once

// What every link reader shares: the error that ends a conversion, a link's query fields,
// its server endpoint, the forgiving base64 its payloads and credentials come in, and a
// "name:secret" pair. Internal to the converter.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/text/url.h"

namespace korvel::proxy_links::detail {

// Ends a conversion; convertShareLink turns it into the failed result with this text.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A link's query fields, decoded; a field given twice counts with its first value.
class LinkFields {
 public:
  LinkFields() = default;
  explicit LinkFields(std::vector<std::pair<std::string, std::string>> fields) : _fields(std::move(fields)) {}
  static LinkFields ofQuery(const text::Url& url);

  // The first value of the field, or "" when it is not given.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  void set(std::string name, std::string value);

 private:
  std::vector<std::pair<std::string, std::string>> _fields;
};

struct Endpoint {
  std::string address;
  int port = 0;
};

// The host (IPv6 without brackets) and the port written in the link; throws LinkError when
// either is missing or the port is 0.
Endpoint endpointOf(const text::Url& url);
// "host:port" or "[v6]:port" as legacy payloads write it.
Endpoint endpointOfText(std::string_view text);
// A port from 1 to 65535 given as digits; none otherwise.
std::optional<int> portFromText(std::string_view text);

// Base64 of either alphabet, with or without "=" fill and percent escapes, decoding to UTF-8
// text; none otherwise.
std::optional<std::string> decodeLinkBase64(std::string_view text);

// "name:secret" split at the first ":"; throws LinkError (naming `what`) when there is no
// ":" or the name is empty, or, when `secretRequired`, the secret is empty.
std::pair<std::string, std::string> splitCredentials(std::string_view text, std::string_view what,
                                                     bool secretRequired);

}  // namespace korvel::proxy_links::detail
