#pragma once

// UrlLauncher: opens a web or mail link in the user's default application.
//
//   launcher->canLaunch("https://korvelvpn.example/help")   // Future<bool>
//   launcher->launch("mailto:support@example.com")          // Future<bool>: opened
//   launcher->launchExternal("vless://id@host:443#Home")    // the client registered for vless
//
// Only "http", "https" and "mailto" links are opened (scheme case-insensitive), and by
// launchExternal the proxy links of outside clients too; anything else (file:, javascript:,
// another custom scheme, text that is no link) answers false without starting anything.

#include <string>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;

  virtual toolkit::async::Future<bool> canLaunch(std::string url) = 0;
  virtual toolkit::async::Future<bool> launch(std::string url) = 0;
  // Opens the link in the outside application the desktop registered for its scheme: what
  // launch opens, and also the proxy links outside VPN clients import (isClientImportUrl).
  // A launcher without outside applications opens what launch opens.
  virtual toolkit::async::Future<bool> launchExternal(std::string url) { return launch(std::move(url)); }
};

// Whether `url` is a link the launcher opens: an allowed scheme, no whitespace or control
// characters, and for http(s) an authority ("//host").
bool isLaunchableUrl(const std::string& url);

// Whether `url` is a proxy link for an outside client: the scheme (any case) "ss", "vless",
// "vmess", "trojan", "hy2" or "hysteria2" followed by "://", no whitespace or control
// characters, and a link that parses.
bool isClientImportUrl(const std::string& url);

}  // namespace korvel::plugins
