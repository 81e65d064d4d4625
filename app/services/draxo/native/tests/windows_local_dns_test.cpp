// The local DNS rules of the Draxo tunnel: the rule text's checks, their storage per
// account, and how they reach a real Draxo start's options through the driver's native start
// against the fake runner.

#include "app/services/draxo/native/windows_local_dns.h"

#include <gtest/gtest.h>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace channels = toolkit::channels;
using Dns = WindowsLocalDns;

// A signed-in account the tests can change at will. Raising `revision` makes a scope captured
// earlier out of date, another `owner` switches the account, and an empty one means signed out,
// with no token.
class Session final : public AccountSessionState {
 public:
  int accountRevision() const override { return revision; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override {
    if (owner.empty()) return std::nullopt;
    return "token-" + owner;
  }
  std::string accessTokenOwner(const std::optional<std::string>& token) const override {
    // Undoes accessToken: "token-user-1" gives "user-1", as the prefix is six characters long. A
    // missing token or one of another form has no owner.
    return token && token->rfind("token-", 0) == 0 ? token->substr(6) : "";
  }
  int revision = 4;
  std::string owner = "user-1";
};

// The error text `parse` raises for the text, or "" when it parses.
std::string parseError(const std::string& text) {
  // Nothing but the format error is caught, so an exception of another type fails the test instead
  // of passing for a parse error.
  try {
    (void)Dns::parse(text);
    return "";
  } catch (const LocalDnsFormatError& e) {
    return e.message();
  }
}

std::string rules(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "host" + std::to_string(i) + ".corp = 10.0.0." + std::to_string(i + 1) + "\n";
  return text;
}

TEST(LocalDnsRules, TheParsedForm) {
  // A resolver named twice in a rule is kept once.
  EXPECT_EQ(Dns::parse("intranet.corp = 10.1.2.3, 10.1.2.3"),
            json::parse(R"([{"domain":"intranet.corp","resolvers":["10.1.2.3"]}])").value());
  // Domains are lowered and lose their trailing dot. Blank lines, Windows line ends and a bare
  // carriage return before a rule are all accepted, and the resolvers keep their order.
  EXPECT_EQ(Dns::parse(" Intranet.Corp. = 192.168.1.1\r\n\r\n  \t\rlab.home.arpa=10.0.0.53,172.16.0.2,169.254.1.1"),
            json::parse(R"([{"domain":"intranet.corp","resolvers":["192.168.1.1"]},
                            {"domain":"lab.home.arpa","resolvers":["10.0.0.53","172.16.0.2","169.254.1.1"]}])")
                .value());
  EXPECT_EQ(Dns::parse(""), json::Json::array());
  EXPECT_EQ(Dns::parse(" \n\r\n "), json::Json::array());
  // Sixteen rules are the most that parse; the newline after the last one does not count as
  // another rule.
  EXPECT_EQ(Dns::parse(rules(16)).size(), 16u);
}

TEST(LocalDnsRules, WhatEachBrokenTextRaises) {
  // One character over the 63 that DNS allows in a label. The long name below has labels of valid
  // length but 63 + 63 + 63 + 62 characters and three dots, 254 in all, one over the limit for a
  // name.
  const std::string label64(64, 'a');
  const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                               std::string(62, 'd');  // 254 characters
  struct Case {
    std::string text;
    const char* error;
  };
  // The error names the part that is broken. "A.Corp." after "a.corp" is refused as a domain,
  // because the two are equal once lowered and stripped of the dot. A fourth resolver, an empty
  // one after a trailing comma and an IPv6 address all raise the resolver error.
  const std::vector<Case> cases = {
      {"a.corp = 10.0.0.1 = 10.0.0.2", Dns::kInvalidRule},
      {"a.corp 10.0.0.1", Dns::kInvalidRule},
      {"intranet = 10.0.0.1", Dns::kInvalidDomain},
      {"10.1.2.3 = 10.0.0.1", Dns::kInvalidDomain},
      {label64 + ".corp = 10.0.0.1", Dns::kInvalidDomain},
      {"-a.corp = 10.0.0.1", Dns::kInvalidDomain},
      {"a-.corp = 10.0.0.1", Dns::kInvalidDomain},
      {longName + " = 10.0.0.1", Dns::kInvalidDomain},
      {"a..corp = 10.0.0.1", Dns::kInvalidDomain},
      {"a_b.corp = 10.0.0.1", Dns::kInvalidDomain},
      {" = 10.0.0.1", Dns::kInvalidDomain},
      {"a.corp = 10.0.0.1\nA.Corp. = 10.0.0.2", Dns::kInvalidDomain},
      {"a.corp = 10.203.0.1", Dns::kPrivateResolverRequired},
      {"a.corp = 8.8.8.8", Dns::kPrivateResolverRequired},
      {"a.corp = 100.64.0.1", Dns::kPrivateResolverRequired},
      {"a.corp = 010.0.0.1", Dns::kPrivateResolverRequired},
      {"a.corp = 172.32.0.1", Dns::kPrivateResolverRequired},
      {"a.corp = 10.0.0.1, 10.0.0.2, 10.0.0.3, 10.0.0.4", Dns::kPrivateResolverRequired},
      {"a.corp = 10.0.0.1,", Dns::kPrivateResolverRequired},
      {"a.corp = ", Dns::kPrivateResolverRequired},
      {"a.corp = fd00::1", Dns::kPrivateResolverRequired},
      {rules(17), Dns::kTooManyRules},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.error) << c.text;
}

