#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/ssh/client.h"

#include <memory>
#include <mutex>

namespace korvel::core::draxo {

// One SSH connection shared by the carriers opened on it: it ends when the last carrier
// lets go, when one carrier aborts, or when a failed handshake closes it.
class sharedClient {
 public:
  sharedClient(std::shared_ptr<ssh::Client> client, std::shared_ptr<runtime::Conn> raw)
      : _client(std::move(client)), _raw(std::move(raw)) {}

  struct Released {
    // This was the last reference: the transport was closed, with this error.
    bool last = false;
    runtime::Error closeError;
  };

  void hold();
  Released release();
  // Closes the transport unless it was closed already.
  void close();
  // The raw TCP connection when there is one, else the SSH connection.
  runtime::Error closeTransport();

  const std::shared_ptr<ssh::Client>& client() const { return _client; }
  const std::shared_ptr<runtime::Conn>& raw() const { return _raw; }
  int refs() const;
  bool closed() const;

 private:
  std::shared_ptr<ssh::Client> _client;
  std::shared_ptr<runtime::Conn> _raw;
  mutable std::mutex _mutex;
  int _refs = 0;
  bool _closed = false;
};

}  // namespace korvel::core::draxo
