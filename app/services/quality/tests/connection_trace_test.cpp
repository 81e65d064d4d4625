// Reading an exit's trace reply: the last "ip" and "loc" lines, trimmed; a reply without a
// usable address gives nothing.

#include "app/services/quality/connection_check/connection_trace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::app {
namespace {

struct TraceCase {
  const char* name;
  std::string reply;
  std::optional<ConnectionTrace> expected;
  friend void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionTraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ConnectionTraceTest, ReadsTheAddressAndCountry) {
  EXPECT_EQ(ConnectionTrace::parse(GetParam().reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ConnectionTraceTest,
    ::testing::Values(
        TraceCase{"both_trimmed", "fl=1\n ip = 203.0.113.7 \r\nloc=\tNL\nuag=x\n", ConnectionTrace{"203.0.113.7", "NL"}},
        TraceCase{"blank_ip_no_loc", "ip=   \nts=1\n", std::nullopt},
        TraceCase{"no_loc_line", "ip=2001:db8::1", ConnectionTrace{"2001:db8::1", ""}},
        TraceCase{"last_lines_win", "ip=198.51.100.1\nloc=DE\nip=198.51.100.2\nloc=FR\n",
                  ConnectionTrace{"198.51.100.2", "FR"}},
        TraceCase{"a_later_blank_ip_wins", "ip=198.51.100.1\nip=\n", std::nullopt},
        TraceCase{"value_keeps_later_equals", "ip=a=b\n", ConnectionTrace{"a=b", ""}},
        TraceCase{"line_starting_with_equals_ignored", "=ip=1.2.3.4\nip=5.6.7.8", ConnectionTrace{"5.6.7.8", ""}},
        TraceCase{"keys_are_case_sensitive", "IP=1.2.3.4\n", std::nullopt},
        TraceCase{"empty", "", std::nullopt},
        TraceCase{"html_page", "<html><body>ip: 1.2.3.4</body></html>", std::nullopt}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::app
