#pragma once

// HandoverTarget: the running instance, as the host's hand-over found it. The host
// implements it over its hand-over channel (the per-session socket on Linux); the app-links
// plugin only hands it the link to deliver.

#include <string>

namespace korvel::plugins {

class HandoverTarget {
 public:
  virtual ~HandoverTarget() = default;
  // Delivers `link` to the running instance; true when it was taken.
  virtual bool deliverLink(const std::string& link) = 0;
};

}  // namespace korvel::plugins
