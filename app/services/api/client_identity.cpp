#include "app/services/api/client_identity.h"

#include <exception>

#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

struct IdentityState {
  ClientIdentity::PackageInfoSource source;
  std::optional<toolkit::async::Future<void>> loading;
  std::string version;
  std::string installKind;
};

IdentityState& state() {
  static IdentityState s;
  return s;
}

toolkit::async::Task<> loadTask() {
  IdentityState& s = state();
  std::exception_ptr failure;
  try {
    if (!s.source) throw toolkit::async::StateError("no package information source");
    PackageInfo info = co_await s.source();
    s.version = info.buildNumber.empty() ? info.version : info.version + "+" + info.buildNumber;
    s.installKind = "setup";
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    s.version.clear();
    s.installKind.clear();
    log::debug("ClientIdentity", "unavailable: " + toolkit::async::describe(failure));
  }
}

}  // namespace

void ClientIdentity::setPackageInfoSource(PackageInfoSource source) { state().source = std::move(source); }

toolkit::async::Future<void> ClientIdentity::load() {
  IdentityState& s = state();
  if (!s.loading) s.loading = loadTask().future();
  return *s.loading;
}

const std::string& ClientIdentity::version() { return state().version; }
const std::string& ClientIdentity::installKind() { return state().installKind; }

std::string ClientIdentity::deviceLabel() { return deviceLabelFor("windows", std::nullopt); }

std::string ClientIdentity::deviceLabelFor(std::string_view platform, std::optional<std::string_view> deviceName) {
  std::string label;
  if (platform == "windows") label = "Windows PC";
  else if (platform == "linux") label = "Linux";
  else if (platform == "macos") label = "Mac";
  else if (platform == "ios") label = "iPhone / iPad";
  else if (platform == "android") label = "Android";
  else label = "Device";
  if (deviceName) {
    std::string printable;
    for (char c : *deviceName) {
      if (c >= ' ' && c <= '~') printable.push_back(c);
    }
    const std::string_view trimmed = text::trim(printable);
    if (!trimmed.empty()) label += " - " + std::string(trimmed);
  }
  if (label.size() > kMaxDeviceLabel) label.resize(kMaxDeviceLabel);
  return label;
}

void ClientIdentity::reset() { state() = IdentityState{}; }

}  // namespace korvel::app
