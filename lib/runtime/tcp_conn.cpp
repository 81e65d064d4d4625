#include "lib/runtime/tcp_conn.h"

namespace korvel::runtime {

std::shared_ptr<TcpConn> TcpConn::adopt(Runtime& runtime, asio::ip::tcp::socket socket) {
  auto conn = std::make_shared<TcpConn>(runtime, std::move(socket));
  conn->bindDeadlines(conn);
  return conn;
}

}  // namespace korvel::runtime
