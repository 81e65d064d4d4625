#include "native/draxo/bench/mapped_dialer.h"

namespace korvel::core::bench {

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> MappedDialer::dial(runtime::CancelToken token,
                                                                                    std::string network,
                                                                                    std::string address) {
  std::string mapped = address.rfind(_from, 0) == 0 ? _to + address.substr(_from.size()) : std::move(address);
  auto dialing = _inner->dial(std::move(token), std::move(network), std::move(mapped));
  co_return co_await std::move(dialing);
}

}  // namespace korvel::core::bench
