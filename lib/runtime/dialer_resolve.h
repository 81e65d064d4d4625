#pragma once

#include "lib/runtime/conn_address.h"
#include "lib/runtime/dialer_interrupt.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include <string>
#include <vector>

namespace korvel::runtime::detail {

// The addresses of `host` of `family`, in the system resolver's order; an IP literal is its
// own answer without a lookup. A name with no address, or none of the family, fails with
// the no-such-host kind; `interrupt` stops a lookup in flight (the caller awaits this at
// once and owns `interrupt`).
asio::awaitable<Result<std::vector<asio::ip::address>>> resolveHost(Runtime& runtime,
                                                                    DialInterrupt& interrupt,
                                                                    std::string host,
                                                                    IpFamily family);

}  // namespace korvel::runtime::detail
