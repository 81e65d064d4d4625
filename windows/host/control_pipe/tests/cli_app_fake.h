#pragma once

// The app's end of "com.korvelvpn.cli" for the control pipe tests: it records "onOpen",
// "onData" and "onClose" and makes "start", "stop" and "send" calls as the app does.
//
// The channel carries calls both ways, so the test links two messenger ends as the engine
// does: the server handles "start", "stop" and "send" on the runner's end, the fake
// handles the server's calls on the app's end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "windows/host/control_pipe/cli_pipe_server.h"

namespace korvel::runner::testing {

struct AppCall {
  std::string method;
  std::int64_t connection = 0;
  std::string bytes;

  friend bool operator==(const AppCall&, const AppCall&) = default;
  friend std::ostream& operator<<(std::ostream& out, const AppCall& c) {
    return out << c.method << "(" << c.connection << (c.bytes.empty() ? "" : ", " + std::to_string(c.bytes.size()) + " bytes")
               << ")";
  }
};

// The runner's and the app's ends of the channels, linked.
class LinkedEnds {
 public:
  explicit LinkedEnds(toolkit::async::Executor& executor) {
    std::tie(_runner, _app) = toolkit::channels::BinaryMessenger::linkedPair(executor);
  }
  toolkit::channels::BinaryMessenger& runner() { return *_runner; }
  toolkit::channels::BinaryMessenger& app() { return *_app; }

 private:
  std::unique_ptr<toolkit::channels::BinaryMessenger> _runner;
  std::unique_ptr<toolkit::channels::BinaryMessenger> _app;
};

class CliAppFake {
 public:
  CliAppFake(toolkit::channels::BinaryMessenger& appEnd, toolkit::async::VirtualExecutor& executor)
      : _executor(executor), _channel(std::string(CliPipeServer::kChannelName), appEnd) {
    _channel.setMethodCallHandler([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      if (call.method == "onOpen" || call.method == "onData" || call.method == "onClose") {
        record(call);
        if (call.method == "onData" && _holdData) {
          _heldData.push_back(std::move(result));
        } else {
          result.success();
        }
      } else {
        result.notImplemented();
      }
    });
  }

  // Calls the runner and runs the executor until the answer is in.
  toolkit::channels::MethodOutcome call(std::string method, toolkit::channels::EncodableValue arguments = {}) {
    auto future = _channel.invokeMethod(std::move(method), std::move(arguments));
    _executor.runUntilIdle();
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : toolkit::channels::MethodOutcome::notImplemented();
  }
  void send(std::int64_t connection, std::string line) {
    const auto outcome = call("send", toolkit::channels::EncodableMap{{"connection", connection}, {"line", std::move(line)}});
    EXPECT_EQ(outcome, toolkit::channels::MethodOutcome::success(nullptr)) << outcome.debugString();
  }

  // While held, "onData" calls are recorded but not answered: an app that has not taken the
  // bytes yet. Releasing answers every held call.
  void holdData(bool hold) {
    _holdData = hold;
    if (hold) return;
    for (auto& result : _heldData) result.success();
    _heldData.clear();
  }
  std::size_t heldData() const { return _heldData.size(); }

  // Pumps the UI thread (real time, for the pipe threads' posts) until done() holds.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return _executor.pumpUntil(done, limit);
  }
  bool pumpUntilCall(const std::string& method, std::int64_t connection) {
    return pumpUntil([&] { return has(method, connection); });
  }

  const std::vector<AppCall>& calls() const { return _calls; }
  bool has(const std::string& method, std::int64_t connection) const {
    for (const AppCall& c : _calls) {
      if (c.method == method && c.connection == connection) return true;
    }
    return false;
  }
  // The calls of one connection, in order.
  std::vector<AppCall> callsOf(std::int64_t connection) const {
    std::vector<AppCall> out;
    for (const AppCall& c : _calls) {
      if (c.connection == connection) out.push_back(c);
    }
    return out;
  }
  // The bytes of one connection's "onData" calls, joined, and each chunk's size.
  std::string dataOf(std::int64_t connection, std::vector<std::size_t>* chunks = nullptr) const {
    std::string out;
    for (const AppCall& c : _calls) {
      if (c.connection != connection || c.method != "onData") continue;
      out += c.bytes;
      if (chunks) chunks->push_back(c.bytes.size());
    }
    return out;
  }

 private:
  void record(const toolkit::channels::MethodCall& call) {
    AppCall recorded{call.method, 0, {}};
    const auto* connection = call.argument("connection");
    if (connection && connection->is<std::int64_t>()) {
      recorded.connection = connection->get<std::int64_t>();
    } else {
      ADD_FAILURE() << call.method << " without a 64-bit connection id";
    }
    if (const auto* bytes = call.argument("bytes")) {
      const auto& b = bytes->get<toolkit::channels::Bytes>();
      recorded.bytes.assign(b.begin(), b.end());
    }
    _calls.push_back(std::move(recorded));
  }

  toolkit::async::VirtualExecutor& _executor;
  toolkit::channels::MethodChannel _channel;
  std::vector<AppCall> _calls;
  bool _holdData = false;
  std::vector<toolkit::channels::MethodResult> _heldData;
};

}  // namespace korvel::runner::testing
