// The signed-in side of device links against the local HTTPS backend over real TLS: this
// device reads a request another device started (its requests made here without this
// device's session), approves or denies it, picks a number, and finds pending approvals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/services/account/device_link_calls.h"
#include "app/services/account/device_links.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "lib/text/ascii_case.h"
#include "lib/time/virtual_clock.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
using json::Json;
using namespace std::chrono_literals;

class DeviceLinkCallsTlsTest : public testing::SignedInTlsTest {
 protected:
  void configure(backend::BackendSettings& settings) override { settings.clock = &backendClock; }

  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    MyAPI::hooks().translate = [](std::string_view key) { return std::string(key); };
    MyAPI::hooks().deviceIdForLoginApproval = [] { return toolkit::async::makeReadyFuture(std::string("approver-device")); };
    // Signed in with a session of the directory's test account.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    MyAPI::_adoptTokens(accounts.issueSession(server->settings().testAccountClientId, "password", "PC").accessToken,
                        std::nullopt);
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    DeviceLinks::instance().reset();
    LoginApprovalPending::reset();
    LoginApprovalPending::setClock(&appClock);
  }
  void TearDown() override {
    LoginApprovalPending::reset();
    DeviceLinks::instance().reset();
    SignedInTlsTest::TearDown();
  }

  template <class T>
  T done(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // A signed-out device asks the account to approve its sign-in; the code it shows.
  struct Started {
    std::string code;
    std::string matchCode;
  };
  Started newDeviceStarts(const std::string& deviceId = "new-device", bool numberMatch = true) {
    http::Options options;
    options.headers.set("X-Device-ID", deviceId);
    options.headers.remove("Authorization");
    const Json body{{"email", server->settings().testAccountEmail},
                    {"device_secret", std::string(43, 's')},
                    {"device_name", "Laptop"},
                    {"number_match", numberMatch}};
    const http::Response r = done(MyAPI::_http().post(ApiEndpoint::current() + "/login-approval/start", body, options));
    return {r.data["data"]["user_code"], r.data["data"].value("match_code", "")};
  }

  time::VirtualClock backendClock;
  time::VirtualClock appClock;
};

TEST_F(DeviceLinkCallsTlsTest, TheInfoDescribesTheRequestAndAsksForANumber) {
  const Started started = newDeviceStarts();
  const DataOrFailure<DeviceLinkInfo> info = done(deviceLinkInfo(" " + text::asciiLower(started.code) + " "));
  ASSERT_TRUE(info.isSuccess()) << info.message().value_or("");
  const DeviceLinkInfo& link = *info.data();
  EXPECT_TRUE(link.isPending());
  EXPECT_EQ(link.kind, "login");
  EXPECT_EQ(link.deviceName, "Laptop");
  EXPECT_EQ(link.platform, "windows");
  EXPECT_EQ(link.place(), "Amsterdam, Netherlands");
  EXPECT_TRUE(link.createdAt);
  EXPECT_EQ(link.matchOptions.size(), 3u);
  EXPECT_TRUE(link.needsMatch());
  EXPECT_NE(std::find(link.matchOptions.begin(), link.matchOptions.end(), started.matchCode), link.matchOptions.end());
  const backend::ReceivedRequest sent = server->requests().back();
  EXPECT_EQ(sent.queryValue("code"), started.code);
}

TEST_F(DeviceLinkCallsTlsTest, TheRightNumberApprovesAndAWrongOneIsAMismatchThatBlocks) {
  const Started first = newDeviceStarts();
  EXPECT_EQ(done(approveLoginMatch(first.code, first.matchCode)).outcome, LoginMatchOutcome::approved);
  const DataOrFailure<DeviceLinkInfo> after = done(deviceLinkInfo(first.code));
  ASSERT_TRUE(after.isSuccess() && after.data()) << after.message().value_or("");
  EXPECT_EQ(after.data()->status, "approved");

  const Started second = newDeviceStarts();
  const std::string wrong = second.matchCode == "10" ? "11" : "10";
  const LoginMatchResult picked = done(approveLoginMatch(second.code, wrong));
  EXPECT_EQ(picked.outcome, LoginMatchOutcome::mismatch);
  const DataOrFailure<DeviceLinkInfo> blocked = done(deviceLinkInfo(second.code));
  ASSERT_TRUE(blocked.isSuccess() && blocked.data()) << blocked.message().value_or("");
  EXPECT_EQ(blocked.data()->status, "denied");
}

struct RefusalCase {
  const char* name;
  // What the request names: "used", "unknown", "malformed", "same_device", "match_required".
  std::string what;
  std::string text;
  bool sent = true;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceLinkRefusalTlsTest : public DeviceLinkCallsTlsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DeviceLinkRefusalTlsTest, ARefusedDecisionCarriesItsText) {
  const RefusalCase& c = GetParam();
  std::string code;
  bool deny = false;
  if (c.what == "used") {
    code = newDeviceStarts("new-device", false).code;
    ASSERT_TRUE(done(approveDeviceLink(code, true)).isSuccess());
  } else if (c.what == "unknown") {
    code = "ABCD-EFGH";
  } else if (c.what == "malformed") {
    code = "../account?x=1";
  } else if (c.what == "same_device") {
    code = newDeviceStarts("approver-device", false).code;
  } else if (c.what == "match_required") {
    code = newDeviceStarts().code;
  }
  const std::size_t before = server->requestCount("POST", "/device-link/approve");
  const DataOrFailure<> r = done(approveDeviceLink(code, deny));
  EXPECT_FALSE(r.isSuccess());
  EXPECT_EQ(r.message(), c.text);
  EXPECT_EQ(server->requestCount("POST", "/device-link/approve") - before, c.sent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLinkRefusalTlsTest,
    ::testing::Values(RefusalCase{"AlreadyDecided", "used", "device_link_error_used"},
                      RefusalCase{"UnknownCode", "unknown", "device_link_error_not_found"},
                      RefusalCase{"NotACodeIsNeverSent", "malformed", "device_link_error_bad_code", false},
                      RefusalCase{"SameDevice", "same_device", "login_approval_error_same_device"},
                      RefusalCase{"NumberNeeded", "match_required", "login_approval_error_match_required"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkCallsTlsTest, ThePendingCheckOffersAWaitingRequestOncePerRun) {
  const Started started = newDeviceStarts();
  std::vector<std::optional<std::string>> heard;
  toolkit::async::ListenerHandle listening = DeviceLinks::instance().latest().addScopedListener([&] { heard.push_back(DeviceLinks::instance().latest().value()); });

  EXPECT_EQ(done(LoginApprovalPending::check()), started.code);
  EXPECT_EQ(done(DeviceLinks::instance().pendingCode()), started.code);
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{started.code}));

  appClock.advance(31s);
  EXPECT_EQ(done(LoginApprovalPending::check()), std::nullopt) << "offered already in this run";

  ASSERT_TRUE(done(approveDeviceLink(started.code, true)).isSuccess());
  appClock.advance(31s);
  const std::size_t asked = server->requestCount("GET", "/login-approval/pending");
  EXPECT_EQ(done(LoginApprovalPending::check()), std::nullopt);
  EXPECT_EQ(server->requestCount("GET", "/login-approval/pending"), asked + 1);
}

}  // namespace
}  // namespace korvel::app
