#include "lib/json/reader.h"

#include "lib/json/big_integer.h"
#include "lib/text/excerpt.h"
#include "lib/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::json {
namespace {

struct Rules {
  bool rejectDuplicateKeys = false;
  std::size_t maxDepth = kMaxNestingDepth;
  const NumberPolicy* numberPolicy = nullptr;
};

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest message a reader error carries: a few excerpts and their words.
constexpr std::size_t kMaxMessageBytes = 256;

// nlohmann's messages begin with "[json.exception.<kind>.<id>] "; the rest is what a
// person wants to read, except that its "last read: '...'" part holds the whole token the
// lexer was reading, which for an unterminated string is the rest of the document: that
// part keeps only an excerpt of the token.
std::string plainMessage(const char* what) {
  std::string_view message(what);
  if (!message.empty() && message.front() == '[') {
    const auto close = message.find("] ");
    if (close != std::string_view::npos) message.remove_prefix(close + 2);
  }
  constexpr std::string_view kLastRead = "last read: '";
  constexpr std::string_view kExpected = "'; expected ";
  const std::size_t open = message.find(kLastRead);
  if (open != std::string_view::npos) {
    const std::size_t begin = open + kLastRead.size();
    std::size_t end = message.rfind(kExpected);
    if (end == std::string_view::npos || end < begin) {
      end = message.size() > begin && message.back() == '\'' ? message.size() - 1 : std::string_view::npos;
    }
    if (end != std::string_view::npos) {
      std::string out(message.substr(0, begin));
      out += text::excerpt(message.substr(begin, end - begin));
      out += message.substr(end);
      return text::excerpt(out, kMaxMessageBytes);
    }
  }
  return text::excerpt(message, kMaxMessageBytes);
}

// Builds the document from nlohmann's SAX events and applies the rules. nlohmann's events
// carry no positions, so the builder follows the text itself: every token ends where the
// builder last saw one end, and the next token starts after white space and at most one
// separator. That gives exact offsets for refusals and tells a container that could not
// close from a value that could not be read.
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  DocumentBuilder(std::string_view text, const Rules& rules) : _text(text), _rules(rules) {}

  bool null() { return scalar(nullptr, 4); }
  bool boolean(bool value) { return scalar(value, value ? 4 : 5); }
  bool number_integer(number_integer_t value) { return number(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return number(Json(value)); }

  // nlohmann falls back to a double for integer literals that overflow 64 bits; those keep
  // their text instead.
  bool number_float(number_float_t value, const string_t& /*localised literal*/) {
    const std::size_t begin = tokenStart();
    const std::string_view literal = numberLiteral(begin);
    if (literal.find_first_of(".eE") == std::string_view::npos) {
      if (auto big = makeBigInteger(literal)) return number(std::move(*big));
    }
    return number(Json(value));
  }

  bool string(string_t& value) {
    const std::size_t begin = tokenStart();
    if (!checkDepth(begin)) return false;
    _lastEnd = stringEnd(begin);
    insert(Json(std::move(value)));
    return true;
  }

  bool binary(binary_t& /*value*/) { return true; }  // JSON text has none

  bool start_object(std::size_t /*elements*/) { return open(Json::object()); }
  bool start_array(std::size_t /*elements*/) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    const std::size_t begin = tokenStart();
    _lastEnd = stringEnd(begin);
    Frame& frame = _stack.back();
    if (_rules.rejectDuplicateKeys && findMember(frame, name)) {
      return fail(ErrorKind::DuplicateKey, begin, "duplicate key \"" + text::excerpt(name) + "\"");
    }
    frame.key = std::move(name);
    frame.state = State::AfterKey;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& ex) {
    constexpr int kNumberOverflow = 406;
    if (ex.id == kNumberOverflow) {
      // A literal such as 1e400: the policy has the first word on it, as on any number.
      const std::size_t begin = tokenStart();
      if (!checkDepth(begin) || !checkPolicy(begin, lastToken)) return false;
      return fail(ErrorKind::NumberOutOfRange, begin, plainMessage(ex.what()));
    }
    if (!_stack.empty() &&
        (_stack.back().state == State::AfterStart || _stack.back().state == State::AfterElement)) {
      const std::size_t next = skipSpace(_lastEnd);
      if (next == _text.size() || _text[next] == '}' || _text[next] == ']') {
        return fail(ErrorKind::UnclosedContainer, next,
                    next == _text.size() ? "input ended before the container closed"
                                         : "mismatched closing bracket");
      }
    }
    // nlohmann's position counts the bytes it has read, including an attempt past the end.
    if (position > _text.size()) {
      return fail(ErrorKind::EndOfInput, _text.size(), plainMessage(ex.what()));
    }
    return fail(ErrorKind::Syntax, position == 0 ? 0 : position - 1, plainMessage(ex.what()));
  }

