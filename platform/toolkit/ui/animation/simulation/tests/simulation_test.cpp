#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/toolkit/ui/animation/simulation/clamped_simulation.h"
#include "platform/toolkit/ui/animation/simulation/friction_simulation.h"
#include "platform/toolkit/ui/animation/simulation/spring_simulation.h"

namespace korvel::toolkit::ui {
namespace {

struct SpringCase {
  const char* name;
  double ratio;
  SpringType type;
  bool overshoots;
};

TEST(SpringSimulationTest, EachDampingStartsWhereToldAndSettlesAtTheEnd) {
  const SpringCase cases[] = {
      {"critical", 1.0, SpringType::criticallyDamped, false},
      {"under", 0.2, SpringType::underDamped, true},
      {"over", 3.0, SpringType::overDamped, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpringSimulation spring(SpringDescription::withDampingRatio(1.0, 100.0, c.ratio), 0.0, 100.0, 50.0);
    EXPECT_EQ(spring.type(), c.type);
    EXPECT_NEAR(spring.x(0.0), 0.0, 1e-9);
    EXPECT_NEAR(spring.dx(0.0), 50.0, 1e-9);
    // The analytic velocity matches the slope of the position.
    const double h = 1e-6;
    EXPECT_NEAR(spring.dx(0.1), (spring.x(0.1 + h) - spring.x(0.1 - h)) / (2 * h), 1e-3);

    double highest = 0.0;
    for (double t = 0.0; t < 10.0; t += 0.01) highest = std::max(highest, spring.x(t));
    EXPECT_EQ(highest > 100.0 + 1e-6, c.overshoots);
    EXPECT_FALSE(spring.isDone(0.05));
    EXPECT_TRUE(spring.isDone(10.0));
    EXPECT_NEAR(spring.x(10.0), 100.0, 1e-3);
  }
  EXPECT_THROW(SpringSimulation({0.0, 100.0, 10.0}, 0, 1, 0), std::invalid_argument);
}

TEST(FrictionSimulationTest, CoastsToItsRestingPoint) {
  const FrictionSimulation coast(0.135, 100.0, 1000.0);
  EXPECT_NEAR(coast.x(0.0), 100.0, 1e-9);
  EXPECT_NEAR(coast.dx(0.0), 1000.0, 1e-9);
  EXPECT_NEAR(coast.dx(1.0), 135.0, 1e-9);  // the drag is the velocity kept per second
  const double rest = 100.0 + 1000.0 / -std::log(0.135);
  EXPECT_NEAR(coast.finalX(), rest, 1e-9);
  EXPECT_NEAR(coast.x(30.0), rest, 1e-3);
  EXPECT_TRUE(coast.isDone(30.0));

  const auto at = coast.timeAtX(300.0);
  ASSERT_TRUE(at.has_value());
  EXPECT_NEAR(coast.x(*at), 300.0, 1e-9);
  EXPECT_FALSE(coast.timeAtX(rest + 1.0).has_value());
  EXPECT_FALSE(coast.timeAtX(50.0).has_value());  // behind the start
  EXPECT_THROW(FrictionSimulation(1.5, 0, 1), std::invalid_argument);
}

TEST(ClampedSimulationTest, KeepsPositionAndVelocityInRange) {
  auto coast = std::make_shared<FrictionSimulation>(0.135, 0.0, 1000.0);
  const ClampedSimulation clamped(coast, 0.0, 200.0, -100.0, 100.0);
  EXPECT_EQ(clamped.x(5.0), 200.0);
  EXPECT_EQ(clamped.dx(0.0), 100.0);
  EXPECT_EQ(clamped.isDone(30.0), coast->isDone(30.0));
}

}  // namespace
}  // namespace korvel::toolkit::ui
