#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/stages/dials/carrier_retry_error.h"

namespace korvel::core::ports {

using runtime::Error;
using runtime::ErrorKind;

bool isTerminalCarrierError(const Error& err) {
  const auto code = draxo::codeOf(err);
  return code && (*code == draxo::PolicyDenied || *code == draxo::AuthorizationExpired ||
                  *code == draxo::AccessRevoked);
}

Error carrierError(const Error& err) {
  if (!err || isTerminalCarrierError(err)) return err;
  return stages::retryableCarrierError(err, carrierCategory(err));
}

std::string carrierCategory(const Error& err) {
  if (runtime::is(err, ErrorKind::deadlineExceeded)) return "timeout";
  if (runtime::is(err, ErrorKind::cancelled)) return "canceled";
  if (runtime::is(err, ErrorKind::endOfStream) || runtime::is(err, ErrorKind::closed)) return "closed";
  if (const auto code = draxo::codeOf(err)) return "protocol_" + std::to_string(code->value());
  if (runtime::is(err, ErrorKind::ioTimeout)) return "timeout";
  // A failure of the socket itself: the system's own error, or a connect refused, reset,
  // unroutable or unresolved.
  if (err.osCode() || runtime::is(err, ErrorKind::refused) || runtime::is(err, ErrorKind::reset) ||
      runtime::is(err, ErrorKind::unreachable) || runtime::is(err, ErrorKind::noSuchHost))
    return "socket";
  return "ssh_setup";
}

std::string sshCutSuffix(const Error& err) {
  if (runtime::is(err, draxo::ErrSSHPortSilent())) return "; ssh_cut: silent";
  if (runtime::is(err, draxo::ErrSSHAnsweredThenSilent())) return "; ssh_cut: answered";
  return {};
}

const Error& ErrDraxo2Unsupported() { return draxo2::ErrUnsupported(); }

std::string draxo2Reason(const Error& err) {
  if (runtime::is(err, ErrDraxo2Unsupported())) return "node has no DRAXO/2";
  return "DRAXO/2 unavailable: " + carrierCategory(err);
}

}  // namespace korvel::core::ports
