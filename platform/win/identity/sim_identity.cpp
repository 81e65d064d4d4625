/*
 * Holds the simulated process identity and offers it through IdentityPort. Tests change the
 * SimIdentity facet through its setters, and the port keeps no state and forwards each query to
 * that facet, so a change shows at once in every port of the same host. One mutex guards all
 * fields, and getters return copies made under it.
 */
#include "platform/win/identity/sim_identity.h"

#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

void SimIdentity::setExecutablePath(std::optional<std::string> path) {
  std::lock_guard lock(_mutex);
  _executablePath = std::move(path);
}

void SimIdentity::setProcessId(std::uint32_t pid) {
  std::lock_guard lock(_mutex);
  _processId = pid;
}

void SimIdentity::setCommandLine(std::string commandLine) {
  std::lock_guard lock(_mutex);
  _commandLine = std::move(commandLine);
}

void SimIdentity::setUserSid(std::optional<std::string> sid) {
  std::lock_guard lock(_mutex);
  _userSid = std::move(sid);
}

// Setting an account replaces an earlier one for the same SID; nullopt erases it, and erasing an
// unknown SID does nothing.
void SimIdentity::setAccount(const std::string& sid, std::optional<AccountName> account) {
  std::lock_guard lock(_mutex);
  if (account) {
    _accounts[sid] = std::move(*account);
  } else {
    _accounts.erase(sid);
  }
}

// Each getter locks on its own, so two queries in a row are not one snapshot if a setter runs
// between them.
std::optional<std::string> SimIdentity::executablePath() const {
  std::lock_guard lock(_mutex);
  return _executablePath;
}

std::uint32_t SimIdentity::processId() const {
  std::lock_guard lock(_mutex);
  return _processId;
}

std::string SimIdentity::commandLine() const {
  std::lock_guard lock(_mutex);
  return _commandLine;
}

std::optional<std::string> SimIdentity::userSid() const {
  std::lock_guard lock(_mutex);
  return _userSid;
}

std::optional<AccountName> SimIdentity::lookupAccount(const std::string& sid) const {
  std::lock_guard lock(_mutex);
  // The SID must match exactly as text, including letter case.
  if (auto it = _accounts.find(sid); it != _accounts.end()) {
    return it->second;
  }
  return std::nullopt;
}

}  // namespace sim

namespace {

class SimIdentityPort final : public IdentityPort {
 public:
  explicit SimIdentityPort(sim::SimIdentity& identity) : _identity(identity) {}

  std::optional<std::string> executablePath() const override { return _identity.executablePath(); }
  std::uint32_t processId() const override { return _identity.processId(); }
  std::string commandLine() const override { return _identity.commandLine(); }
  std::optional<std::string> userSid() const override { return _identity.userSid(); }
  std::optional<AccountName> lookupAccount(const std::string& sid) const override {
    return _identity.lookupAccount(sid);
  }

 private:
  // Not owned: the facet must outlive the port.
  sim::SimIdentity& _identity;
};

}  // namespace

std::unique_ptr<IdentityPort> makeSimIdentityPort(sim::SimHost& host) {
  return std::make_unique<SimIdentityPort>(host.facet<sim::SimIdentity>());
}

}  // namespace korvel::platform::win
