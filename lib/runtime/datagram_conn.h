#pragma once

#include "lib/runtime/conn.h"

namespace korvel::runtime {

// A datagram connection with one peer, in the manner of a connected UDP socket. It is a
// Conn, so generic dial paths carry it, with datagram meaning:
//  - read() takes one datagram; a longer one is cut to the buffer and the rest is lost
//    (readDatagram() never cuts); an empty datagram reads as zero bytes without error;
//  - write() sends all of `data` as one datagram;
//  - there is no half-close and no end of stream.
class DatagramConn : public Conn, public DatagramReader {
 public:
  // One whole received datagram.
  asio::awaitable<Result<std::vector<std::byte>>> readDatagram() override = 0;

  void* findCapability(const std::type_info& type) override {
    return detail::offerCapability<DatagramReader>(this, type);
  }
};

}  // namespace korvel::runtime
