#pragma once

// RunRunner: the runner's process entry over the platform ports.
//
// One instance per user session ("Local\KorvelVPNDesktop"). A second start looks for the
// running instance's main window (its class and the exact title "KorvelVPN") up to 50
// times, 100 ms apart, and for 5 s in all however long each try takes; found, it restores
// it, brings it to the front, forwards its deep link and answers 0; not found, it answers 1
// without forwarding or making a window. The first
// instance serves the hand-over, builds the engine project from the data folder with the
// launch arguments, creates the main window (400 x 720 logical pixels) and runs the message
// loop until the window is destroyed; then it answers 0. The mutex or the window failing
// answers 1.
//
//   auto ports = makeLinuxRunnerPorts(...);
//   return RunRunner(*ports, {.dataFolder = DataFolder(programDir, getenv("KORVEL_DATA_DIR"))});

#include <chrono>
#include <filesystem>
#include <functional>

#include "windows/host/window/runner_ports.h"

namespace korvel::runner {

class HostWindow;

inline constexpr const char* kSingleInstanceMutexName = "Local\\KorvelVPNDesktop";
inline constexpr const char* kMainWindowTitle = "KorvelVPN";
inline constexpr int kHandOverTries = 50;
inline constexpr std::chrono::milliseconds kHandOverRetryInterval{100};
// Restoring and forwarding once the window is found get at least this long each.
inline constexpr std::chrono::seconds kHandOverStepMinimum{1};
inline constexpr int kMainWindowWidth = 400;
inline constexpr int kMainWindowHeight = 720;

struct RunnerOptions {
  std::filesystem::path dataFolder = "data";
  // Told of the main window once it is created and before the loop runs (tests, the
  // program's signal handling); and with nullptr once it is gone.
  std::function<void(HostWindow*)> onMainWindow;
};

int RunRunner(RunnerPorts& ports, const RunnerOptions& options);

}  // namespace korvel::runner
