// The Draxo port plans: lookups with their fall-backs, the rotation cycle, the carrier ports
// handed to the core, and the distribution saved in and loaded from the preferences.

#include "app/services/draxo/ports/draxo_port_plans.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using Ports = std::vector<std::string>;
using toolkit::async::Future;

class DraxoPortPlansTest : public testing::AppLoopTest {
 protected:
  DraxoPortPlansTest() {
    DraxoPortPlans::reset();
    Preferences::setStorage(storage);
  }
  ~DraxoPortPlansTest() override { DraxoPortPlans::reset(); }

  void save(const std::string& id, std::vector<int> ports, bool only22) {
    settle(DraxoPortPlans::setDraxoPortDistribution(id, std::move(ports), only22));
  }
  void load(const std::string& id) { settle(DraxoPortPlans::loadDraxoPortDistribution(id)); }
  // Puts raw values into the storage as another run of the app left them.
  void stored(const std::string& key, json::Json value) {
    settle(storage->setValue(std::string(Preferences::kKeyPrefix) + key, std::move(value)));
    Preferences::setStorage(storage);  // the next read loads them
  }
  json::Json storedValue(const std::string& key) {
    const json::Json& all = storage->entries();
    const std::string full = std::string(Preferences::kKeyPrefix) + key;
    return all.contains(full) ? all[full] : json::Json();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
};

TEST_F(DraxoPortPlansTest, RotationWalksTheFallbackPortsThenAutoThen22) {
  const std::vector<std::string> expected = {"2083", "2087", "2096", "8443", "8880", "24443", "44443", "auto", "22",
                                             "2083"};
  for (const std::string& step : expected) {
    EXPECT_EQ(DraxoPortPlans::rotateDraxoPortOverride(" 77 "), step);
    if (step == "22") {
      EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("77")) << "22 clears the override";
    } else {
      EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride("77"), step);
    }
  }
}

TEST_F(DraxoPortPlansTest, FreeTierRotationMovesTheSharedFreeOverride) {
  EXPECT_EQ(DraxoPortPlans::rotateDraxoPortOverride("free:berlin"), "2083");
  EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride("free:paris"), "2083") << "another free service asks the same";
  EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("77"));
  // An override that is not in the cycle counts as the start.
  DraxoPortPlans::setDraxoPortOverride("77", "9999");
  EXPECT_EQ(DraxoPortPlans::rotateDraxoPortOverride("77"), "2083");
}

TEST_F(DraxoPortPlansTest, PortOnlyServicesRotateTo22AndHaveNoOverride) {
  DraxoPortPlans::setDraxoPortOverride("77", "8443");
  save("77", {2083}, true);
  EXPECT_TRUE(DraxoPortPlans::isDraxoOnlyPort22("77"));
  EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("77")) << "cleared by the port-22-only distribution";
  DraxoPortPlans::setDraxoPortOverride("77", "8443");
  EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("77")) << "a port-22-only service never answers one";
  EXPECT_EQ(DraxoPortPlans::rotateDraxoPortOverride("77"), "22");
  EXPECT_TRUE(DraxoPortPlans::getDraxoActiveFallbackPorts("77").empty());
}

TEST_F(DraxoPortPlansTest, OverrideTextsAreTrimmedAnd22OrBlankRemoves) {
  struct Case {
    std::optional<std::string> set;
    std::optional<std::string> read;
  };
  const Case cases[] = {{" 8443 ", "8443"}, {"auto", "auto"}, {"22", std::nullopt}, {" ", std::nullopt},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    DraxoPortPlans::setDraxoPortOverride("77", "2096");
    DraxoPortPlans::setDraxoPortOverride("77", c.set);
    EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride("77"), c.read) << c.set.value_or("<none>");
  }
  DraxoPortPlans::setDraxoPortOverride("  ", "8443");
  EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("")) << "an empty id changes nothing";
}

TEST_F(DraxoPortPlansTest, FlagsAndPoolsFallBackToFreeThenEveryService) {
  save("", {1111}, false);
  save("free", {}, true);
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("77"), std::vector<int>{1111}) << "the \"\" pool";
  EXPECT_TRUE(DraxoPortPlans::isDraxoOnlyPort22("free:x")) << "the free flag comes before the \"\" flag";
  EXPECT_FALSE(DraxoPortPlans::isDraxoOnlyPort22("77"));
  save("free:x", {3333}, false);
  EXPECT_FALSE(DraxoPortPlans::isDraxoOnlyPort22("free:x")) << "the service's own flag comes first";
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("free:x"), std::vector<int>{3333});
}

