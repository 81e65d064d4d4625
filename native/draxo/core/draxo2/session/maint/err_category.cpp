#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

// The first matching category wins, in this order: none, closed, protocol, retired,
// timeout, io. A pure function of the error; it needs no lock.
std::string_view errCategory(const runtime::Error& err) {
  if (!err) return "none";
  if (runtime::is(err, runtime::ErrorKind::endOfStream) || runtime::is(err, runtime::ErrorKind::closed)) {
    return "closed";
  }
  if (runtime::is(err, ErrProtocol())) return "protocol";
  if (runtime::is(err, errRetired())) return "retired";
  if (err.isTimeout()) return "timeout";
  return "io";
}

}  // namespace korvel::core::draxo2
