#pragma once

#include <cstddef>
#include <string_view>

namespace korvel::runtime {

// Every failure kind of the core, in one table. Each layer speaks in these kinds; callers
// tell errors apart by kind (is(err, ErrorKind::...)), never by text.
//
// The X-macro keeps the enum, the kind's name and its default text in one place:
//   X(enumerator, name for logs, default message)
#define KORVEL_RUNTIME_ERROR_KINDS(X)                                                \
  X(other, "other", "error")                                                         \
  X(cancelled, "cancelled", "context canceled")                                      \
  X(deadlineExceeded, "deadline_exceeded", "context deadline exceeded")              \
  X(ioTimeout, "io_timeout", "i/o timeout")                                          \
  X(closed, "closed", "use of closed network connection")                            \
  X(endOfStream, "end_of_stream", "EOF")                                             \
  X(unexpectedEnd, "unexpected_end", "unexpected EOF")                               \
  X(shortWrite, "short_write", "short write")                                        \
  X(refused, "refused", "connection refused")                                        \
  X(reset, "reset", "connection reset by peer")                                      \
  X(unreachable, "unreachable", "network is unreachable")                            \
  X(noSuchHost, "no_such_host", "no such host")                                      \
  X(invalidArgument, "invalid_argument", "invalid argument")

enum class ErrorKind {
#define KORVEL_RUNTIME_ERROR_KIND_ENUM(id, name, text) id,
  KORVEL_RUNTIME_ERROR_KINDS(KORVEL_RUNTIME_ERROR_KIND_ENUM)
#undef KORVEL_RUNTIME_ERROR_KIND_ENUM
};

struct ErrorKindInfo {
  ErrorKind kind;
  std::string_view name;
  std::string_view defaultMessage;
};

inline constexpr ErrorKindInfo kErrorKinds[] = {
#define KORVEL_RUNTIME_ERROR_KIND_INFO(id, name, text) {ErrorKind::id, name, text},
    KORVEL_RUNTIME_ERROR_KINDS(KORVEL_RUNTIME_ERROR_KIND_INFO)
#undef KORVEL_RUNTIME_ERROR_KIND_INFO
};

constexpr const ErrorKindInfo& errorKindInfo(ErrorKind kind) {
  return kErrorKinds[static_cast<std::size_t>(kind)];
}
constexpr std::string_view errorKindName(ErrorKind kind) { return errorKindInfo(kind).name; }
constexpr std::string_view defaultMessage(ErrorKind kind) { return errorKindInfo(kind).defaultMessage; }

}  // namespace korvel::runtime
