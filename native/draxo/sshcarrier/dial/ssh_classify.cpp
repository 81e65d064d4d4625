/*
 * Adds to a handshake error the reason the attempt ended, judged by whether the node was heard and
 * how the handshake token ended.
 */
#include "native/draxo/sshcarrier/dial/ssh_classify.h"

#include "native/draxo/sshcarrier/conn/ssh_errors.h"

namespace korvel::core::draxo {
namespace {

using runtime::Error;
using runtime::ErrorKind;

Error deadlineError() { return Error::make(ErrorKind::deadlineExceeded); }

}  // namespace

const Error& silenceError(bool heard) { return heard ? ErrSSHAnsweredThenSilent() : ErrSSHPortSilent(); }

Error classifySSHError(const Error& err, const SSHHandshakeState& state, const runtime::CancelToken& handshake) {
  if (!err) return err;
  if (state.markedSilent) {
    if (err.isTimeout()) return Error::join({ErrSSHPortSilent(), err});
    // The silence timer closes the connection, so `err` may speak only of a closed connection; the
    // deadline error records that time ran out.
    return Error::join({deadlineError(), ErrSSHPortSilent(), err});
  }
  const Error& silence = silenceError(state.heard);
  if (handshake.isDone()) {
    const Error end = handshake.err();
    if (runtime::is(end, ErrorKind::deadlineExceeded)) {
      // An error that already says the deadline passed does not get the token's own deadline error
      // as well.
      if (runtime::is(err, ErrorKind::deadlineExceeded)) return Error::join({silence, err});
      return Error::join({end, silence, err});
    }
    if (runtime::is(err, ErrorKind::cancelled)) return err;
    return Error::join({end, err});
  }
  if (runtime::is(err, ErrorKind::ioTimeout)) return Error::join({silence, err});
  return err;
}

}  // namespace korvel::core::draxo