TEST(LocalDnsRules, PrivateResolvers) {
  for (const char* yes : {"10.0.0.1", "10.203.1.1", "172.16.0.1", "172.31.255.255", "192.168.0.1", "169.254.1.1"}) {
    EXPECT_TRUE(Dns::_privateIPv4(yes)) << yes;
  }
  // The check takes the text as it is, so spaces around an address make it fail; parse has to trim
  // a resolver before asking. A leading zero, a missing part and the IPv6-mapped form are refused
  // too.
  for (const char* no : {"10.203.0.1", "10.203.0.255", "172.15.255.255", "172.32.0.1", "192.169.0.1", "169.253.0.1",
                         "8.8.8.8", "010.0.0.1", " 10.0.0.1", "10.0.0.1 ", "10.0.1", "::ffff:10.0.0.1", ""}) {
    EXPECT_FALSE(Dns::_privateIPv4(no)) << no;
  }
}

// The mark has eight characters, so 24 more make 32; with 23 the length is wrong and the id does
// not count. Upper-case letters in the mark are accepted, and a payload without an id is not
// company-managed.
TEST(LocalDnsRules, ACompanyManagedDeviceIsOneOf32CharactersBeginningWithTheMark) {
  const auto device = [](const std::string& id) { return json::Json{{"device_id", id}}; };
  EXPECT_TRUE(Dns::_companyManagedDevice(device("c0b0c0b0" + std::string(24, '1'))));
  EXPECT_TRUE(Dns::_companyManagedDevice(device("C0B0c0b0" + std::string(24, 'f'))));
  EXPECT_FALSE(Dns::_companyManagedDevice(device("c0b0c0b0" + std::string(23, '1'))));
  EXPECT_FALSE(Dns::_companyManagedDevice(device("c0b0c0b1" + std::string(24, '1'))));
  EXPECT_FALSE(Dns::_companyManagedDevice(json::Json::object()));
}

class LocalDnsStoreTest : public testing::AppLoopTest {
 protected:
  // Captures the session as it is at the moment of the call, so a change to `session` shows in the
  // next scope. A test that needs an outdated scope keeps one from before the change.
  AccountRequestScope scope() const { return captureAccountRequestScope(session); }
  // Reads the preference directly, past load and its checks, to see what is really in the store.
  std::optional<std::string> stored(const std::string& key) {
    return await(Preferences::getInstance())->getString(key);
  }
  // Writes past the checks of save, which is how a broken text gets into the store. The owner is
  // appended without escaping, so it has to be one whose key needs none, such as "user-1".
  void store(const std::string& owner, const std::string& text) {
    (void)await(await(Preferences::getInstance())->setString(Dns::kKeyPrefix + owner, text));
  }
  // The second entry is there to show that adding the rules leaves the other options alone.
  channels::EncodableMap options(const std::string& features) {
    channels::EncodableMap o;
    o.set("features", features);
    o.set("battery_saver", true);
    return o;
  }
  // "features" must be present as a text; the result of find is used without a check.
  std::string featuresOf(const channels::EncodableMap& o) { return o.find("features")->get<std::string>(); }

  Session session;
};

