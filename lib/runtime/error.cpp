#include "lib/runtime/error.h"

#include <asio/error.hpp>

#include <cerrno>
#include <ostream>

namespace korvel::runtime {

struct Error::Node {
  ErrorKind kind = ErrorKind::other;
  std::string message;
  std::error_code os;
  std::vector<Error> causes;
  std::any detail;
};

namespace {

const std::string kEmpty;
const std::vector<Error> kNoCauses;

// Depth first, outermost first: the order in which is/as/osCode search.
template <class Visit>
bool anyNode(const Error& err, const Visit& visit) {
  if (err.ok()) return false;
  if (visit(err)) return true;
  for (const Error& cause : err.causes()) {
    if (anyNode(cause, visit)) return true;
  }
  return false;
}

}  // namespace

Error Error::leaf(ErrorKind kind, std::string message, std::error_code os, std::any detail) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->message = std::move(message);
  node->os = os;
  node->detail = std::move(detail);
  return Error(std::move(node));
}

Error Error::make(ErrorKind kind) { return leaf(kind, std::string(defaultMessage(kind)), {}, {}); }

Error Error::make(ErrorKind kind, std::string message) { return leaf(kind, std::move(message), {}, {}); }

Error Error::fromOs(std::error_code code) {
  if (!code) return leaf(ErrorKind::other, "error with no code", {}, {});
  const ErrorKind kind = kindFromOs(code);
  std::string text = kind == ErrorKind::other ? code.message() : std::string(defaultMessage(kind));
  return leaf(kind, std::move(text), code, {});
}

Error Error::join(std::vector<Error> errors) {
  std::erase_if(errors, [](const Error& e) { return e.ok(); });
  if (errors.empty()) return {};
  if (errors.size() == 1) return errors.front();
  auto node = std::make_shared<Node>();
  node->kind = errors.front().kind();
  for (const Error& e : errors) {
    if (!node->message.empty()) node->message += '\n';
    node->message += e.message();
  }
  node->causes = std::move(errors);
  return Error(std::move(node));
}

Error Error::wrapping(Error inner, std::string message) {
  if (inner.ok()) return {};
  const ErrorKind kind = inner.kind();
  return wrapping(std::move(inner), std::move(message), kind);
}

Error Error::wrapping(Error inner, std::string message, ErrorKind kind) {
  if (inner.ok()) return {};
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->message = std::move(message);
  node->causes.push_back(std::move(inner));
  return Error(std::move(node));
}

Error Error::wrap(std::string_view context) const {
  if (ok()) return {};
  std::string text(context);
  text += ": ";
  text += message();
  return wrapping(*this, std::move(text));
}

ErrorKind Error::kind() const { return _node ? _node->kind : ErrorKind::other; }

const std::string& Error::message() const { return _node ? _node->message : kEmpty; }

std::error_code Error::osCode() const {
  std::error_code found;
  anyNode(*this, [&](const Error& e) {
    if (!e._node->os) return false;
    found = e._node->os;
    return true;
  });
  return found;
}

bool Error::isTimeout() const {
  return is(*this, ErrorKind::deadlineExceeded) || is(*this, ErrorKind::ioTimeout);
}

const std::vector<Error>& Error::causes() const { return _node ? _node->causes : kNoCauses; }

const std::any* Error::detail() const {
  return _node && _node->detail.has_value() ? &_node->detail : nullptr;
}

ErrorKind kindFromOs(std::error_code code) {
  if (!code) return ErrorKind::other;
  if (code.category() == asio::error::get_misc_category()) {
    return code == asio::error::eof ? ErrorKind::endOfStream : ErrorKind::other;
  }
  if (code.category() == asio::error::get_netdb_category()) return ErrorKind::noSuchHost;
  if (code.category() == asio::error::get_addrinfo_category()) return ErrorKind::noSuchHost;
  // Asio reports OS errors in a system category of its own.
  if (code.category() != std::system_category() && code.category() != std::generic_category() &&
      code.category() != asio::error::get_system_category()) {
    return ErrorKind::other;
  }
  switch (code.value()) {
    case ECANCELED: return ErrorKind::cancelled;
    case ETIMEDOUT: return ErrorKind::ioTimeout;
    case ECONNREFUSED: return ErrorKind::refused;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: return ErrorKind::reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return ErrorKind::unreachable;
    case EBADF:
    case ENOTCONN: return ErrorKind::closed;
    case EINVAL: return ErrorKind::invalidArgument;
    default: return ErrorKind::other;
  }
}

bool is(const Error& err, ErrorKind kind) {
  return anyNode(err, [kind](const Error& e) {
    // A join's own kind is only a summary of its first member; the members answer.
    return e.causes().size() <= 1 && e.kind() == kind;
  });
}

bool is(const Error& err, const Error& target) {
  if (target.ok()) return err.ok();
  return anyNode(err, [&target](const Error& e) { return e.sameAs(target); });
}

namespace detail {
const std::any* findDetail(const Error& err, const std::type_info& type) {
  const std::any* found = nullptr;
  anyNode(err, [&](const Error& e) {
    const std::any* d = e.detail();
    if (!d || d->type() != type) return false;
    found = d;
    return true;
  });
  return found;
}
}  // namespace detail

std::ostream& operator<<(std::ostream& out, const Error& err) {
  if (err.ok()) return out << "<no error>";
  return out << err.message() << " [" << errorKindName(err.kind()) << "]";
}

}  // namespace korvel::runtime
