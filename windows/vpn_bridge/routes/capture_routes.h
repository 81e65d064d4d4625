#pragma once

// The routes that send all IPv4 traffic through the Draxo adapter: the two half-default
// routes, which win over the physical default route by prefix length, and the adapter's own
// default route behind them. The physical default route is never deleted.

#include <array>
#include <functional>
#include <string_view>

#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::runner {

// In the order they are made and removed.
inline constexpr std::array<std::string_view, 3> kCapturePrefixes = {"0.0.0.0/1", "128.0.0.0/1", "0.0.0.0/0"};
inline bool IsHalfDefaultPrefix(std::string_view prefix) { return prefix != "0.0.0.0/0"; }

// Runs one IP helper step of the start (a Win32 result) between two cancellation checks,
// logging a failure without ending the start.
using IpHelperStep = std::function<void(std::string_view label, const std::function<std::uint32_t()>& step)>;

// Whether the adapter's routes are made anew or stay as they are: an adapter a moved tunnel
// handed on keeps its routes, so that no packet finds the physical route in between.
enum class CaptureRoutesOnAdapter { renew, keep };

// For each prefix: the adapter's earlier route goes, a half prefix is swept from every
// interface (so another tunnel's halves cannot win), then the adapter's route at metric 1.
// Kept: nothing is deleted, and each route is made only where it is missing.
void ApplyCaptureRoutes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid adapter,
                        const IpHelperStep& runStep, CaptureRoutesOnAdapter onAdapter = CaptureRoutesOnAdapter::renew);
// The capture routes of `adapter` and, for the halves, of any interface; false when one on
// the adapter could not be deleted (one that is gone counts as deleted).
bool DeleteCaptureRoutes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid adapter);

}  // namespace korvel::runner
