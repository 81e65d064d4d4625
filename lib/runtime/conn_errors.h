#pragma once

#include "lib/runtime/error.h"

#include <string_view>
#include <system_error>

namespace korvel::runtime {

// The standard errors of every connection, told apart by kind (is(err, ErrorKind::closed)
// and so on). Each is one shared value, so is(err, closedError()) also works.

// The connection was closed on this side: "use of closed network connection".
const Error& closedError();
// The other end of an in-memory pipe is gone: "io: read/write on closed pipe", closed kind.
const Error& closedPipeError();
// The peer ended its sending direction: "EOF".
const Error& endOfStreamError();
// A read or write deadline passed: "i/o timeout", an I/O time-out.
const Error& deadlineError();

// A failed socket operation: the code's kind (kindFromOs) with the operation in the text,
// as "connect 127.0.0.1:9: connection refused".
Error socketError(std::error_code code, std::string_view operation);
// The same for a failed system call that set errno.
Error systemCallError(int errnoValue, std::string_view operation);

}  // namespace korvel::runtime
