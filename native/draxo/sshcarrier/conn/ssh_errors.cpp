#include "native/draxo/sshcarrier/conn/ssh_errors.h"

#include "lib/ssh/ssh_error.h"

namespace korvel::core::draxo {

const runtime::Error& ErrSSHPortSilent() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "ssh port silent");
  return err;
}

const runtime::Error& ErrSSHAnsweredThenSilent() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "ssh answered then silent");
  return err;
}

const runtime::Error& ErrSSHEndpointUnavailable() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, kSSHEndpointUnavailableText);
  return err;
}

bool isSSHAuthRefusal(const runtime::Error& err) {
  using ssh::SshErrorKind;
  return ssh::isSsh(err, SshErrorKind::authFailed) || ssh::isSsh(err, SshErrorKind::authRefused) ||
         ssh::isSsh(err, SshErrorKind::partialSuccess) || ssh::isSsh(err, SshErrorKind::pipelinedAuthRefused);
}

}  // namespace korvel::core::draxo
