#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace korvel::runtime {
class Runtime;
}

namespace korvel::netstack::tcp {

class TcpHost;
class TcpProtocol;

// The way into a TCP protocol from outside its strand (stream adapters, forwarder
// requests). It outlives the protocol: once the protocol shut down, posts are refused, so
// an endpoint stays safe to call after its stack stopped.
class StrandGate : public std::enable_shared_from_this<StrandGate> {
 public:
  StrandGate(TcpProtocol& protocol, TcpHost& host, runtime::Runtime& runtime)
      : _protocol(&protocol), _host(&host), _runtime(runtime) {}

  // Runs fn on the strand while the protocol is alive; false when it is gone or the stack
  // refused the post. A function that is dropped without running is simply destroyed.
  bool post(std::function<void(TcpProtocol&)> fn);
  // The protocol shut down: refuse everything from now on (on the strand).
  void close();
  bool open() const;
  runtime::Runtime& runtime() const { return _runtime; }

 private:
  TcpProtocol* protocol() const;

  mutable std::mutex _mutex;
  TcpProtocol* _protocol;
  TcpHost* _host;
  runtime::Runtime& _runtime;
};

}  // namespace korvel::netstack::tcp
