#include "testing/draxo_node/node/stdio_handover.h"

#include "testing/draxo_node/node/broker.h"
#include "testing/draxo_node/node/descriptor_passing.h"
#include "testing/draxo_node/node/stdio_conn.h"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
// The one byte sent with the carrier's standard input and output, in that order.
constexpr std::byte kStdioTag{'c'};
// The status the broker gives a carrier it served: whatever ended the carrier, its process
// ends as after an orderly end.
constexpr std::byte kServedStatus{0};

// The carrier's process went away before its carrier ended (the control socket reads its
// end): the carrier ends with it. Returns when the control socket is closed instead.
asio::awaitable<void> watchCarrierProcess(std::shared_ptr<HandoverSocket> control,
                                          std::shared_ptr<HandedCarrier> carrier) {
  auto [ec] = co_await control->async_wait(HandoverSocket::wait_read, kAsTuple);
  if (!ec) HandedCarrier::closeOnUsersThread(std::move(carrier));
}

}  // namespace

Error HandedCarrier::close() {
  const Error closed = ConnWrapper::close();
  _closed.post();
  return closed;
}

void HandedCarrier::moveTo(runtime::Runtime& user) {
  std::lock_guard lock(_userMutex);
  _user = &user;
}

void HandedCarrier::closeOnUsersThread(std::shared_ptr<HandedCarrier> carrier) {
  // Closed under the lock: a session taking the carrier over on another thread waits in
  // moveTo until the close is done, and finds the carrier closed.
  std::lock_guard lock(carrier->_userMutex);
  runtime::Runtime* user = carrier->_user;
  if (user->runningInThisThread()) {
    carrier->close();
    return;
  }
  // Looked at again there: the carrier may have moved on meanwhile.
  user->post([carrier] { closeOnUsersThread(carrier); });
}

asio::awaitable<void> HandedCarrier::waitClosed() const {
  // Not cancelled: the carrier ends in any case, by its session or its process.
  (void)co_await _closed.wait();
}

int handStdioToBroker(const std::string& socketPath) {
  const int fd = connectToBroker(socketPath);
  if (fd < 0) return 1;
  const std::array<int, 2> stdio{0, 1};
  if (const Error err = sendDescriptors(fd, kStdioTag, stdio)) {
    std::cerr << "draxo node: cannot hand the carrier to the broker at " << socketPath << ": " << err << "\n";
    return 1;
  }
  // The broker's descriptors are the carrier's from here on: sshd is to see the carrier's
  // end when the broker closes them, not when this process does.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::close(null);
  }
  std::byte status{1};
  ssize_t n = -1;
  do {
    n = ::read(fd, &status, 1);
  } while (n < 0 && errno == EINTR);
  // Without a status the broker went away, and the carrier with it.
  return n == 1 ? std::to_integer<int>(status) : 1;
}

asio::awaitable<std::shared_ptr<HandedCarrier>> receiveHandedCarrier(runtime::Runtime& rt,
                                                                     std::shared_ptr<HandoverSocket> control) {
  std::error_code ignored;
  control->non_blocking(true, ignored);
  runtime::Result<PassedDescriptors> got = runtime::Error();
  for (;;) {
    auto [ec] = co_await control->async_wait(HandoverSocket::wait_read, kAsTuple);
    if (ec) break;
    got = receiveDescriptors(control->native_handle(), 2);
    if (got || got.error().osCode() != std::errc::resource_unavailable_try_again) break;
  }
  if (got && (got->tag != kStdioTag || got->fds.size() != 2)) {
    for (const int fd : got->fds) ::close(fd);
    got = runtime::Error();
  }
  if (!got || got->fds.empty()) {
    control->close(ignored);
    co_return nullptr;
  }
  auto carrier = std::make_shared<HandedCarrier>(rt, makeStdioConn(rt, got->fds[0], got->fds[1]));
  rt.spawn(watchCarrierProcess(control, carrier));
  co_return carrier;
}

asio::awaitable<void> releaseHandedCarrier(std::shared_ptr<HandoverSocket> control,
                                           std::shared_ptr<HandedCarrier> carrier) {
  HandedCarrier::closeOnUsersThread(carrier);
  const std::byte status = kServedStatus;
  (void)co_await asio::async_write(*control, asio::buffer(&status, 1), kAsTuple);
  std::error_code ignored;
  control->close(ignored);
}

}  // namespace korvel::testing::draxo_node
