#include "tools/proxy_engines/tun2socks_arguments.h"

#include <charconv>
#include <map>
#include <string_view>

namespace korvel::tools::proxy_engines {

namespace {

constexpr std::string_view kDeviceScheme = "tun://";
constexpr std::string_view kProxyScheme = "socks5://";

bool fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

std::optional<std::uint16_t> portOf(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool readProxy(std::string_view text, Tun2SocksArguments& out, std::string* error) {
  if (!text.starts_with(kProxyScheme)) return fail(error, "the proxy must be a socks5:// address");
  text.remove_prefix(kProxyScheme.size());
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return fail(error, "the proxy names no port");
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto address = netstack::IpAddress::parse(host);
  if (!address || !address->isLoopback()) return fail(error, "the proxy must be on a loopback address");
  const auto port = portOf(text.substr(colon + 1));
  if (!port) return fail(error, "the proxy's port is not 1 to 65535");
  out.proxyHost = *address;
  out.proxyPort = *port;
  return true;
}

bool readLevel(std::string_view text, Tun2SocksArguments& out, std::string* error) {
  static const std::map<std::string_view, Tun2SocksLogLevel> kLevels{{"debug", Tun2SocksLogLevel::debug},
                                                                     {"info", Tun2SocksLogLevel::info},
                                                                     {"warning", Tun2SocksLogLevel::warning},
                                                                     {"error", Tun2SocksLogLevel::error},
                                                                     {"silent", Tun2SocksLogLevel::silent}};
  const auto found = kLevels.find(text);
  if (found == kLevels.end()) return fail(error, "unknown log level \"" + std::string(text) + "\"");
  out.logLevel = found->second;
  return true;
}

}  // namespace

std::optional<Tun2SocksArguments> parseTun2SocksArguments(const std::vector<std::string>& arguments,
                                                          std::string* error) {
  Tun2SocksArguments out;
  bool haveDevice = false;
  bool haveProxy = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view option = arguments[i];
    if (!option.starts_with('-')) {
      fail(error, "unexpected argument \"" + arguments[i] + "\"");
      return std::nullopt;
    }
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    std::string value;
    if (const auto equals = option.find('='); equals != std::string_view::npos) {
      value = std::string(option.substr(equals + 1));
      option = option.substr(0, equals);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      fail(error, "\"" + std::string(option) + "\" needs a value");
      return std::nullopt;
    }
    if (option == "device") {
      std::string_view device = value;
      if (!device.starts_with(kDeviceScheme) || device.size() == kDeviceScheme.size()) {
        fail(error, "the device must be tun://<name>");
        return std::nullopt;
      }
      out.adapterName = std::string(device.substr(kDeviceScheme.size()));
      haveDevice = true;
    } else if (option == "proxy") {
      if (!readProxy(value, out, error)) return std::nullopt;
      haveProxy = true;
    } else if (option == "loglevel") {
      if (!readLevel(value, out, error)) return std::nullopt;
    } else {
      fail(error, "unknown option \"" + std::string(option) + "\"");
      return std::nullopt;
    }
  }
  if (!haveDevice || !haveProxy) {
    fail(error, "both -device and -proxy are needed");
    return std::nullopt;
  }
  return out;
}

}  // namespace korvel::tools::proxy_engines
