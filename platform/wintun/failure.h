#pragma once

#include "lib/runtime/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::platform::wintun {

// The system error codes the adapter library reports (the codes and texts of the target
// platform, so that error texts read the same on every build). Each failure is a
// runtime::Error carrying a Failure detail; callers test the code with isFailure().
//   X(enumerator, code, system text)
#define KORVEL_WINTUN_FAILURES(X)                                                      \
  X(fileNotFound, 2, "The system cannot find the file specified.")                    \
  X(accessDenied, 5, "Access is denied.")                                              \
  X(invalidData, 13, "The data is invalid.")                                           \
  X(generalFailure, 31, "A device attached to the system is not functioning.")         \
  X(handleEof, 38, "Reached the end of the file.")                                     \
  X(invalidParameter, 87, "The parameter is incorrect.")                               \
  X(bufferOverflow, 111, "The file name is too long.")                                 \
  X(busy, 170, "The requested resource is in use.")                                    \
  X(alreadyExists, 183, "Cannot create a file when that file already exists.")         \
  X(waitTimeout, 258, "The wait operation timed out.")                                 \
  X(noMoreItems, 259, "No more data is available.")                                    \
  X(invalidHandle, 6, "The handle is invalid.")

enum class FailureCode : std::uint32_t {
#define KORVEL_WINTUN_FAILURE_ENUM(id, code, text) id = code,
  KORVEL_WINTUN_FAILURES(KORVEL_WINTUN_FAILURE_ENUM)
#undef KORVEL_WINTUN_FAILURE_ENUM
};

// The detail of a library failure.
struct Failure {
  FailureCode code;
};

// The system text of a code ("No more data is available.").
std::string_view systemText(FailureCode code);

// A failure whose text is the system text, or "context: system text".
runtime::Error failure(FailureCode code);
runtime::Error failure(FailureCode code, std::string_view context);
// True when the error (through wrappers) is a library failure with this code.
bool isFailure(const runtime::Error& error, FailureCode code);

// What the library writes to its logger, and puts before the system text, when another
// installation holds the device installation mutex and an adapter cannot be created.
inline constexpr std::string_view kInstallationMutexBusy = "Failed to take device installation mutex";
// That failure as createAdapter() answers it: "Failed to take device installation mutex:
// The wait operation timed out."
runtime::Error installationMutexBusy();

}  // namespace korvel::platform::wintun
