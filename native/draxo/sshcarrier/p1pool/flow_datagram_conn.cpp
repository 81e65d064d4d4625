#include "native/draxo/sshcarrier/p1pool/flow_datagram_conn.h"

#include <cstring>

namespace korvel::core::pools {
namespace {

asio::awaitable<runtime::Result<std::vector<std::byte>>> readWhole(std::shared_ptr<draxo::Flow> flow) {
  auto reading = flow->ReadDatagram();
  runtime::Result<draxo::PayloadBuffer> got = co_await std::move(reading);
  if (!got) co_return got.error();
  const auto view = got->view();
  std::vector<std::byte> out(view.size());
  if (!view.empty()) std::memcpy(out.data(), view.data(), view.size());
  co_return out;
}

}  // namespace

asio::awaitable<runtime::Result<std::vector<std::byte>>> flowDatagramConn::readDatagram() { return readWhole(_flow); }

}  // namespace korvel::core::pools
