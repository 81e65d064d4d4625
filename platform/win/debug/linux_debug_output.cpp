/*
 * Sends debugger text to standard error as given; the lock spans write and flush, so texts from
 * threads sharing one port do not mix.
 */
#include <cstdio>
#include <mutex>

#include "platform/win/debug/debug_output_port.h"

namespace korvel::platform::win {

namespace {

class LinuxDebugOutputPort final : public DebugOutputPort {
 public:
  void write(std::string_view text) override {
    std::lock_guard lock(_mutex);
    // Written by size, so the text needs no terminating zero.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

 private:
  std::mutex _mutex;
};

}  // namespace

std::unique_ptr<DebugOutputPort> makeLinuxDebugOutputPort() { return std::make_unique<LinuxDebugOutputPort>(); }

}  // namespace korvel::platform::win
