#include "windows/vpn_bridge/hysteria/hysteria_config.h"

#include <charconv>

#include "lib/text/trim.h"

namespace korvel::runner::hysteria {

std::string ReadYamlServerHost(std::string_view config) {
  constexpr std::string_view kKey = "server:";
  std::size_t lineStart = 0;
  while (lineStart <= config.size()) {
    const std::size_t end = config.find('\n', lineStart);
    const std::string_view line =
        config.substr(lineStart, end == std::string_view::npos ? std::string_view::npos : end - lineStart);
    if (line.starts_with(kKey)) {
      std::string value(text::trim(line.substr(kKey.size())));
      if (value.empty()) return {};
      if (const auto colon = value.rfind(':'); colon != std::string::npos) value.resize(colon);
      return value;
    }
    if (end == std::string_view::npos) break;
    lineStart = end + 1;
  }
  return {};
}

StartReply ParseStartReply(const std::string& reply) {
  StartReply parsed;
  if (reply.size() >= 3 && reply.starts_with("OK ")) {
    parsed.listener = reply.substr(3);
    const auto colon = parsed.listener.rfind(':');
    parsed.kind = StartReply::Kind::unparsable;
    if (colon == std::string::npos) return parsed;
    const std::string_view rest = std::string_view(parsed.listener).substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    if (error != std::errc() || end == rest.data() || port < 1 || port > 65535) return parsed;
    parsed.kind = StartReply::Kind::ok;
    parsed.port = port;
    return parsed;
  }
  parsed.kind = StartReply::Kind::failed;
  parsed.error = reply.size() >= 4 && reply.starts_with("ERR ") ? reply.substr(4) : reply;
  return parsed;
}

}  // namespace korvel::runner::hysteria
