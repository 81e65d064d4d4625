/*
 * Gets names, messages and the timeout check out of a std::exception_ptr by rethrowing it and
 * letting the handlers sort out its type. typeNameOf(), messageOf() and isTimeout() test for null
 * first, since rethrowing a null pointer is undefined, and describe() joins the results of the
 * first two.
 */
#include "platform/toolkit/async/exceptions.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace korvel::toolkit::async {

namespace {

std::string demangle(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so std::free has to release it.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string boundText(time::Duration bound) {
  // The cast truncates: 2500.9 ms reads as 2500 ms, and a bound below 1 ms as 0 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
  return "timed out after " + std::to_string(ms) + " ms";
}

}  // namespace

std::string AppException::toString() const {
  return _message.empty() ? _typeName : _typeName + ": " + _message;
}

TimeoutException::TimeoutException(time::Duration bound)
    : AppException("TimeoutException", boundText(bound)), _bound(bound) {}

TimeoutException::TimeoutException(time::Duration bound, std::string message)
    : AppException("TimeoutException", std::move(message)), _bound(bound) {}

std::string typeNameOf(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const AppException& e) {
    // Must come before the std::exception handler, which would also catch this and give the C++
    // type instead of the carried name.
    return e.typeName();
  } catch (const std::exception& e) {
    return demangle(typeid(e).name());
  } catch (...) {
    // A thrown int has no what() or typeid access here, but the ABI still knows its type while the
    // handler is active.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangle(type->name()) : "unknown exception";
  }
}

std::string messageOf(const std::exception_ptr& error) {
  if (!error) return "";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "";
  }
}

std::string describe(const std::exception_ptr& error) {
  const std::string message = messageOf(error);
  const std::string type = typeNameOf(error);
  return message.empty() ? type : type + ": " + message;
}

bool isTimeout(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const TimeoutException&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace korvel::toolkit::async
