/*
 * Fills in the Windows parts. Every call makes a new native side, which the returned value and its
 * copies own together.
 */
#include "app/features/nopay/native/nopay_platform_parts.h"

#include "app/features/nopay/native/windows_nopay_native.h"

namespace korvel::app {

NopayPlatformParts NopayPlatformParts::of(toolkit::async::Executor& executor,
                                          toolkit::channels::BinaryMessenger& messenger) {
  return NopayPlatformParts{
      .platform = "windows",
      .native = std::make_shared<WindowsNopayNative>(executor, messenger),
      .storeName = "",
  };
}

}  // namespace korvel::app
