#pragma once

// ClientIdentity: who this client is, for the identity headers: the app's version with its
// build number, the kind of install and a label of the device.
//
//   co_await ClientIdentity::load();      // once per process; later calls return at once
//   ClientIdentity::version()             // "2.4.0+118", empty until loaded or after a failure

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct PackageInfo {
  std::string version;
  std::string buildNumber;
};

class ClientIdentity {
 public:
  static constexpr std::size_t kMaxDeviceLabel = 80;

  // Where the package information comes from (the app's entry sets it).
  using PackageInfoSource = std::function<toolkit::async::Future<PackageInfo>()>;
  static void setPackageInfoSource(PackageInfoSource source);

  // Reads the package information once; a failure writes a debug line and leaves the
  // version and install kind empty, and is not tried again.
  static toolkit::async::Future<void> load();

  static const std::string& version();
  static const std::string& installKind();
  static std::string deviceLabel();
  // The label for a platform and an optional device name (non-printable characters dropped,
  // trimmed), cut to kMaxDeviceLabel characters.
  static std::string deviceLabelFor(std::string_view platform, std::optional<std::string_view> deviceName);

  // Forgets what was loaded (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
