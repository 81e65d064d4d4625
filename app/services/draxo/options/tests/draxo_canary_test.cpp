#include "app/services/draxo/options/draxo_canary.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(DraxoCanaryTest, ModesFromTheCommandLine) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", "auto"},   {"  AUTO ", "auto"}, {"1", "d1"},          {"D1", "d1"},
      {" 2", "d2"},   {"d2", "d2"},        {"d3", std::nullopt}, {"12", std::nullopt},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(DraxoCanary::modeFromCli(text), mode) << '"' << text << '"';
}

TEST(DraxoCanaryTest, OnlyTheServiceOfTheLastStartHasAMode) {
  DraxoCanary::reset();
  EXPECT_FALSE(DraxoCanary::connectionModeFor("s1"));
  DraxoCanary::recordStart("s1", "d2");
  EXPECT_EQ(DraxoCanary::connectionModeFor("s1"), "d2");
  DraxoCanary::recordStart("s2", "auto");
  EXPECT_FALSE(DraxoCanary::connectionModeFor("s1"));
  DraxoCanary::reset();
}

}  // namespace
}  // namespace korvel::app
