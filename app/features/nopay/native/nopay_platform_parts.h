#pragma once

// NopayPlatformParts: what differs between the platforms the test drive runs on. Here it
// is always the same: the platform word "windows", the native side over the runner's Draxo
// channel, and no app store (an empty store word; the engine's store prices use it).
//
//   NopayPlatformParts parts = NopayPlatformParts::of(executor, messenger);
//   NopayTunnelOutcome o = co_await NativeNopayTunnelStarter(*parts.native, clock).start(...);

#include <memory>
#include <string>

#include "app/features/nopay/native/nopay_native.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

struct NopayPlatformParts {
  std::string platform;
  // Never null; lives for the process.
  std::shared_ptr<NopayNative> native;
  std::string storeName;

  static NopayPlatformParts of(toolkit::async::Executor& executor, toolkit::channels::BinaryMessenger& messenger);
};

}  // namespace korvel::app
