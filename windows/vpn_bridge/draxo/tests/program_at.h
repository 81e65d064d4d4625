#pragma once

// The running program as the bridge sees it: a program file at a path the test chose (in a
// folder of its own, whose "vpn" folder holds the tunnel core the bridge loads).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/win/identity/identity_port.h"

namespace korvel::runner::draxo_testing {

class ProgramAt final : public platform::win::IdentityPort {
 public:
  explicit ProgramAt(std::string path) : _path(std::move(path)) {}
  std::optional<std::string> executablePath() const override { return _path; }
  std::uint32_t processId() const override { return 1; }
  std::string commandLine() const override { return _path; }
  std::optional<std::string> userSid() const override { return std::nullopt; }
  std::optional<platform::win::AccountName> lookupAccount(const std::string&) const override {
    return std::nullopt;
  }

 private:
  std::string _path;
};

}  // namespace korvel::runner::draxo_testing
