#include "app/widgets/tv_qr/device_link_backend.h"

#include <utility>

#include "app/services/account/device_secret.h"

namespace korvel::app {

DeviceLinkBackend DeviceLinkBackend::myApi() {
  DeviceLinkBackend backend;
  backend.beginAttempt = [] { return MyAPI::beginAuthenticationAttempt(); };
  backend.start = [](const AuthenticationAttempt& attempt, const std::string& deviceName,
                     const std::string& deviceSecret) {
    return MyAPI::startDeviceLink(attempt, deviceName, deviceSecret);
  };
  backend.poll = [](const AuthenticationAttempt& attempt, const std::string& linkId, const std::string& deviceSecret) {
    return MyAPI::pollDeviceLink(attempt, linkId, deviceSecret);
  };
  backend.newSecret = [] { return newDeviceSecret(); };
  return backend;
}

DeviceLinkBackend& deviceLinkBackend() {
  static DeviceLinkBackend backend = DeviceLinkBackend::myApi();
  return backend;
}

ScopedDeviceLinkBackend::ScopedDeviceLinkBackend(DeviceLinkBackend backend) : _previous(deviceLinkBackend()) {
  DeviceLinkBackend& current = deviceLinkBackend();
  if (backend.beginAttempt) current.beginAttempt = std::move(backend.beginAttempt);
  if (backend.start) current.start = std::move(backend.start);
  if (backend.poll) current.poll = std::move(backend.poll);
  if (backend.newSecret) current.newSecret = std::move(backend.newSecret);
}

ScopedDeviceLinkBackend::~ScopedDeviceLinkBackend() { deviceLinkBackend() = std::move(_previous); }

}  // namespace korvel::app