  // After the parser has finished: the document, or the first error.
  Result<Json> finish(bool parsed) {
    if (_error) return std::move(*_error);
    if (!parsed) return Error{ErrorKind::Syntax, _lastEnd, "unreadable document"};
    const std::size_t next = skipSpace(_lastEnd);
    if (next != _text.size()) {
      return Error{ErrorKind::TrailingData, next, "data after the top-level value"};
    }
    return std::move(_root);
  }

 private:
  enum class State { AfterStart, AfterKey, AfterElement };
  struct Frame {
    Json* container;
    State state;
    std::string key;  // objects: the key of the member being read
    // Objects: member positions by key, once the object is large enough for a linear
    // search (what ordered_json itself does) to make reading quadratic.
    std::unordered_map<std::string, std::size_t> index;
  };
  static constexpr std::size_t kIndexFrom = 16;
  // The member vector under ordered_json's object type, to reach members by position.
  using Members = Json::object_t::Container;

  static std::optional<std::size_t> findMember(Frame& frame, const std::string& key) {
    const Members& members = frame.container->get_ref<Json::object_t&>();
    if (!frame.index.empty()) {
      const auto found = frame.index.find(key);
      if (found == frame.index.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t at = 0; at < members.size(); ++at) {
      if (members[at].first == key) return at;
    }
    return std::nullopt;
  }

  std::size_t skipSpace(std::size_t at) const {
    while (at < _text.size() && isJsonSpace(_text[at])) ++at;
    return at;
  }

  std::size_t tokenStart() const {
    std::size_t at = _lastEnd;
    while (at < _text.size() && (isJsonSpace(_text[at]) || _text[at] == ',' || _text[at] == ':')) {
      ++at;
    }
    return at;
  }

  // The token at begin is a string that the tokenizer has accepted.
  std::size_t stringEnd(std::size_t begin) const {
    std::size_t at = begin + 1;
    while (at < _text.size() && _text[at] != '"') at += _text[at] == '\\' ? 2 : 1;
    return std::min(at + 1, _text.size());
  }

  // The number token at begin, by JSON's grammar: "-"? int frac? exp? ("01" is the number
  // 0 followed by another token, as the tokenizer reads it).
  std::string_view numberLiteral(std::size_t begin) const {
    std::size_t end = begin;
    const auto digits = [&] {
      while (end < _text.size() && isDigit(_text[end])) ++end;
    };
    if (end < _text.size() && _text[end] == '-') ++end;
    if (end < _text.size() && _text[end] == '0') {
      ++end;
    } else {
      digits();
    }
    if (end + 1 < _text.size() && _text[end] == '.' && isDigit(_text[end + 1])) {
      ++end;
      digits();
    }
    if (end < _text.size() && (_text[end] == 'e' || _text[end] == 'E')) {
      ++end;
      if (end < _text.size() && (_text[end] == '+' || _text[end] == '-')) ++end;
      digits();
    }
    return _text.substr(begin, end - begin);
  }

  bool fail(ErrorKind kind, std::size_t offset, std::string message) {
    _error = Error{kind, offset, std::move(message)};
    return false;
  }

  bool checkDepth(std::size_t begin) {
    if (_stack.size() <= _rules.maxDepth) return true;
    return fail(ErrorKind::TooDeep, begin,
                "nesting deeper than " + std::to_string(_rules.maxDepth));
  }

  bool checkPolicy(std::size_t begin, std::string_view literal) {
    if (_rules.numberPolicy == nullptr || !*_rules.numberPolicy || (*_rules.numberPolicy)(literal)) {
      return true;
    }
    return fail(ErrorKind::NumberRefused, begin, "number not allowed: " + text::excerpt(literal));
  }

  bool scalar(Json value, std::size_t length) {
    const std::size_t begin = tokenStart();
    if (!checkDepth(begin)) return false;
    _lastEnd = begin + length;
    insert(std::move(value));
    return true;
  }

  bool number(Json value) {
    const std::size_t begin = tokenStart();
    const std::string_view literal = numberLiteral(begin);
    if (!checkDepth(begin) || !checkPolicy(begin, literal)) return false;
    _lastEnd = begin + literal.size();
    insert(std::move(value));
    return true;
  }

  // Places a value in the current container (or as the document) and answers where it is.
  // Pointers into a container stay valid: nothing is added to a container while one of its
  // members is still open.
  Json* insert(Json value) {
    if (_stack.empty()) {
      _root = std::move(value);
      return &_root;
    }
    Frame& frame = _stack.back();
    frame.state = State::AfterElement;
    if (frame.container->is_array()) {
      frame.container->push_back(std::move(value));
      return &frame.container->back();
    }
    Members& members = frame.container->get_ref<Json::object_t&>();
    if (const auto at = findMember(frame, frame.key)) {
      members[*at].second = std::move(value);  // a later duplicate wins, in the first's place
      return &members[*at].second;
    }
    if (!frame.index.empty()) {
      frame.index.emplace(frame.key, members.size());
    } else if (members.size() + 1 >= kIndexFrom) {
      for (std::size_t at = 0; at < members.size(); ++at) frame.index.emplace(members[at].first, at);
      frame.index.emplace(frame.key, members.size());
    }
    members.emplace_back(std::move(frame.key), std::move(value));
    return &members.back().second;
  }

  bool open(Json empty) {
    const std::size_t begin = tokenStart();
    if (!checkDepth(begin)) return false;
    _lastEnd = begin + 1;
    Json* container = insert(std::move(empty));
    _stack.push_back(Frame{container, State::AfterStart, {}});
    return true;
  }

  bool close() {
    _lastEnd = tokenStart() + 1;
    _stack.pop_back();
    return true;
  }

  std::string_view _text;
  const Rules& _rules;
  Json _root;
  std::vector<Frame> _stack;
  std::size_t _lastEnd = 0;
  std::optional<Error> _error;
};

Result<Json> read(std::string_view text, const Rules& rules) {
  if (const auto bad = text::findInvalidUtf8(text)) {
    return Error{ErrorKind::InvalidUtf8, *bad, "invalid UTF-8"};
  }
  // nlohmann skips a byte order mark; a JSON document has none.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    return Error{ErrorKind::Syntax, 0, "byte order mark before the document"};
  }
  DocumentBuilder builder(text, rules);
  bool parsed = false;
  try {
    // Not nlohmann's own end-of-input check: the builder tells trailing data apart.
    parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                             /*strict=*/false);
  } catch (const Json::exception& ex) {
    return Error{ErrorKind::Syntax, 0, plainMessage(ex.what())};
  }
  return builder.finish(parsed);
}

}  // namespace

Result<Json> parse(std::string_view text) { return read(text, Rules{}); }

Result<Json> parseStrict(std::string_view text, const StrictOptions& options) {
  return read(text, Rules{true, options.maxDepth, &options.numberPolicy});
}

std::optional<Json> readBounded(std::string_view text, std::size_t maxBytes) {
  if (text.size() > maxBytes) return std::nullopt;
  Result<Json> parsed = parseStrict(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

bool unsignedDecimal32(std::string_view literal) {
  if (literal.empty()) return false;
  for (const char c : literal) {
    if (c < '0' || c > '9') return false;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  return ec == std::errc{} && end == literal.data() + literal.size();
}

}  // namespace korvel::json