TEST_F(LocalDnsStoreTest, RulesAreStoredTrimmedPerAccountAndReadBack) {
  session.owner = "user 1@corp";
  // The owner is percent-encoded in the key: the space becomes %20 and the @ becomes %40.
  EXPECT_EQ(Dns::_key(scope()), "draxo.local_dns.v1.user%201%40corp");
  // An account with nothing stored reads as an empty text and not as an error.
  EXPECT_EQ(await(Dns::load(scope())), "");
  // The text is trimmed at its ends and stored as typed, not in its parsed form, so the user reads
  // back their own spelling.
  settle(Dns::save(scope(), "\n  intranet.corp = 10.1.2.3  \n"));
  EXPECT_EQ(stored("draxo.local_dns.v1.user%201%40corp"), "intranet.corp = 10.1.2.3");
  EXPECT_EQ(await(Dns::load(scope())), "intranet.corp = 10.1.2.3");

  // Another account sees none of them.
  session.owner = "user-2";
  EXPECT_EQ(await(Dns::load(scope())), "");
}

TEST_F(LocalDnsStoreTest, BrokenTextsAndGoneAccountsNeverReachTheStore) {
  auto broken = settle(Dns::save(scope(), "intranet = 10.1.2.3"));
  // The text is checked before the write, so the key stays absent after the failure.
  EXPECT_THROW(broken.value(), LocalDnsFormatError);
  EXPECT_EQ(stored("draxo.local_dns.v1.user-1"), std::nullopt);

  // A stored text that no longer parses raises its format error when read.
  store("user-1", "intranet = 10.1.2.3");
  EXPECT_THROW(settle(Dns::load(scope())).value(), LocalDnsFormatError);

  // A scope whose account changed.
  const AccountRequestScope old = scope();
  // The scope was captured at revision 4 and the session is now at 5, so both save and load refuse
  // it even though the owner is the same.
  ++session.revision;
  EXPECT_THROW(settle(Dns::save(old, "a.corp = 10.0.0.1")).value(), AccountRequestSuperseded);
  EXPECT_THROW(settle(Dns::load(old)).value(), AccountRequestSuperseded);
  // The refused save left the earlier text in place, although the new one was valid.
  EXPECT_EQ(stored("draxo.local_dns.v1.user-1"), "intranet = 10.1.2.3");
}

TEST_F(LocalDnsStoreTest, TheStartOptionsGetTheRulesOnlyWhereTheyApply) {
  // Stored with capitals and a trailing dot on purpose: the options must carry the parsed form,
  // "intranet.corp".
  store("user-1", "Intranet.Corp. = 10.1.2.3");
  const json::Json paid{{"device_id", "dev-1"}, {"profile_type", "paid"}};
  const channels::EncodableMap handed = options(R"({"grant":"g"})");
  // The rules are merged into the JSON text under "features", after the keys already there, and
  // the result is a new map.
  const channels::EncodableMap added = await(Dns::startOptions(handed, scope(), paid));
  EXPECT_EQ(featuresOf(added), R"({"grant":"g","local_dns":[{"domain":"intranet.corp","resolvers":["10.1.2.3"]}]})");
  EXPECT_EQ(*added.find("battery_saver"), channels::EncodableValue(true));
  EXPECT_EQ(featuresOf(handed), R"({"grant":"g"})") << "the options handed in stay as they were";

  // Without features the rules make their own.
  EXPECT_EQ(featuresOf(await(Dns::startOptions({}, scope(), paid))),
            R"({"local_dns":[{"domain":"intranet.corp","resolvers":["10.1.2.3"]}]})");

  // Untouched for a free profile, a company-managed device and a signed-out scope.
  const std::vector<json::Json> untouched = {
      {{"device_id", "dev-1"}, {"profile_type", "free"}},
      {{"device_id", "c0b0c0b0" + std::string(24, 'a')}, {"profile_type", "paid"}},
  };
  // The first payload is exempt by its type. The second is paid and exempt by its device id, which
  // has the mark and 32 characters.
  for (const json::Json& payload : untouched) {
    EXPECT_EQ(featuresOf(await(Dns::startOptions(handed, scope(), payload))), R"({"grant":"g"})") << payload.dump();
  }
  // A signed-out scope is no error here: the options come back unchanged.
  session.owner = "";
  EXPECT_EQ(featuresOf(await(Dns::startOptions(handed, scope(), paid))), R"({"grant":"g"})");
}

