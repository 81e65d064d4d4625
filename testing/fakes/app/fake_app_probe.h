#pragma once

// What a test can read of the fake app without a channel (after the engine stopped, when
// no channel answers any more): look the symbol up in the loaded library.
//
//   void* lib = dlopen(KORVEL_FAKE_APP_PATH, RTLD_NOW | RTLD_LOCAL);   // the same handle
//   auto probe = reinterpret_cast<FakeAppProbeFn>(dlsym(lib, "korvel_fake_app_probe"))();

#include <atomic>

namespace korvel::testing::fakes {

struct FakeAppProbe {
  std::atomic<int> entries{0};          // entry calls so far, in this process
  std::atomic<int> periodicTicks{0};    // ticks of the current run's 1 s periodic timer
  std::atomic<int> delayedRuns{0};      // runs of the current run's post after 5 s
  std::atomic<int> handlerCalls{0};     // calls of the current run's "korvel.test/app" handler
};

using FakeAppProbeFn = FakeAppProbe* (*)();

inline constexpr const char* kFakeAppProbeSymbol = "korvel_fake_app_probe";
// The method channel the fake app answers on.
inline constexpr const char* kFakeAppChannel = "korvel.test/app";
// An argument "--fake-app-exit=N" makes the entry answer N without starting anything.
inline constexpr const char* kFakeAppExitArgument = "--fake-app-exit=";
// An argument "--fake-app-control" makes the app start the runner's control socket and
// echo every chunk a client writes back to that client.
inline constexpr const char* kFakeAppControlArgument = "--fake-app-control";

}  // namespace korvel::testing::fakes

extern "C" korvel::testing::fakes::FakeAppProbe* korvel_fake_app_probe();
