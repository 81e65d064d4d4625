// The Linux program's elevated start: the updater's installer really starts, as the user's
// process with its switches as arguments, once the file has its owner's execute permission;
// anything that is not a regular file at an absolute path starts nothing.

#include "windows/host/window/linux_elevation_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/errors/win32_error.h"

namespace korvel::runner {
namespace {

namespace fs = std::filesystem;
namespace pw = platform::win;
using namespace std::chrono_literals;

// Stands in for the real launcher: it keeps each argument list and reports success without
// starting a process, so an empty list shows that the port gave up before spawning.
class RecordingSpawner final : public plugins::ProcessSpawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override {
    calls.push_back(argv);
    return true;
  }
  std::vector<std::vector<std::string>> calls;
};

class LinuxElevationPortTest : public ::testing::Test {
 protected:
  LinuxElevationPortTest() {
    std::random_device device;
    // The random suffix keeps test runs that overlap from sharing a folder.
    folder = fs::temp_directory_path() / ("korvel-elevation-" + std::to_string(device()));
    fs::create_directories(folder);
  }
  ~LinuxElevationPortTest() override {
    // With an error code the removal does not throw; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    // The temporary stream closes at the end of this statement, so the text is flushed and the
    // file is no longer open for writing when it is started; Linux refuses to execute a file that
    // is.
    std::ofstream(path, std::ios::binary) << text;
    // Replaces the whole mode, so the file begins without execute permission and a later check can
    // tell that the port granted it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return path;
  }
  // Widens byte by byte, which is right for ASCII only.
  static std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  fs::path folder;
};

TEST_F(LinuxElevationPortTest, TheDownloadedInstallerStartsWithItsSwitchesAsArguments) {
  const fs::path marker = folder / "ran.txt";
  // The script prints each argument followed by a bar into ran.tmp, then renames it. The marker
  // therefore appears with its full text, and the wait below cannot read it half written.
  const fs::path installer = write("KorvelVPN-Setup.exe", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/ran.tmp\"\n"
                                                          "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran.txt\"\n");
  const auto port = makeLinuxElevationPort(plugins::makeForkExecSpawner());

  // The double space is deliberate input: the expected text has three arguments and no empty one
  // between the first two.
  const pw::ElevatedStart start = port->runElevated(wide(installer.string()), u"/VERYSILENT  /SP- /LOG");

  EXPECT_EQ(start, (pw::ElevatedStart{.started = true, .lastError = 0}));
  EXPECT_NE(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The installer runs on its own: its mark is awaited for as long as a slow machine needs.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  std::ostringstream text;
  // If the wait ran out, the marker does not open and the text stays empty, so the comparison
  // fails.
  text << std::ifstream(marker).rdbuf();
  EXPECT_EQ(text.str(), "/VERYSILENT|/SP-|/LOG|");
}

TEST_F(LinuxElevationPortTest, WhatIsNoRegularFileAtAnAbsolutePathStartsNothing) {
  const fs::path target = write("real.exe", "#!/bin/sh\n");
  // The link leads to an existing regular file, so only a check of the link itself can refuse it.
  fs::create_symlink(target, folder / "link.exe");
  fs::create_directories(folder / "folder.exe");
  const struct {
    const char* name;
    std::string path;
    pw::Win32Error error;
  } cases[] = {
      {"a link", (folder / "link.exe").string(), pw::Win32Error::accessDenied},
      {"a folder", (folder / "folder.exe").string(), pw::Win32Error::accessDenied},
      {"missing", (folder / "absent.exe").string(), pw::Win32Error::fileNotFound},
      {"relative", "real.exe", pw::Win32Error::invalidParameter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto spawner = std::make_shared<RecordingSpawner>();
    const auto port = makeLinuxElevationPort(spawner);
    EXPECT_EQ(port->runElevated(wide(c.path), u"/S"), (pw::ElevatedStart{.started = false, .lastError = pw::code(c.error)}));
    EXPECT_TRUE(spawner->calls.empty());
  }
  // The link's target kept its permissions.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
}

}  // namespace
}  // namespace korvel::runner
