#include "lib/text/percent_encoding.h"

namespace korvel::text {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += plusIsSpace && c == '+' ? ' ' : c;
    }
  }
  return out;
}

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
}

}  // namespace

std::string percentDecode(std::string_view text) { return decode(text, false); }

std::string formDecode(std::string_view text) { return decode(text, true); }

std::string percentEncodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isUnreserved(c)) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

namespace {

// The query's non-empty fields, name and value each through decode.
template <typename Decode>
std::vector<std::pair<std::string, std::string>> splitFields(std::string_view query, Decode decode) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (std::size_t start = 0; start <= query.size();) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view field = query.substr(start, end - start);
    if (!field.empty()) {
      const std::size_t eq = field.find('=');
      if (eq == std::string_view::npos) {
        fields.emplace_back(decode(field), std::string());
      } else {
        fields.emplace_back(decode(field.substr(0, eq)), decode(field.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> queryFields(std::string_view query) {
  return splitFields(query, [](std::string_view text) { return percentDecode(text); });
}

std::vector<std::pair<std::string, std::string>> formFields(std::string_view query) {
  return splitFields(query, [](std::string_view text) { return formDecode(text); });
}

std::string withQuery(std::string address, const std::vector<std::pair<std::string, std::string>>& fields) {
  char separator = address.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : fields) {
    address += separator;
    address += percentEncodeComponent(name) + "=" + percentEncodeComponent(value);
    separator = '&';
  }
  return address;
}

}  // namespace korvel::text
