#include "native/draxo/appowner/match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::appowner {
namespace {

netstack::IpAddress ip(const char* text) { return *netstack::IpAddress::parse(text); }

Socket tcp(const char* local, std::uint16_t lport, const char* remote, std::uint16_t rport, std::uint32_t pid) {
  return {.Proto = protoTCP, .Local = {ip(local), lport}, .Remote = {ip(remote), rport}, .PID = pid};
}

Socket udp(const char* local, std::uint16_t lport, std::uint32_t pid) {
  return {.Proto = protoUDP, .Local = {ip(local), lport}, .PID = pid};
}

struct Case {
  std::string name;
  std::vector<Socket> rows;
  int proto;
  Endpoint local;
  std::optional<Endpoint> remote;
  std::optional<std::uint32_t> want;
};

class MatchTest : public ::testing::TestWithParam<Case> {};

TEST_P(MatchTest, FindsTheOwner) {
  const auto& c = GetParam();
  EXPECT_EQ(match(c.rows, c.proto, c.local, c.remote), c.want);
}

const Endpoint kLocal{ip("10.203.0.2"), 50000};
const Endpoint kRemote{ip("203.0.113.7"), 443};

INSTANTIATE_TEST_SUITE_P(
    Table, MatchTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"tcp_exact", {tcp("10.203.0.2", 50000, "203.0.113.7", 443, 11)}, protoTCP, kLocal, kRemote, 11},
        {"tcp_dual_stack_mapped_row",
         {tcp("::ffff:10.203.0.2", 50000, "::ffff:203.0.113.7", 443, 12)}, protoTCP, kLocal, kRemote, 12},
        {"tcp_other_remote_port", {tcp("10.203.0.2", 50000, "203.0.113.7", 80, 11)}, protoTCP, kLocal, kRemote,
         std::nullopt},
        {"tcp_listener_is_not_the_flow", {tcp("0.0.0.0", 50000, "0.0.0.0", 0, 11)}, protoTCP, kLocal, kRemote,
         std::nullopt},
        {"tcp_unparsed_destination", {tcp("10.203.0.2", 50000, "203.0.113.7", 443, 11)}, protoTCP, kLocal,
         std::nullopt, std::nullopt},
        {"protocol_must_match", {udp("10.203.0.2", 50000, 5)}, protoTCP, kLocal, kRemote, std::nullopt},
        {"udp_exact_beats_earlier_wildcard", {udp("0.0.0.0", 50000, 1), udp("10.203.0.2", 50000, 2)}, protoUDP,
         kLocal, std::nullopt, 2},
        {"udp_one_wildcard_owner", {udp("0.0.0.0", 50000, 3)}, protoUDP, kLocal, std::nullopt, 3},
        {"udp_ipv6_wildcard_serves_ipv4", {udp("::", 50000, 4)}, protoUDP, kLocal, std::nullopt, 4},
        {"udp_dual_stack_wildcards_of_one_process", {udp("0.0.0.0", 50000, 4), udp("::", 50000, 4)}, protoUDP,
         kLocal, std::nullopt, 4},
        // Several processes share the port on the wildcard address: the flow's owner cannot
        // be told, so none is named rather than the first.
        {"udp_wildcards_of_two_processes", {udp("0.0.0.0", 50000, 4), udp("::", 50000, 5)}, protoUDP, kLocal,
         std::nullopt, std::nullopt},
        {"udp_other_port", {udp("0.0.0.0", 50001, 3)}, protoUDP, kLocal, std::nullopt, std::nullopt},
        {"udp_other_specific_address", {udp("10.203.0.9", 50000, 3)}, protoUDP, kLocal, std::nullopt,
         std::nullopt},
    }),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::core::appowner
