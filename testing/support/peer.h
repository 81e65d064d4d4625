#pragma once

#include <gtest/gtest.h>

#include <string>

namespace korvel::testing {

// True when the suite runs under CI (CI=true), where a missing test peer is a failure.
bool runningUnderCi();

// Reads a host or port setting for a test peer from the environment, with its default.
std::string peerSetting(const char* name, const std::string& fallback);

}  // namespace korvel::testing

// Use when a real peer (backend, sshd, TUN namespace) cannot start: the test is skipped
// with the reason, except under CI=true where it fails.
#define KORVEL_PEER_UNAVAILABLE(reason)                                          \
  do {                                                                           \
    if (::korvel::testing::runningUnderCi()) {                                   \
      FAIL() << "test peer unavailable under CI: " << (reason);                  \
    } else {                                                                     \
      GTEST_SKIP() << "test peer unavailable: " << (reason);                     \
    }                                                                            \
  } while (0)
