#pragma once

// UpdateFailure: why an update step (the check, the download, the install) failed: a kind
// and a reason ("sha256", "uac_declined", ...). UpdateFailureError carries one out of the
// steps; the updater turns it into its failed state.
//
//   throw UpdateFailureError({UpdateFailureKind::integrity, "sha256"});
//   e.what() == "UpdateFailure(integrity, sha256)"

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::app {

// What went wrong in the last failed step; the order is the kinds' order.
enum class UpdateFailureKind { network, integrity, disk, install };

std::string_view updateFailureKindName(UpdateFailureKind kind);

struct UpdateFailure {
  UpdateFailureKind kind = UpdateFailureKind::network;
  // "uac_declined" when the user declined the installer's elevation prompt.
  std::string reason;
  bool operator==(const UpdateFailure&) const = default;
};

class UpdateFailureError : public std::runtime_error {
 public:
  explicit UpdateFailureError(UpdateFailure failure)
      : std::runtime_error("UpdateFailure(" + std::string(updateFailureKindName(failure.kind)) + ", " +
                           failure.reason + ")"),
        _failure(std::move(failure)) {}
  const UpdateFailure& failure() const { return _failure; }

 private:
  UpdateFailure _failure;
};

}  // namespace korvel::app
