#include "native/draxo/core/draxo2/client/client_errors.h"

#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {

const runtime::Error& ErrSessionLost() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "draxo2: session lost on the node");
  return err;
}

bool terminal(const runtime::Error& err) {
  const std::optional<draxo::Code> code = draxo::codeOf(err);
  return code && (*code == draxo::PolicyDenied || *code == draxo::AuthorizationExpired ||
                  *code == draxo::AccessRevoked);
}

}  // namespace korvel::core::draxo2
