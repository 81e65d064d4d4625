#include "platform/toolkit/ui/services/license_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::toolkit::ui {
namespace {

TEST(LicenseRegistry, CollectsTheEntriesWhenAskedInRegistrationOrderSkippingAFailedCollector) {
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  LicenseRegistry::reset();
  int reads = 0;
  LicenseRegistry::addLicense([&reads] {
    ++reads;
    return async::makeReadyFuture(std::vector<LicenseEntry>{{.packages = {"First"}, .text = "one"}});
  });
  LicenseRegistry::addLicense([]() -> async::Future<std::vector<LicenseEntry>> {
    return async::makeFailedFuture<std::vector<LicenseEntry>>(std::make_exception_ptr(std::runtime_error("unreadable")));
  });
  LicenseRegistry::addLicense([] {
    return async::makeReadyFuture(std::vector<LicenseEntry>{{.packages = {"Second", "Third"}, .text = "two"}});
  });
  EXPECT_EQ(reads, 0) << "nothing is read at registration";
  EXPECT_EQ(LicenseRegistry::collectorCount(), 3u);

  auto all = LicenseRegistry::licenses();
  executor.advanceUntil([&] { return all.isReady(); }, std::chrono::seconds(1));
  ASSERT_TRUE(all.isReady() && !all.hasError());
  ASSERT_EQ(all.value().size(), 2u);
  EXPECT_EQ(all.value()[0].packages, std::vector<std::string>{"First"});
  EXPECT_EQ(all.value()[1].packages, (std::vector<std::string>{"Second", "Third"}));
  EXPECT_EQ(all.value()[1].text, "two");
  EXPECT_EQ(reads, 1);
  LicenseRegistry::reset();
}

}  // namespace
}  // namespace korvel::toolkit::ui
