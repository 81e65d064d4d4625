/*
 * Checks when and in what order save dialog answers arrive, using virtual time. The sim is tried
 * with answers scripted beforehand and with one given by hand, and the Linux port is run on a
 * virtual executor. In each case the callback must stay silent until the clock, the test or the
 * executor lets it run.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/dialogs/sim_save_dialog.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(SimSaveDialogTest, ScriptedAnswersComeLaterInOrder) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimSaveDialogPort(host);
  auto& dialogs = host.facet<sim::SimSaveDialogs>();
  dialogs.script(SaveDialogAnswer::chosen("C:\\a.txt"));
  dialogs.script(SaveDialogAnswer::error(0x3003));

  std::vector<SaveDialogAnswer> answers;
  port->show(SaveDialogRequest{.suggestedName = "a.txt"}, [&](SaveDialogAnswer a) { answers.push_back(a); });
  port->show(SaveDialogRequest{.suggestedName = "b.txt"}, [&](SaveDialogAnswer a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty());  // never inside show()
  // Both answers are due at once, and come in the order shown: a.txt gets the path, b.txt the
  // error.
  clock.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<SaveDialogAnswer>{SaveDialogAnswer::chosen("C:\\a.txt"), SaveDialogAnswer::error(0x3003)}));
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].suggestedName, "b.txt");
}

TEST(SimSaveDialogTest, UnscriptedDialogStaysOpenUntilAnswered) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimSaveDialogPort(host);
  auto& dialogs = host.facet<sim::SimSaveDialogs>();
  std::optional<SaveDialogAnswer> answer;
  port->show(SaveDialogRequest{}, [&](SaveDialogAnswer a) { answer = a; });
  // An hour of virtual time shows that an unscripted dialog has no timeout or default answer.
  clock.advance(std::chrono::hours(1));
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(dialogs.openCount(), 1u);
  // The callback runs inside answerOpen(), so the answer can be compared without running the
  // clock.
  EXPECT_TRUE(dialogs.answerOpen(SaveDialogAnswer::cancelled()));
  EXPECT_EQ(answer, SaveDialogAnswer::cancelled());
  // The first answer took the only open dialog off the queue.
  EXPECT_FALSE(dialogs.answerOpen(SaveDialogAnswer::cancelled()));
}

TEST(LinuxSaveDialogTest, AnswersAnErrorOnTheUiThread) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor(clock);
  auto port = makeLinuxSaveDialogPort(executor);
  std::optional<SaveDialogAnswer> answer;
  port->show(SaveDialogRequest{}, [&](SaveDialogAnswer a) { answer = a; });
  EXPECT_FALSE(answer.has_value());
  // The answer waits as a task on the executor and arrives only when that runs.
  executor.runUntilIdle();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->kind, SaveDialogAnswer::Kind::error);
}

}  // namespace
}  // namespace korvel::platform::win
