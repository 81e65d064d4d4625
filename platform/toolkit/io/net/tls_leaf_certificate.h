#pragma once

// fetchTlsLeafCertificate: the certificate a TLS server presents, whatever it is (expired,
// self-signed, for another name): a TLS client handshake on a connected stream that accepts
// any certificate, then the server's leaf in DER. What a pin of a server's current
// certificate is made from; it proves nothing about the server by itself.
//
//   auto stream = co_await TcpStream::connect(executor, {address, 443}, 5s);
//   std::optional<std::vector<std::uint8_t>> der =
//       co_await fetchTlsLeafCertificate(executor, stream, "cdn.example.test", 6s);
//
// The server name goes out in the handshake unless it is empty or an IP address (which the
// name extension cannot carry). The TLS connection (with its closing alert) and the stream
// are closed before the answer, whatever it is. Fails with SocketException when the
// handshake fails or the server ends the connection first, and with TimeoutException when
// it has not completed after `timeout` on the executor's clock; answers none when the
// server completed it without a certificate. Runs on the executor's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::toolkit::io::net {

async::Future<std::optional<std::vector<std::uint8_t>>> fetchTlsLeafCertificate(async::Executor& executor,
                                                                                std::shared_ptr<TcpStream> stream,
                                                                                std::string serverName,
                                                                                time::Duration timeout);

}  // namespace korvel::toolkit::io::net
