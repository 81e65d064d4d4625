#include "lib/json/writer.h"

#include "lib/json/big_integer.h"

#include <cmath>
#include <optional>
#include <utility>

namespace korvel::json {
namespace {

class Writer {
 public:
  // indent < 0: compact; otherwise each member and element on a line of its own, indented
  // by `indent` spaces per level.
  explicit Writer(Utf8Policy utf8, int indent = -1)
      : _handler(utf8 == Utf8Policy::ReplaceInvalid ? Json::error_handler_t::replace
                                                    : Json::error_handler_t::strict),
        _indent(indent) {}

  // Scalars go through nlohmann's serializer; containers and big integers are ours.
  bool write(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        _out += '{';
        bool first = true;
        ++_depth;
        for (const auto& [key, member] : value.items()) {
          if (!first) _out += ',';
          first = false;
          newline();
          if (!scalar(Json(key))) return false;
          _out += _indent < 0 ? ":" : ": ";
          if (!write(member)) return false;
        }
        --_depth;
        if (!value.empty()) newline();
        _out += '}';
        return true;
      }
      case Json::value_t::array: {
        _out += '[';
        bool first = true;
        ++_depth;
        for (const Json& element : value) {
          if (!first) _out += ',';
          first = false;
          newline();
          if (!write(element)) return false;
        }
        --_depth;
        if (!value.empty()) newline();
        _out += ']';
        return true;
      }
      case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
          return fail(ErrorKind::Unrepresentable, "a number that is not finite has no JSON form");
        }
        return scalar(value);
      case Json::value_t::binary:
        if (const auto text = bigIntegerText(value)) {
          _out += *text;
          return true;
        }
        return fail(ErrorKind::Unrepresentable, "binary data has no JSON form");
      case Json::value_t::discarded:
        return fail(ErrorKind::Unrepresentable, "a discarded value has no JSON form");
      default:
        return scalar(value);
    }
  }

  Result<std::string> finish(bool written) {
    if (!written) return std::move(*_error);
    return std::move(_out);
  }

 private:
  bool scalar(const Json& value) {
    try {
      _out += value.dump(-1, ' ', /*ensure_ascii=*/false, _handler);
      return true;
    } catch (const Json::type_error& ex) {
      // The strict handler's only failure: a string that is not valid UTF-8.
      return fail(ErrorKind::InvalidUtf8, ex.what());
    }
  }

  void newline() {
    if (_indent < 0) return;
    _out += '\n';
    _out.append(static_cast<std::size_t>(_indent) * static_cast<std::size_t>(_depth), ' ');
  }

  bool fail(ErrorKind kind, std::string message) {
    _error = Error{kind, _out.size(), std::move(message)};
    return false;
  }

  Json::error_handler_t _handler;
  int _indent = -1;
  int _depth = 0;
  std::string _out;
  std::optional<Error> _error;
};

}  // namespace

Result<std::string> writeCompact(const Json& value, Utf8Policy utf8) {
  Writer writer(utf8);
  const bool written = writer.write(value);
  return writer.finish(written);
}

Result<std::string> writeIndented(const Json& value, int indent, Utf8Policy utf8) {
  Writer writer(utf8, indent < 0 ? 0 : indent);
  const bool written = writer.write(value);
  return writer.finish(written);
}

std::string JsonQuote(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace korvel::json
