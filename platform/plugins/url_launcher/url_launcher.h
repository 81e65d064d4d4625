#pragma once

// UrlLauncher: opens a web or mail link in the user's default application.
//
//   launcher->canLaunch("https://korvelvpn.example/help")   // Future<bool>
//   launcher->launch("mailto:support@example.com")          // Future<bool>: opened
//
// Only "http", "https" and "mailto" links are opened (scheme case-insensitive); anything
// else (file:, javascript:, a custom scheme, text that is no link) answers false without
// starting anything.

#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;

  virtual toolkit::async::Future<bool> canLaunch(std::string url) = 0;
  virtual toolkit::async::Future<bool> launch(std::string url) = 0;
};

// Whether `url` is a link the launcher opens: an allowed scheme, no whitespace or control
// characters, and for http(s) an authority ("//host").
bool isLaunchableUrl(const std::string& url);

}  // namespace korvel::plugins
