#pragma once

// The per-user logon task that starts this executable with "--korvel-login" when the user
// signs in: its identity, whether it is registered for this executable, and registering or
// deleting it.
//
// The task runs with the highest available privileges whatever sits at the executable path.
// So it is registered only for an executable whose folder (and every folder above it)
// users other than administrators cannot change; otherwise anyone could swap the program
// and have it started elevated at the next sign-in.

#include <optional>
#include <string>

#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/scheduler/task_scheduler_port.h"

namespace korvel::runner {

inline constexpr const char* kLoginTaskNamePrefix = "KorvelVPN-Desktop-";
inline constexpr const char* kLoginTaskDescription = "KorvelVPN desktop login startup";
inline constexpr const char* kLoginTaskArgument = "--korvel-login";
inline constexpr const char* kLoginTaskFolder = "\\";
// The longest executable path, in UTF-16 units, that the identity accepts.
inline constexpr std::size_t kMaxExecutablePathChars = 259;

struct LoginTaskIdentity {
  std::string taskName;        // "KorvelVPN-Desktop-" + the user's SID
  std::string taskUser;        // domain\name, name, or the SID when the lookup gives none
  std::string executablePath;  // the running executable

  friend bool operator==(const LoginTaskIdentity&, const LoginTaskIdentity&) = default;
};

enum class LoginTaskUpdate {
  done,
  failed,                     // the identity or a Task Scheduler step failed
  unsafeExecutableLocation,   // refused: non-administrators can change the executable's folder
};

std::optional<LoginTaskIdentity> ReadLoginTaskIdentity(const platform::win::IdentityPort& identity);

bool IsLoginTaskEnabled(platform::win::TaskSchedulerPort& scheduler, const platform::win::IdentityPort& identity);

// Enable: registers (creates or updates) the task; disable: deletes it (a missing task is
// fine).
LoginTaskUpdate SetLoginTaskEnabled(platform::win::TaskSchedulerPort& scheduler,
                                    const platform::win::IdentityPort& identity, platform::win::FilePort& files,
                                    bool enable);

}  // namespace korvel::runner