TEST_F(DraxoPortPlansTest, CarrierPortsForTheCore) {
  struct Case {
    const char* what;
    std::vector<int> pool;  // saved when `save` is true
    bool only22;
    bool save;
    std::optional<std::string> override;
    std::optional<Ports> ports;
  };
  const Case cases[] = {
      {"nothing known: the core's defaults", {}, false, false, std::nullopt, std::nullopt},
      {"auto adds nothing", {}, false, false, "auto", std::nullopt},
      {"a numeric override first, once",
       {},
       false,
       false,
       "8443",
       Ports{"8443", "2083", "2087", "2096", "8880", "24443", "44443", "22"}},
      {"saved defaults without numeric override: an empty list",
       {2083, 2087, 2096, 8443, 8880, 24443, 44443},
       false,
       true,
       std::nullopt,
       Ports{}},
      {"a custom pool", {2096, 443}, false, true, std::nullopt, Ports{"2096", "443", "22"}},
      {"port 22 only", {2083}, true, true, "8443", Ports{"22"}},
      {"an override out of range is no port", {}, false, false, "70000", std::nullopt},
  };
  for (const Case& c : cases) {
    DraxoPortPlans::reset();
    if (c.save) save("77", c.pool, c.only22);
    DraxoPortPlans::setDraxoPortOverride("77", c.override);
    EXPECT_EQ(DraxoPortPlans::getDraxoCustomCarrierPortsForEngine(" 77 "), c.ports) << c.what;
  }
}

TEST_F(DraxoPortPlansTest, SavingWritesThePreferencesAndAnEmptyPoolMeansPort22Only) {
  save("77", {2096, 22, 70000, 0, 443}, false);
  EXPECT_EQ(storedValue("draxo_port_only22_77"), json::Json(false));
  EXPECT_EQ(storedValue("draxo_port_pool_77"), (json::Json{"2096", "443"}));
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("77"), (std::vector<int>{2096, 443}));

  save("77", {22}, false);
  EXPECT_TRUE(DraxoPortPlans::isDraxoOnlyPort22("77"));
  EXPECT_EQ(storedValue("draxo_port_only22_77"), json::Json(true));
  EXPECT_TRUE(storedValue("draxo_port_pool_77").is_null()) << "the pool key is removed";

  save("", {2083}, false);
  EXPECT_EQ(storedValue("draxo_port_pool"), (json::Json{"2083"})) << "an empty id uses the bare key";
}

TEST_F(DraxoPortPlansTest, LoadingKeepsOnlyUsablePortsAndTheFlag) {
  stored("draxo_port_pool_77", json::Json{"22", "70000", "abc"});
  load("77");
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("77"), DraxoPortPlans::kDefaultFallbackPorts())
      << "no usable port: the defaults stay";
  EXPECT_FALSE(DraxoPortPlans::getDraxoCustomCarrierPortsForEngine("77")) << "no flag was stored";

  stored("draxo_port_pool_78", json::Json{"8443", " 2096 ", "22"});
  stored("draxo_port_only22_78", json::Json(false));
  load("78");
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("78"), (std::vector<int>{8443, 2096}));

  DraxoPortPlans::setDraxoPortOverride("79", "8443");
  stored("draxo_port_only22_79", json::Json(true));
  load("79");
  EXPECT_TRUE(DraxoPortPlans::isDraxoOnlyPort22("79"));
  save("79", {8443}, false);
  EXPECT_FALSE(DraxoPortPlans::getDraxoPortOverride("79")) << "loading the flag cleared the override";
}

// A storage that fails every call.
class BrokenStorage final : public PreferencesStorage {
 public:
  Future<json::Json> getAll() override { return fail<json::Json>(); }
  Future<bool> setValue(std::string, json::Json) override { return fail<bool>(); }
  Future<bool> remove(std::string) override { return fail<bool>(); }
  Future<bool> clear() override { return fail<bool>(); }

 private:
  template <class T>
  static Future<T> fail() {
    return toolkit::async::makeFailedFuture<T>(std::make_exception_ptr(toolkit::async::StateError("disk gone")));
  }
};

TEST_F(DraxoPortPlansTest, StorageFailuresLeaveTheTablesAndNeverFail) {
  save("77", {2096}, false);
  Preferences::setStorage(std::make_shared<BrokenStorage>());
  Future<void> loaded = settle(DraxoPortPlans::loadDraxoPortDistribution("77"));
  EXPECT_FALSE(loaded.hasError());
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("77"), std::vector<int>{2096});

  Future<void> saved = settle(DraxoPortPlans::setDraxoPortDistribution("77", {443}, false));
  EXPECT_FALSE(saved.hasError());
  EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts("77"), std::vector<int>{443}) << "the memory state stands";
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
