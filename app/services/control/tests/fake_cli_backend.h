#pragma once

// A command backend for the router and server tests: answers what the test set, records
// what it was asked, can hold a status answer back, and emits status changes on demand.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/control/cli_control_backend.h"
#include "app/services/control/cli_error.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/stream_controller.h"

namespace korvel::app::testing {

class FakeCliBackend final : public CliControlBackend {
 public:
  explicit FakeCliBackend(toolkit::async::Executor& executor)
      : _changes(executor, toolkit::async::StreamOptions{.broadcast = true}) {}

  CliStatus statusAnswer{.state = "disconnected", .signedIn = true};
  // Thrown by the next command when set (a CliError or anything else).
  std::exception_ptr failure;
  bool holdStatus = false;
  std::vector<toolkit::async::Completer<CliStatus>> heldStatuses;

  std::vector<std::string> calls;
  std::optional<CliConnectRequest> lastConnect;
  std::optional<std::int64_t> lastRevoked;

  void emit(CliStatus status) { _changes.add(std::move(status)); }
  void emitError() { _changes.addError(CliError("internal", "stream broke")); }
  bool hasListener() const { return _changes.hasListener(); }

  toolkit::async::Future<CliStatus> status() override {
    record("status");
    if (failure) return fail<CliStatus>();
    if (holdStatus) return heldStatuses.emplace_back().future();
    return toolkit::async::makeReadyFuture(statusAnswer);
  }
  toolkit::async::Future<CliAccount> account() override {
    record("account");
    if (failure) return fail<CliAccount>();
    return toolkit::async::makeReadyFuture(CliAccount{true, "a@b.test", "the KorvelVPN app"});
  }
  toolkit::async::Future<std::vector<CliService>> services() override {
    record("services");
    if (failure) return fail<std::vector<CliService>>();
    return toolkit::async::makeReadyFuture(std::vector<CliService>{CliService{.id = "s1", .name = "Berlin", .current = true}});
  }
  toolkit::async::Future<std::vector<CliProtocolEntry>> protocols() override {
    record("protocols");
    return toolkit::async::makeReadyFuture(
        std::vector<CliProtocolEntry>{CliProtocolEntry{.name = "wireguard", .title = "WireGuard", .available = true}});
  }
  toolkit::async::Future<CliStatus> connect(CliConnectRequest request) override {
    record("connect");
    lastConnect = request;
    if (failure) return fail<CliStatus>();
    return toolkit::async::makeReadyFuture(CliStatus{.state = "connecting", .service = request.service});
  }
  toolkit::async::Future<void> disconnect() override {
    record("disconnect");
    if (failure) return fail<void>();
    return toolkit::async::makeReadyFuture();
  }
  toolkit::async::Future<CliStatus> reconnect() override {
    record("reconnect");
    if (failure) return fail<CliStatus>();
    return toolkit::async::makeReadyFuture(CliStatus{.state = "connected"});
  }
  toolkit::async::Future<std::vector<CliDevice>> devices() override {
    record("devices");
    if (failure) return fail<std::vector<CliDevice>>();
    return toolkit::async::makeReadyFuture(std::vector<CliDevice>{CliDevice{AccountSession{.id = 3, .current = true}}});
  }
  toolkit::async::Future<void> revokeDevice(std::int64_t id) override {
    record("revokeDevice");
    lastRevoked = id;
    if (failure) return fail<void>();
    return toolkit::async::makeReadyFuture();
  }
  toolkit::async::Future<std::int64_t> revokeOtherDevices() override {
    record("revokeOtherDevices");
    if (failure) return fail<std::int64_t>();
    return toolkit::async::makeReadyFuture(std::int64_t{2});
  }
  toolkit::async::Stream<CliStatus> statusChanges() override { return _changes.stream(); }

 private:
  void record(std::string name) { calls.push_back(std::move(name)); }
  template <class T>
  toolkit::async::Future<T> fail() {
    return toolkit::async::makeFailedFuture<T>(failure);
  }

  toolkit::async::StreamController<CliStatus> _changes;
};

}  // namespace korvel::app::testing
