#include "platform/toolkit/ui/widgets/binding/exit_request.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

// Exit hooks on virtual time: each hook answers after a delay of its own.
class ExitRequestTest : public ::testing::Test {
 protected:
  // A hook that logs when it is asked and answers `response` after `delay`.
  AppExitCoordinator::Hook answering(std::string name, AppExitResponse response, time::Duration delay) {
    return [this, name, response, delay] {
      log.push_back(name + " asked at " + std::to_string(sinceStart().count() / 1'000'000) + "ms");
      async::Completer<AppExitResponse> done(executor);
      executor.postAfter(delay, [done, response] { done.complete(response); });
      return done.future();
    };
  }
  time::Duration sinceStart() const { return clock.now() - start; }

  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string& where) {
    unhandled.push_back(async::typeNameOf(e) + " in " + where);
  }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope current{executor};
  time::MonoTime start = clock.now();
  AppExitCoordinator exits;
  std::vector<std::string> log;
};

TEST_F(ExitRequestTest, HooksAreAskedInTurnAndAllMustAllow) {
  exits.addHook(answering("diagnostics", AppExitResponse::exit, 2s));
  exits.addHook(answering("tunnel", AppExitResponse::exit, 500ms));
  auto answer = exits.requestExit();
  executor.advance(2400ms);
  EXPECT_FALSE(answer.isReady());
  EXPECT_TRUE(exits.requestInProgress());
  executor.advance(200ms);
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), AppExitResponse::exit);
  EXPECT_EQ(log, (std::vector<std::string>{"diagnostics asked at 0ms", "tunnel asked at 2000ms"}));
}

TEST_F(ExitRequestTest, ARefusalAfterAWaitKeepsTheAppAndAsksNobodyElse) {
  exits.addHook(answering("confirm", AppExitResponse::cancel, 3s));
  exits.addHook(answering("later", AppExitResponse::exit, 0s));
  auto answer = exits.requestExit();
  executor.advance(3s);
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), AppExitResponse::cancel);
  EXPECT_EQ(log, (std::vector<std::string>{"confirm asked at 0ms"}));
  // A later request starts a new round.
  auto again = exits.requestExit();
  EXPECT_FALSE(again == answer);
}

TEST_F(ExitRequestTest, ARequestDuringARoundSharesItsAnswer) {
  exits.addHook(answering("slow", AppExitResponse::exit, 1s));
  auto first = exits.requestExit();
  executor.advance(300ms);
  auto second = exits.requestExit();
  EXPECT_TRUE(first == second);
  executor.advance(1s);
  EXPECT_EQ(second.value(), AppExitResponse::exit);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ExitRequestTest, BrokenHooksAllowTheExit) {
  exits.addHook([]() -> async::Future<AppExitResponse> { throw std::runtime_error("hook broke"); });
  exits.addHook([] { return async::Future<AppExitResponse>(); });  // no future at all
  exits.addHook([this] {
    async::Completer<AppExitResponse> done(executor);
    executor.postAfter(10ms, [done] { done.completeError(std::make_exception_ptr(std::logic_error("failed"))); });
    return done.future();
  });
  auto answer = exits.requestExit();
  executor.advance(20ms);
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), AppExitResponse::exit);
  EXPECT_EQ(unhandled, (std::vector<std::string>{"std::runtime_error in exit request hook",
                                                 "std::logic_error in exit request hook"}));
}

TEST_F(ExitRequestTest, ARequiredExitAsksNobody) {
  exits.addHook(answering("confirm", AppExitResponse::cancel, 1s));
  auto answer = exits.requestExit(AppExitType::required);
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), AppExitResponse::exit);
  EXPECT_TRUE(log.empty());
}

TEST_F(ExitRequestTest, AHookRemovedDuringARoundIsNotAsked) {
  AppExitCoordinator::HookId second = 0;
  exits.addHook([&] {
    exits.removeHook(second);
    return async::makeReadyFuture(AppExitResponse::exit);
  });
  second = exits.addHook(answering("removed", AppExitResponse::cancel, 0s));
  auto answer = exits.requestExit();
  executor.runUntilIdle();
  EXPECT_EQ(answer.value(), AppExitResponse::exit);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(exits.hookCount(), 1u);
}

}  // namespace
}  // namespace korvel::toolkit::ui
