#pragma once

// PipeSecurity: who may open a pipe instance. Exactly the listed trustees get read and write
// access; nobody else (other users, services, everyone) can open it. On Linux the control
// socket stands in: its file is readable and writable by its owner alone, and a connecting
// peer whose uid is not allowed here is refused (SO_PEERCRED).

#include <string>

namespace korvel::platform::win {

struct PipeSecurity {
  // The account the runner process runs as: a SID on Windows ("S-1-5-21-..."), the numeric
  // uid on Linux ("1000").
  std::string user;
  // Whether the machine's administrators (BUILTIN\Administrators; root on Linux) may open
  // the pipe as well.
  bool administrators = false;

  friend bool operator==(const PipeSecurity&, const PipeSecurity&) = default;
};

}  // namespace korvel::platform::win
