#include <gtest/gtest.h>

#include "platform/win/scheduler/sim_task_scheduler.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(SimTaskSchedulerTest, RegistersFullDefinitionsAndUpdatesByCaseInsensitiveName) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimTaskSchedulerPort(host);
  ASSERT_EQ(port->connect(), TaskCode::ok);
  ASSERT_EQ(port->openFolder("\\"), TaskCode::ok);
  EXPECT_EQ(port->openFolder("\\Other"), TaskCode::pathNotFound);

  TaskDefinition def;
  ASSERT_EQ(port->newDefinition(def), TaskCode::ok);
  def.description = "d";
  ASSERT_EQ(port->addLogonTrigger(def, "PC\\u"), TaskCode::ok);
  ASSERT_EQ(port->addExecAction(def, "C:\\a.exe", "--x"), TaskCode::ok);
  EXPECT_EQ(port->registerTask("\\", "Task", def, TaskRegistration{}), TaskCode::ok);
  EXPECT_EQ(port->registerTask("\\", "TASK", def, TaskRegistration{}), TaskCode::ok);
  EXPECT_EQ(port->registerTask("\\", "task", def, TaskRegistration{.createOrUpdate = false}), TaskCode::failed);

  auto& table = host.facet<sim::SimTaskScheduler>();
  ASSERT_EQ(table.tasks().size(), 1u);
  RegisteredTask read;
  ASSERT_EQ(port->getTask("\\", "task", read), TaskCode::ok);
  EXPECT_EQ(read.definition.triggers, (std::vector<LogonTrigger>{{"PC\\u", ""}}));
  EXPECT_EQ(read.definition.actions, (std::vector<ExecAction>{{"C:\\a.exe", "--x"}}));
  EXPECT_EQ(read.definition.logonType, TaskLogonType::interactiveToken);

  // A second port of the same host (a restart) sees the task.
  auto again = makeSimTaskSchedulerPort(host);
  EXPECT_EQ(again->deleteTask("\\", "Task"), TaskCode::ok);
  EXPECT_EQ(again->deleteTask("\\", "Task"), TaskCode::fileNotFound);
  EXPECT_EQ(again->getTask("\\", "Task", read), TaskCode::fileNotFound);
}

TEST(SimTaskSchedulerTest, InjectedFailuresStopTheirStep) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimTaskSchedulerPort(host);
  auto& table = host.facet<sim::SimTaskScheduler>();
  table.failStep(sim::TaskStep::setActionPath, TaskCode::accessDenied);
  TaskDefinition def;
  EXPECT_EQ(port->addExecAction(def, "C:\\a.exe", "--x"), TaskCode::accessDenied);
  EXPECT_EQ(def.actions, (std::vector<ExecAction>{{"", ""}}));
  table.clearFailures();
  EXPECT_EQ(port->connect(), TaskCode::ok);
}

TEST(SimTaskSchedulerTest, InMemoryPortKeepsItsOwnTable) {
  auto port = makeInMemoryTaskSchedulerPort();
  TaskDefinition def;
  ASSERT_EQ(port->registerTask("\\", "t", def, TaskRegistration{}), TaskCode::ok);
  RegisteredTask read;
  EXPECT_EQ(port->getTask("\\", "T", read), TaskCode::ok);
  EXPECT_EQ(makeInMemoryTaskSchedulerPort()->getTask("\\", "t", read), TaskCode::fileNotFound);
}

}  // namespace
}  // namespace korvel::platform::win
