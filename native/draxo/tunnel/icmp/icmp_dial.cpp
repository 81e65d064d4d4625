#include "native/draxo/tunnel/icmp/icmp_dial.h"

#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/split/dial/split_dialer.h"

namespace korvel::core::tunnel {
namespace {

// Either the carrier pool itself or the split dialer over it, which decides per
// destination like it does for every other flow.
template <class EchoDialer>
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialThrough(std::shared_ptr<EchoDialer> dialer,
                                                                             runtime::CancelToken token,
                                                                             std::string peer) {
  auto dialling = dialer->DialICMP(std::move(token), std::move(peer));
  co_return co_await std::move(dialling);
}

}  // namespace

IcmpDialFunc icmpDialOf(const std::shared_ptr<runtime::Dialer>& dialer) {
  if (auto split = std::dynamic_pointer_cast<split::splitDialer>(dialer)) {
    return [split](runtime::CancelToken token, std::string peer) {
      return dialThrough(split, std::move(token), std::move(peer));
    };
  }
  auto pool = std::dynamic_pointer_cast<pools::CarrierPool>(dialer);
  if (!pool) return {};
  return [pool](runtime::CancelToken token, std::string peer) {
    return dialThrough(pool, std::move(token), std::move(peer));
  };
}

}  // namespace korvel::core::tunnel
