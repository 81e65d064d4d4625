#include "platform/toolkit/engine/plugin_registry.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::toolkit::engine {
namespace {

struct Greeter {
  virtual ~Greeter() = default;
  virtual std::string greet() const = 0;
};
struct Hello final : Greeter {
  std::string greet() const override { return "hello"; }
};
struct Hi final : Greeter {
  std::string greet() const override { return "hi"; }
};

class PluginRegistryTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  async::VirtualExecutor ui{clock};
  channels::BinaryMessenger messenger{ui};
  PluginRegistry registry{ui, messenger};
};

TEST_F(PluginRegistryTest, HandsOutPluginsByInterface) {
  EXPECT_EQ(registry.get<Greeter>(), nullptr);
  registry.registrarForPlugin("greeter").addPlugin<Greeter>(std::make_shared<Hello>());
  ASSERT_NE(registry.get<Greeter>(), nullptr);
  EXPECT_EQ(registry.get<Greeter>()->greet(), "hello");
  EXPECT_EQ(registry.publisherOf<Greeter>(), "greeter");
}

TEST_F(PluginRegistryTest, ALaterPluginOfTheSameInterfaceReplacesTheFirst) {
  registry.registrarForPlugin("a").addPlugin<Greeter>(std::make_shared<Hello>());
  registry.registrarForPlugin("b").addPlugin<Greeter>(std::make_shared<Hi>());
  EXPECT_EQ(registry.get<Greeter>()->greet(), "hi");
  EXPECT_EQ(registry.publisherOf<Greeter>(), "b");
}

TEST_F(PluginRegistryTest, KeepsTheOrderRegistrarsWereFirstAskedFor) {
  PluginRegistrar& first = registry.registrarForPlugin("app_links");
  registry.registrarForPlugin("push_core");
  EXPECT_EQ(&registry.registrarForPlugin("app_links"), &first);
  registry.registrarForPlugin("secure_storage");
  EXPECT_EQ(registry.registrationOrder(), (std::vector<std::string>{"app_links", "push_core", "secure_storage"}));
  EXPECT_EQ(&first.executor(), &ui);
  EXPECT_EQ(&first.messenger(), &messenger);
}

TEST_F(PluginRegistryTest, ClearDropsThePlugins) {
  auto plugin = std::make_shared<Hello>();
  registry.registrarForPlugin("greeter").addPlugin<Greeter>(plugin);
  registry.clear();
  EXPECT_EQ(registry.get<Greeter>(), nullptr);
  EXPECT_EQ(plugin.use_count(), 1);
  EXPECT_TRUE(registry.registrationOrder().empty());
}

}  // namespace
}  // namespace korvel::toolkit::engine
