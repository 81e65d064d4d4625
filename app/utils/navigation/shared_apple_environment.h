#pragma once

// SharedAppleEnvironment: the store's shared transaction proof, asked of the runner on
// "app.korvelvpn/install_channel". Nothing serves that channel on this platform, so the
// answer is none; every failure (no handler, a channel error, a reply that is not a text,
// no answer within 15 s) is none as well.
//
//   std::optional<std::string> proof = co_await SharedAppleEnvironment::read(messenger);

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class SharedAppleEnvironment {
 public:
  static constexpr std::string_view kChannel = "app.korvelvpn/install_channel";
  static constexpr std::string_view kMethod = "sharedAppTransactionProof";
  static constexpr std::chrono::seconds kWaitLimit{15};

  static toolkit::async::Task<std::optional<std::string>> read(toolkit::channels::BinaryMessenger& messenger);
};

}  // namespace korvel::app