TEST_F(LocalDnsStoreTest, AStartOptionFailureReachesTheCaller) {
  store("user-1", "intranet.corp = 10.1.2.3");
  // The payload has no "profile_type", and its absence does not exempt the profile: the rules are
  // still read and merged, which is what brings out the failures below.
  const json::Json paid{{"device_id", "dev-1"}};
  // The features have to be a JSON object to take the rules. "[1]" is valid JSON of the wrong kind
  // and "{" is not JSON; both raise a StateError rather than being replaced.
  EXPECT_THROW(settle(Dns::startOptions(options("[1]"), scope(), paid)).value(), toolkit::async::StateError);
  EXPECT_THROW(settle(Dns::startOptions(options("{"), scope(), paid)).value(), toolkit::async::StateError);
  store("user-1", "intranet = 10.1.2.3");
  EXPECT_THROW(settle(Dns::startOptions(options("{}"), scope(), paid)).value(), LocalDnsFormatError);
  const AccountRequestScope old = scope();
  // The scope turns stale after its capture, so the start options are refused although their
  // features are fine.
  ++session.revision;
  EXPECT_THROW(settle(Dns::startOptions(options("{}"), old, paid)).value(), AccountRequestSuperseded);
}

// The production start path: the driver's native start asks the start options, the local
// DNS rules are added to them, and the runner's "connect" carries them.
class LocalDnsNativeStartTest : public LocalDnsStoreTest {
 protected:
  // The configuration is shared by the class and points at this fixture's runner and clock. The
  // prepared options already carry a grant, so the tests can see the local rules being added to
  // it.
  LocalDnsNativeStartTest() {
    DraxoVPNProtocol::Config config{&runner.appMessenger(), &clock};
    config.native.prepareStartOptions = [](std::string, std::string) {
      return toolkit::async::makeReadyFuture(channels::EncodableMap{{"features", R"({"grant":"g"})"}});
    };
    DraxoVPNProtocol::configure(config);
    driver->serviceId = "svc-1";
  }
  // Clears the shared configuration while the runner still exists: the destructor's body runs
  // before the members are destroyed, so no pointer to the messenger is left for the next test.
  ~LocalDnsNativeStartTest() override { DraxoVPNProtocol::configure({}); }

  std::optional<ConnectResult> start(json::Json payload) {
    DraxoVPNProtocol::NativeStart s{.scope = scope()};
    s.envelope = R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"c2ln"})";
    // Takes the current epoch, so the start belongs to the operation now in force.
    s.generation = DraxoVPNProtocol::operationEpoch();
    s.payload = std::move(payload);
    // A fixed seed of 32 equal bytes gives the same identity on each run.
    s.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 7));
    // An empty result means that the start went through; otherwise it holds the reason it did not.
    return await(driver->_startNative(std::move(s)));
  }
  // Speaks of the latest "connect" alone, so it is read right after the start it belongs to.
  std::string sentFeatures() { return runner.draxo.lastCall("connect")->text("features"); }

  korvel::testing::fakes::FakeRunner runner{executor};
  std::shared_ptr<DraxoVPNProtocol> driver = std::make_shared<DraxoVPNProtocol>();
};

// Two starts on one driver, with a disconnect between them. The second one's features have no
// rules although they are still stored, so nothing carries over from the paid start to the free
// one.
TEST_F(LocalDnsNativeStartTest, TheRunnerReceivesTheRulesInTheFeatures) {
  store("user-1", "intranet.corp = 10.1.2.3, 192.168.1.1");
  EXPECT_EQ(start({{"device_id", "dev-1"}, {"profile_type", "paid"}}), std::nullopt);
  EXPECT_EQ(sentFeatures(),
            R"({"grant":"g","local_dns":[{"domain":"intranet.corp","resolvers":["10.1.2.3","192.168.1.1"]}]})");
  EXPECT_TRUE(await(driver->disconnect()));

  EXPECT_EQ(start({{"device_id", "dev-1"}, {"profile_type", "free"}}), std::nullopt);
  EXPECT_EQ(sentFeatures(), R"({"grant":"g"})") << "a free profile gets none";
  EXPECT_TRUE(await(driver->disconnect()));
}

TEST_F(LocalDnsNativeStartTest, AStoredTextThatNoLongerParsesStopsTheStart) {
  store("user-1", "intranet = 10.1.2.3");
  // Does not go through start, which awaits the result: the failure has to stay in the future to
  // be checked. The lambda is called on the spot just to fill the argument.
  auto started = settle(driver->_startNative([&] {
    DraxoVPNProtocol::NativeStart s{.scope = scope()};
    s.envelope = R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"c2ln"})";
    s.generation = DraxoVPNProtocol::operationEpoch();
    s.payload = json::Json{{"device_id", "dev-1"}};
    s.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 7));
    return s;
  }()));
  EXPECT_THROW(started.value(), LocalDnsFormatError);
  // The rules are read before the runner is asked, so a broken text leaves no connection to undo.
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

}  // namespace
}  // namespace korvel::app
