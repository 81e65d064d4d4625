/*
 * Repeats a connect until it succeeds, is no longer wanted or runs out of time, with standard
 * exceptions turned into a plain false.
 */
#include "app/features/nopay/checkout/keep/nopay_fresh_connect.h"

#include <exception>
#include <utility>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

async::Task<bool> attempt(std::function<async::Future<bool>()> connect) {
  try {
    async::Future<bool> connected = connect();
    co_return co_await connected;
  } catch (const std::exception&) {
    co_return false;
  }
}

async::Task<bool> freshConnect(std::function<bool()> stillWanted, std::function<async::Future<bool>()> connect) {
  const auto now = [] { return async::Executor::current()->now(); };
  const auto deadline = now() + kNopayFreshConnectDeadline;
  while (true) {
    async::Task<bool> tried = attempt(connect);
    if (co_await tried) co_return true;
    if (!stillWanted()) co_return false;
    // If attempts fail at once they start at 0, 8 and so on up to 144 s, 19 in all; then 144 + 8
    // passes 150 and the loop ends.
    if (now() + kNopayFreshConnectRetry >= deadline) co_return false;
    async::Future<void> wait = async::delay(kNopayFreshConnectRetry);
    co_await wait;
    // Asked again because the page or the account may have changed during the wait.
    if (!stillWanted()) co_return false;
  }
}

}  // namespace

async::Future<bool> nopayConnectFreshVpn(std::function<bool()> stillWanted,
                                         std::function<async::Future<bool>()> connect) {
  return freshConnect(std::move(stillWanted), std::move(connect));
}

}  // namespace korvel::app
