#include "lib/runtime/dialer_resolve.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_errors.h"

#include <asio/error.hpp>
#include <asio/ip/tcp.hpp>

#include <algorithm>

namespace korvel::runtime::detail {

namespace {
Error noSuitableAddress(const std::string& host) {
  return Error::make(ErrorKind::noSuchHost, "no suitable address found").wrap("lookup " + host);
}
}  // namespace

asio::awaitable<Result<std::vector<asio::ip::address>>> resolveHost(Runtime& runtime,
                                                                    DialInterrupt& interrupt,
                                                                    std::string host,
                                                                    IpFamily family) {
  if (auto literal = parseIpLiteral(host)) {
    if (!inFamily(*literal, family)) co_return noSuitableAddress(host);
    co_return std::vector<asio::ip::address>{*literal};
  }
  if (auto why = interrupt.reason()) co_return why.wrap("lookup " + host);

  asio::ip::tcp::resolver resolver(runtime.executor());
  using Results = asio::ip::tcp::resolver::results_type;
  auto [ec, results] = co_await interrupt.step<void(std::error_code, Results)>(
      [&resolver, &host](auto handler) { resolver.async_resolve(host, "", std::move(handler)); },
      [&resolver] { resolver.cancel(); });
  interrupt.stepDone();
  if (auto why = interrupt.reason()) co_return why.wrap("lookup " + host);
  if (ec) co_return socketError(ec, "lookup " + host);

  std::vector<asio::ip::address> addresses;
  for (const auto& entry : results) {
    const auto address = entry.endpoint().address();
    if (!inFamily(address, family)) continue;
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(address);
    }
  }
  if (addresses.empty()) co_return noSuitableAddress(host);
  co_return addresses;
}

}  // namespace korvel::runtime::detail
