#pragma once

// WireguardTunnel: a WireGuard tunnel the app starts from a configuration text.
//
//   tunnel->start({.name = "korvel0", .config = text});   // Future<void>
//   tunnel->stop();
//   tunnel->state();                                      // Future<WireguardState>
//   tunnel->setListener([](WireguardState s) { ... });     // every change
//
// The configuration holds the tunnel's private key: it is never logged.

#include <functional>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

enum class WireguardState { disconnected, connecting, connected, disconnecting };

struct WireguardConfig {
  std::string name;
  std::string config;
};

class WireguardException : public toolkit::async::AppException {
 public:
  explicit WireguardException(std::string message) : AppException("WireguardException", std::move(message)) {}
};

class WireguardTunnel {
 public:
  using Listener = std::function<void(WireguardState)>;

  virtual ~WireguardTunnel() = default;

  virtual toolkit::async::Future<void> start(WireguardConfig config) = 0;
  virtual toolkit::async::Future<void> stop() = 0;
  virtual toolkit::async::Future<WireguardState> state() = 0;
  virtual void setListener(Listener listener) = 0;
};

}  // namespace korvel::plugins
