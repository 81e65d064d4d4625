#pragma once

// The command line of korvel_tun2socks ("tun2socks.exe" in the vpn folder), as the packet
// adapter of the VPN bridge starts it:
//
//   tun2socks.exe -device tun://wintun -proxy socks5://127.0.0.1:10808 -loglevel debug
//
// The device is the adapter to create (its interface name follows the adapter name rules of
// platform/wintun); the proxy must be a SOCKS5 listener on a loopback address, the only
// place the program dials. The log level is one of "debug", "info", "warning", "error",
// "silent". "-x value" and "-x=value" are both taken, with one or two dashes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::tools::proxy_engines {

enum class Tun2SocksLogLevel { debug, info, warning, error, silent };

struct Tun2SocksArguments {
  std::string adapterName;
  netstack::IpAddress proxyHost;
  std::uint16_t proxyPort = 0;
  Tun2SocksLogLevel logLevel = Tun2SocksLogLevel::info;
};

// nullopt with `error` set when the command line is not one the program runs.
std::optional<Tun2SocksArguments> parseTun2SocksArguments(const std::vector<std::string>& arguments,
                                                          std::string* error);

}  // namespace korvel::tools::proxy_engines
