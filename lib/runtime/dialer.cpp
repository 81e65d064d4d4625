#include "lib/runtime/dialer.h"

#include <optional>
#include <utility>

namespace korvel::runtime {

namespace {

struct Network {
  bool tcp;
  IpFamily family;
};

std::optional<Network> parseNetwork(const std::string& network) {
  if (network == "tcp") return Network{true, IpFamily::any};
  if (network == "tcp4") return Network{true, IpFamily::v4};
  if (network == "tcp6") return Network{true, IpFamily::v6};
  if (network == "udp") return Network{false, IpFamily::any};
  if (network == "udp4") return Network{false, IpFamily::v4};
  if (network == "udp6") return Network{false, IpFamily::v6};
  return std::nullopt;
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<Conn>>> SocketDialer::dial(CancelToken token,
                                                                  std::string network,
                                                                  std::string address) {
  const auto kind = parseNetwork(network);
  if (!kind) {
    co_return Error::make(ErrorKind::invalidArgument, "unknown network " + network)
        .wrap("dial " + network + " " + address);
  }
  if (kind->tcp) co_return co_await _tcp.dial(std::move(token), std::move(address), kind->family);
  auto conn = co_await _udp.dial(std::move(token), std::move(address), kind->family);
  if (!conn) co_return conn.error();
  co_return std::shared_ptr<Conn>(std::move(*conn));
}

}  // namespace korvel::runtime
