/*
 * Builds SSH errors as runtime errors carrying an SshErrorDetail, and finds that detail again in a
 * tree of wrapped errors. The kind's table entry supplies the runtime kind in each overload.
 */
#include "lib/ssh/ssh_error.h"

#include <utility>

namespace korvel::ssh {

runtime::Error sshError(SshErrorKind kind) {
  return sshError(kind, std::string(sshErrorKindInfo(kind).defaultMessage));
}

runtime::Error sshError(SshErrorKind kind, std::string message) {
  const auto& info = sshErrorKindInfo(kind);
  return runtime::Error::withDetail(info.runtimeKind, std::move(message), SshErrorDetail{kind, 0, {}});
}

runtime::Error sshError(SshErrorKind kind, std::string message, std::uint32_t code, std::string peerText) {
  const auto& info = sshErrorKindInfo(kind);
  // The peer's text is copied into the message before the move below hands it to the detail: "open
  // failed" with "no route" becomes "open failed: no route".
  if (!peerText.empty()) message += ": " + peerText;
  return runtime::Error::withDetail(info.runtimeKind, std::move(message),
                                    SshErrorDetail{kind, code, std::move(peerText)});
}

const SshErrorDetail* sshDetail(const runtime::Error& err) { return runtime::as<SshErrorDetail>(err); }

namespace {
bool anyOfKind(const runtime::Error& err, SshErrorKind kind) {
  if (!err) return false;
  // Each error's own detail is compared, so a tree with two SSH kinds matches both, while
  // sshErrorKind reports just the first.
  if (const std::any* own = err.detail()) {
    if (const auto* d = std::any_cast<SshErrorDetail>(own); d && d->kind == kind) return true;
  }
  for (const auto& cause : err.causes()) {
    if (anyOfKind(cause, kind)) return true;
  }
  return false;
}
}  // namespace

bool isSsh(const runtime::Error& err, SshErrorKind kind) { return anyOfKind(err, kind); }

std::optional<SshErrorKind> sshErrorKind(const runtime::Error& err) {
  if (const auto* d = sshDetail(err)) return d->kind;
  return std::nullopt;
}

}  // namespace korvel::ssh
