#include "native/draxo/tunnel/icmp/icmp_dial.h"

#include "native/draxo/pools/carrier_pool.h"

namespace korvel::core::tunnel {
namespace {

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialThrough(std::shared_ptr<pools::CarrierPool> pool,
                                                                             runtime::CancelToken token,
                                                                             std::string peer) {
  auto dialling = pool->DialICMP(std::move(token), std::move(peer));
  co_return co_await std::move(dialling);
}

}  // namespace

IcmpDialFunc icmpDialOf(const std::shared_ptr<runtime::Dialer>& dialer) {
  auto pool = std::dynamic_pointer_cast<pools::CarrierPool>(dialer);
  if (!pool) return {};
  return [pool](runtime::CancelToken token, std::string peer) {
    return dialThrough(pool, std::move(token), std::move(peer));
  };
}

}  // namespace korvel::core::tunnel
