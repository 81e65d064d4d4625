#include "lib/json/writer.h"

#include "lib/json/big_integer.h"

#include <cmath>
#include <optional>
#include <utility>

namespace korvel::json {
namespace {

class Writer {
 public:
  explicit Writer(Utf8Policy utf8)
      : _handler(utf8 == Utf8Policy::ReplaceInvalid ? Json::error_handler_t::replace
                                                    : Json::error_handler_t::strict) {}

  // Scalars go through nlohmann's serializer; containers and big integers are ours.
  bool write(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        _out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
          if (!first) _out += ',';
          first = false;
          if (!scalar(Json(key))) return false;
          _out += ':';
          if (!write(member)) return false;
        }
        _out += '}';
        return true;
      }
      case Json::value_t::array: {
        _out += '[';
        bool first = true;
        for (const Json& element : value) {
          if (!first) _out += ',';
          first = false;
          if (!write(element)) return false;
        }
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

  bool fail(ErrorKind kind, std::string message) {
    _error = Error{kind, _out.size(), std::move(message)};
    return false;
  }

  Json::error_handler_t _handler;
  std::string _out;
  std::optional<Error> _error;
};

}  // namespace

Result<std::string> writeCompact(const Json& value, Utf8Policy utf8) {
  Writer writer(utf8);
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
