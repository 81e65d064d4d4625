#pragma once

// PushCore: initialises the push service's app, which the app's push-token source needs.
//
//   core->initializeApp({.name = "[DEFAULT]", .projectId = "...", .apiKey = "..."});
//   core->isInitialized("[DEFAULT]");

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

struct PushAppOptions {
  std::string name = "[DEFAULT]";
  std::string projectId;
  std::string appId;
  std::string apiKey;
  std::string senderId;
  friend bool operator==(const PushAppOptions&, const PushAppOptions&) = default;
};

class PushCore {
 public:
  virtual ~PushCore() = default;

  // Completes when the app is initialised; initialising a name again keeps the first.
  virtual toolkit::async::Future<void> initializeApp(PushAppOptions options) = 0;
  virtual bool isInitialized(const std::string& name) const = 0;
  virtual std::vector<PushAppOptions> apps() const = 0;
};

}  // namespace korvel::plugins
