#include "lib/runtime/udp_conn.h"

namespace korvel::runtime {

std::shared_ptr<UdpConn> UdpConn::adopt(Runtime& runtime, asio::ip::udp::socket socket) {
  auto conn = std::make_shared<UdpConn>(runtime, std::move(socket));
  conn->bindDeadlines(conn);
  return conn;
}

asio::awaitable<Result<std::vector<std::byte>>> UdpConn::readDatagram() {
  std::vector<std::byte> datagram(kMaxDatagram);
  auto result = co_await receive(datagram);
  if (!result.ok()) co_return result.error;
  datagram.resize(result.bytes);
  datagram.shrink_to_fit();
  co_return datagram;
}

}  // namespace korvel::runtime
