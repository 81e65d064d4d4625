#include "platform/toolkit/io/net/resolver_retries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::toolkit::io::net {
namespace {

using std::chrono::seconds;

TEST(ResolverRetriesTest, ReadsTheOptionsAsTheCLibraryDoes) {
  struct Case {
    std::string conf;
    const char* variable;
    ResolverRetries expected;
  };
  const std::vector<Case> cases{
      {"nameserver 10.0.0.1\n", nullptr, {seconds(5), 2}},
      {"options timeout:1 attempts:1\n", nullptr, {seconds(1), 1}},
      {"options\ttimeout:3\nsearch a.test\noptions attempts:4 ndots:2\n", nullptr, {seconds(3), 4}},
      {"options timeout:1\noptions timeout:7\n", nullptr, {seconds(7), 2}},  // the last wins
      {"options timeout:99 attempts:9\n", nullptr, {seconds(30), 5}},       // the C library's caps
      {"options timeout:x attempts:\n", nullptr, {seconds(5), 2}},
      {"optionstimeout:1\n# options timeout:1\n", nullptr, {seconds(5), 2}},
      {"options timeout:2 attempts:3\n", "timeout:4", {seconds(4), 3}},  // the variable comes last
  };
  for (const Case& c : cases) EXPECT_EQ(resolverRetries(c.conf, c.variable), c.expected) << c.conf;
}

}  // namespace
}  // namespace korvel::toolkit::io::net
