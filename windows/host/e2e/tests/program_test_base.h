#pragma once

// The real program as a process on the offscreen platform, with its runtime directory and
// data folder (the fake app library) in a temporary directory of the test's own.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/support/spawned_program.h"

namespace korvel::runner {

#if defined(KORVEL_VPN_PATH) && defined(KORVEL_FAKE_APP_PATH)
inline constexpr bool kHaveProgram = true;
inline const char* const kProgram = KORVEL_VPN_PATH;
inline const char* const kFakeApp = KORVEL_FAKE_APP_PATH;
#else
inline constexpr bool kHaveProgram = false;
inline const char* const kProgram = "";
inline const char* const kFakeApp = "";
#endif

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kHaveProgram) GTEST_SKIP() << "korvel_vpn or the fake app library is not part of this build";
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-e2e-XXXXXX").string();
    _root = ::mkdtemp(pattern.data());
    _runtime = _root / "runtime";
    std::filesystem::create_directories(_runtime);
    std::filesystem::permissions(_runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::filesystem::create_directories(_root / "data");
    std::filesystem::copy_file(kFakeApp, _root / "data" / "libapp.so");
    _env = {"XDG_RUNTIME_DIR=" + _runtime.string(), "KORVEL_DATA_DIR=" + (_root / "data").string(),
            "QT_QPA_PLATFORM=offscreen", "HOME=" + _root.string(), "XDG_DATA_HOME=" + (_root / "share").string(),
            "PATH=/usr/bin:/bin"};
  }

  void TearDown() override {
    if (!_root.empty()) std::filesystem::remove_all(_root);
  }

  // The program's environment with one more setting.
  std::vector<std::string> envWith(const std::string& setting) const {
    std::vector<std::string> env = _env;
    env.push_back(setting);
    return env;
  }

  std::filesystem::path _root;
  std::filesystem::path _runtime;
  std::vector<std::string> _env;
};

}  // namespace korvel::runner
