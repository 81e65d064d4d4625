/*
 * Reads through the wrapped connection and notes when data arrives; a read of zero bytes does not
 * count as hearing the node.
 */
#include "native/draxo/sshcarrier/dial/ssh_heard_conn.h"

namespace korvel::core::draxo {

asio::awaitable<runtime::IoResult> heardConn::read(std::span<std::byte> buffer) {
  auto got = co_await inner()->read(buffer);
  if (got.bytes > 0) _heard.store(true);
  co_return got;
}

}  // namespace korvel::core::draxo
