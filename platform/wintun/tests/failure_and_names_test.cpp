/*
 * Checks that failures keep their code and text when wrapped, and that adapter names map to valid,
 * repeatable interface names without collisions among the listed cases.
 */
#include "platform/wintun/failure.h"
#include "platform/wintun/interface_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvel::platform::wintun {
namespace {

TEST(WintunFailure, CarriesItsCodeThroughWrappersAndReadsAsTheSystemText) {
  const auto busy = installationMutexBusy();
  EXPECT_EQ(busy.message(), "Failed to take device installation mutex: The wait operation timed out.");
  // Wrapping adds context around the failure; isFailure() must still find the code inside.
  const auto wrapped = busy.wrap("draxo: create wintun adapter");
  EXPECT_TRUE(isFailure(wrapped, FailureCode::waitTimeout));
  EXPECT_FALSE(isFailure(wrapped, FailureCode::noMoreItems));
  EXPECT_EQ(failure(FailureCode::noMoreItems).message(), "No more data is available.");
  // Codes also map to general error kinds, so callers can test for a closed session without
  // knowing the system code.
  EXPECT_TRUE(runtime::is(failure(FailureCode::handleEof), runtime::ErrorKind::closed));
  EXPECT_TRUE(runtime::is(failure(FailureCode::invalidParameter), runtime::ErrorKind::invalidArgument));
}

TEST(LinuxInterfaceName, MapsEveryAdapterNameToAValidDistinctInterfaceName) {
  struct Case {
    const char* adapter;
    const char* expected;  // nullptr: only validity is checked
  };
  // The two long names share the start "korvelvpn-", so only the hash digits keep them apart.
  // "exactly15bytes!" becomes "exactly15bytes-", which fits in 15 bytes and gets no hash.
  const Case cases[] = {
      {"KorvelVPN DRAXO", "korvel-draxo"},
      {"KorvelVPN", "korvel"},
      {"tun7", "tun7"},               // valid already
      {"kv-e2e_1.a", "kv-e2e_1.a"},   // valid already
      {"My Adapter", "my-adapter"},   // blanks become one dash
      {"a  / :b", "a-b"},
      {"KorvelVPN DRAXO second adapter", nullptr},
      {"KorvelVPN DRAXO second adapter 2", nullptr},
      {"exactly15bytes!", nullptr},
  };
  std::set<std::string> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adapter);
    const std::string name = linuxInterfaceName(c.adapter);
    EXPECT_TRUE(validInterfaceName(name)) << name;
    EXPECT_LE(name.size(), kMaxInterfaceName);
    if (c.expected) {
      EXPECT_EQ(name, c.expected);
    }
    // insert() reports false when an earlier case already produced the same name.
    EXPECT_TRUE(seen.insert(name).second) << "collision: " << name;
    EXPECT_EQ(linuxInterfaceName(c.adapter), name);  // stable
  }
  EXPECT_EQ(linuxInterfaceName(""), "");
  // This name has 16 bytes, one over the limit.
  EXPECT_FALSE(validInterfaceName("sixteen-bytes-xx"));
  EXPECT_FALSE(validInterfaceName(".."));
}

}  // namespace
}  // namespace korvel::platform::wintun
