#pragma once

#include "lib/runtime/error_kind.h"

#include <any>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <vector>

namespace korvel::runtime {

// An error as a value. A default-constructed Error means "no error"; `if (err)` is true when
// there is one (as with std::error_code).
//
// An error is an immutable tree of nodes shared by copies:
//  - a leaf made by make() / fromOs() / withDetail(): a kind, a message, the OS code when
//    it came from the OS, and optionally a typed detail (found again with as<T>);
//  - a wrapper (wrap(), wrapping()): its own text around one inner error, whose kind it
//    takes unless given another;
//  - a join of several errors (join()), whose text is their texts one per line.
// is(err, kind), is(err, sentinel) and as<T>(err) look through wrappers and joins, so a
// caller can ask "was this refused?" however many layers added their context.
class Error {
 public:
  Error() = default;

  static Error make(ErrorKind kind);  // the kind's default text
  static Error make(ErrorKind kind, std::string message);
  // The kind mapped from the code (kindFromOs); the text is the kind's own text for a mapped
  // kind and the code's message otherwise. The code stays available through osCode().
  static Error fromOs(std::error_code code);
  // A leaf carrying a typed detail, e.g. a protocol's error code, found with as<T>.
  template <class T>
  static Error withDetail(ErrorKind kind, std::string message, T detail) {
    return leaf(kind, std::move(message), {}, std::any(std::move(detail)));
  }
  // The errors that are errors, joined; none gives no error, exactly one gives that one.
  static Error join(std::vector<Error> errors);
  static Error join(std::initializer_list<Error> errors) { return join(std::vector<Error>(errors)); }
  // A wrapper whose whole text is `message` (the inner text is not appended), e.g. a
  // protocol error re-worded for its caller. Its kind is `kind` or, when not given, the
  // inner error's. Wrapping no error gives no error.
  static Error wrapping(Error inner, std::string message);
  static Error wrapping(Error inner, std::string message, ErrorKind kind);

  // "context: inner text"; no error stays no error.
  Error wrap(std::string_view context) const;

  bool ok() const { return !_node; }
  explicit operator bool() const { return static_cast<bool>(_node); }

  // The outermost kind (a wrapper's is its inner's unless given; a join's is its first
  // error's). No error answers ErrorKind::other; check ok() first.
  ErrorKind kind() const;
  // The full text; empty for no error.
  const std::string& message() const;
  // The first OS code found through wrappers and joins; empty when none came from the OS.
  std::error_code osCode() const;
  // True for a deadline exceeded or an I/O time-out anywhere in the tree.
  bool isTimeout() const;

  // Tree access (for is/as and for printing): the wrapped or joined errors, and this
  // node's own detail (nullptr when none).
  const std::vector<Error>& causes() const;
  const std::any* detail() const;
  // Identity: both are the same error value (copies of one make()), as for sentinels.
  bool sameAs(const Error& other) const { return _node && _node == other._node; }

 private:
  struct Node;
  static Error leaf(ErrorKind kind, std::string message, std::error_code os, std::any detail);
  explicit Error(std::shared_ptr<const Node> node) : _node(std::move(node)) {}

  std::shared_ptr<const Node> _node;
};

// The kind an OS or Asio error code stands for: ECONNREFUSED refused; ECONNRESET, EPIPE and
// ECONNABORTED reset; ENETUNREACH, EHOSTUNREACH, ENETDOWN and EHOSTDOWN unreachable;
// ETIMEDOUT I/O time-out; ECANCELED (Asio's operation_aborted) cancelled; Asio's eof end of
// stream; EBADF and ENOTCONN closed; EINVAL invalid argument; name-lookup failures no such
// host; anything else other.
ErrorKind kindFromOs(std::error_code code);

// True when any error in the tree (wrappers and joins included) has this kind.
bool is(const Error& err, ErrorKind kind);
// True when the tree holds this very error value (a sentinel made once with make()).
bool is(const Error& err, const Error& target);

namespace detail {
const std::any* findDetail(const Error& err, const std::type_info& type);
}  // namespace detail

// The first detail of type T in the tree (depth first, outermost first), or nullptr.
template <class T>
const T* as(const Error& err) {
  const std::any* found = detail::findDetail(err, typeid(T));
  return found ? std::any_cast<T>(found) : nullptr;
}

std::ostream& operator<<(std::ostream& out, const Error& err);

}  // namespace korvel::runtime
