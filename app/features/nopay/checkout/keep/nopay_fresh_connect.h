#pragma once

// Connecting the service the user just bought, after the test drive handed its tunnel over.
// A freshly paid service may take a while to be set up on the server, so the connect is tried
// again every 8 s for up to 150 s, and stops as soon as nobody wants it any more (the page
// closed, the account changed).
//
//   bool connected = co_await nopayConnectFreshVpn([page] { return page->mounted(); }, connectOwn);

#include <chrono>
#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr std::chrono::seconds kNopayFreshConnectDeadline{150};
inline constexpr std::chrono::seconds kNopayFreshConnectRetry{8};

// True once `connect` answered true; false when it never did before the deadline (no attempt
// starts unless a full wait still fits before it) or when `stillWanted` turned false. A
// failed connect counts as false.
toolkit::async::Future<bool> nopayConnectFreshVpn(std::function<bool()> stillWanted,
                                                  std::function<toolkit::async::Future<bool>()> connect);

}  // namespace korvel::app
