#pragma once

// Typed exceptions of the app and readable names for any exception.
//
// Inside the app, failures travel as exceptions through Task and Future (as
// std::exception_ptr), and logs name them by type. Every app exception derives from
// AppException, which carries its type name:
//
//   class ApiException : public AppException {
//    public: explicit ApiException(std::string m) : AppException("ApiException", std::move(m)) {}
//   };
//   typeNameOf(error)   // "ApiException", "TimeoutException", "std::runtime_error", "int"
//   messageOf(error)    // what() text, or "" for non-std exceptions
//   describe(error)     // "TimeoutException: timed out after 2500 ms"
//
// The toolkit's own: TimeoutException (a bounded wait ran out), CancelledException (work
// given up on purpose), StateError (an API used in the wrong state, e.g. completing a
// future twice), BrokenPromiseException (a Completer or a task frame dropped before it
// completed, so its awaiters are not left waiting forever).

#include <exception>
#include <stdexcept>
#include <string>

#include "lib/time/clock.h"

namespace korvel::toolkit::async {

class AppException : public std::exception {
 public:
  AppException(std::string typeName, std::string message)
      : _typeName(std::move(typeName)), _message(std::move(message)) {}

  const std::string& typeName() const { return _typeName; }
  const std::string& message() const { return _message; }
  const char* what() const noexcept override { return _message.c_str(); }
  // "TypeName: message", or the type name alone when there is no message.
  std::string toString() const;

 private:
  std::string _typeName;
  std::string _message;
};

class TimeoutException : public AppException {
 public:
  // The message names the bound: "timed out after 2500 ms".
  explicit TimeoutException(time::Duration bound);
  TimeoutException(time::Duration bound, std::string message);
  time::Duration bound() const { return _bound; }

 private:
  time::Duration _bound;
};

class CancelledException : public AppException {
 public:
  explicit CancelledException(std::string message = "cancelled")
      : AppException("CancelledException", std::move(message)) {}
};

class StateError : public AppException {
 public:
  explicit StateError(std::string message) : AppException("StateError", std::move(message)) {}
};

class BrokenPromiseException : public AppException {
 public:
  explicit BrokenPromiseException(std::string message)
      : AppException("BrokenPromiseException", std::move(message)) {}
};

// The readable type name of any exception: AppException::typeName(), else the demangled
// C++ type ("std::runtime_error", "int"); "null" for a null pointer.
std::string typeNameOf(const std::exception_ptr& error);
// what() of a std::exception, "" otherwise.
std::string messageOf(const std::exception_ptr& error);
// "TypeName: message" (or the type name alone).
std::string describe(const std::exception_ptr& error);
// Whether the error is a TimeoutException (false for a null pointer).
bool isTimeout(const std::exception_ptr& error);

}  // namespace korvel::toolkit::async
