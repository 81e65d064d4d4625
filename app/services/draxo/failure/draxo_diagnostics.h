#pragma once

// The tunnel core's diagnostic journal, read and cleared through the runner's Draxo channel
// ("diagnostics" answers a list of lines, "clearDiagnostics" empties the journal).
//
//   std::vector<std::string> lines = co_await DraxoDiagnostics::lines(DraxoVPNProtocol::kChannel, messenger);
//   co_await DraxoDiagnostics::clear(DraxoVPNProtocol::kChannel, messenger);
//
// The messenger must outlive the calls.
//
// Never fails: an error answer or anything but a list of texts gives no lines,
// and a failed clear is ignored. The answer comes from the runner: at most kMaxLines lines
// are kept, each cut to kMaxLineBytes bytes (on a character boundary).

#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class DraxoDiagnostics {
 public:
  static constexpr std::size_t kMaxLines = 2000;
  static constexpr std::size_t kMaxLineBytes = 2048;

  static toolkit::async::Future<std::vector<std::string>> lines(std::string channel,
                                                                toolkit::channels::BinaryMessenger& messenger);
  static toolkit::async::Future<void> clear(std::string channel, toolkit::channels::BinaryMessenger& messenger);
};

}  // namespace korvel::app
