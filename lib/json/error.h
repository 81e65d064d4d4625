#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace korvel::json {

// What went wrong in reading or writing a document. The kinds fall in two groups that
// callers treat differently: the tokenizer's own failures (the text is not JSON, or cannot
// be represented) and refusals of well-formed text by the strict rules.
enum class ErrorKind {
  // Tokenizer failures.
  Syntax,            // not JSON at this byte
  EndOfInput,        // the text ended inside a value
  NumberOutOfRange,  // a number beyond what a double holds (e.g. 1e400)
  // Strict-rule refusals.
  InvalidUtf8,        // the text (or, when writing, a string) is not valid UTF-8
  DuplicateKey,       // a key given twice in one object, compared after unescaping
  TooDeep,            // a value nested deeper than the allowed depth
  NumberRefused,      // the number policy refused a number's literal text
  TrailingData,       // something other than white space after the top-level value
  UnclosedContainer,  // the text ended, or the wrong bracket came, where an array or
                      // object could close; the protocol reader counts this as a refusal
  // Writing.
  Unrepresentable,  // a value with no JSON form: NaN, infinity, binary data
};

// True for the strict-rule refusals above.
bool isRefusal(ErrorKind kind);
std::string_view kindName(ErrorKind kind);

struct Error {
  ErrorKind kind;
  std::size_t offset;  // byte offset in the input (reading) or in the output so far (writing)
  // For a person: what was wrong, quoting at most a short excerpt of the input (a token of
  // many megabytes is named by its start and its length).
  std::string message;

  bool isRefusal() const { return json::isRefusal(kind); }
};

std::ostream& operator<<(std::ostream& out, const Error& error);

// A value or an error; the JSON functions never throw across their interface.
template <class T>
class Result {
 public:
  Result(T value) : _v(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : _v(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return _v.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  const T& value() const& { return std::get<0>(_v); }
  T& value() & { return std::get<0>(_v); }
  T&& value() && { return std::get<0>(std::move(_v)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Only when !ok().
  const Error& error() const { return std::get<1>(_v); }

 private:
  std::variant<T, Error> _v;
};

}  // namespace korvel::json
