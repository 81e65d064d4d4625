#pragma once

// DraxoEnrollmentKey: what an enrollment of a service belongs to: the service, the owner of
// the access token and the (generation, revision) of the service's cached profile. Any change
// means that a pending enrollment, start or renewal no longer owns its service.

#include <cstdint>
#include <string>

namespace korvel::app {

struct DraxoEnrollmentKey {
  std::string serviceId;
  std::string owner;
  std::int64_t cacheGeneration = 0;
  std::int64_t cacheRevision = 0;

  // "<service>\n<owner>\n<generation>:<revision>": a text no two keys share.
  std::string text() const {
    return serviceId + "\n" + owner + "\n" + std::to_string(cacheGeneration) + ":" + std::to_string(cacheRevision);
  }
  friend bool operator==(const DraxoEnrollmentKey&, const DraxoEnrollmentKey&) = default;
};

}  // namespace korvel::app
