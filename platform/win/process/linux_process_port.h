#pragma once

// The Linux process port: real programs, with the Windows semantics the runner relies on.
//
//  - The command line is split by the Windows rules (platform/win/cmdline) into the argv the
//    program receives, so what a Windows child would parse is what a Linux child gets.
//  - Each child starts in a process group of its own (posix_spawn), through the launcher
//    program (korvel_child_launcher) that asks for SIGKILL when its parent goes, so a runner
//    that crashes ends its children. Spawns run on one thread the port keeps for its life;
//    destroying the port therefore ends the children it started.
//  - The child gets only its three standard handles: the given null devices, /dev/null for
//    those not given; every other descriptor is closed (an inherited-handle list can only
//    narrow that further).
//  - A job is a set of process groups: terminating it, or closing a kill-on-close job,
//    sends SIGKILL to each group, so a tool's own children end with it.
//  - Exit codes: a program's exit status; after terminate(), the code given to it; killed by
//    another signal, 128 plus the signal's number.

#include <filesystem>
#include <memory>

#include "platform/win/process/process_port.h"

namespace korvel::platform::win {

struct LinuxProcessSettings {
  // The launcher program's path (installed beside the runner).
  std::filesystem::path launcher;
};

std::unique_ptr<ProcessPort> makeLinuxProcessPort(LinuxProcessSettings settings);

}  // namespace korvel::platform::win
