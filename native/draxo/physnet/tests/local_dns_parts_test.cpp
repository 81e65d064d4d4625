#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "native/draxo/physnet/compose.h"
#include "native/draxo/physnet/resolvers.h"
#include "native/draxo/physnet/system_suffixes.h"

namespace korvel::core::physnet {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

TEST(ResolversTest, KeepsIpv4AndMappedInOrderWithDuplicates) {
  const std::vector<std::vector<std::byte>> raw = {
      bytes({192, 168, 1, 1}),
      bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),          // IPv6: dropped
      {},                                                                              // empty entry
      bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 1, 2}),              // mapped
      bytes({192, 168, 1, 1}),                                                         // twice
      bytes({1, 2, 3}),                                                                // malformed
  };
  EXPECT_EQ(Resolvers(raw), (std::vector<std::string>{"192.168.1.1", "192.168.1.2", "192.168.1.1"}));
}

TEST(ResolversTest, OnlyIpv6GivesNone) {
  EXPECT_TRUE(Resolvers({bytes({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})}).empty());
}

using Registry = std::map<std::pair<std::string, std::string>, std::string>;

RegistryReader readerOver(const Registry& registry, std::vector<std::string>* reads = nullptr) {
  return [&registry, reads](std::string_view path, std::string_view name) -> std::optional<std::string> {
    if (reads) reads->push_back(std::string(path) + "|" + std::string(name));
    auto it = registry.find({std::string(path), std::string(name)});
    if (it == registry.end()) return std::nullopt;
    return it->second;
  };
}

const std::string kParams = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const std::string kPolicy = "SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient";

struct SuffixCase {
  std::string name;
  Registry registry;
  std::vector<std::string> want;
};

class SystemSuffixesTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(SystemSuffixesTest, ReadsKeysInOrder) {
  EXPECT_EQ(SystemSuffixes(readerOver(GetParam().registry)), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemSuffixesTest,
    ::testing::ValuesIn(std::vector<SuffixCase>{
        {"nothing", {}, {}},
        {"search_list_split", {{{kParams, "SearchList"}, "a.test, b.test;c.test"}}, {"a.test", "b.test", "c.test"}},
        {"only_separators", {{{kParams, "SearchList"}, " ,; ,"}}, {}},
        {"value_order_then_key_order",
         {{{kPolicy, "Domain"}, "pol.test"},
          {{kParams, "SearchList"}, "s.test"},
          {{kParams, "NV Domain"}, "nv.test"},
          {{kParams, "Domain"}, "d.test"}},
         {"d.test", "nv.test", "s.test", "pol.test"}},
        {"missing_first_key_still_reads_second", {{{kPolicy, "SearchList"}, "x.test"}}, {"x.test"}},
        {"nothing_deduplicated_or_lowered",
         {{{kParams, "Domain"}, "Corp.Test"}, {{kPolicy, "Domain"}, "Corp.Test"}},
         {"Corp.Test", "Corp.Test"}},
    }),
    [](const auto& info) { return info.param.name; });

TEST(SystemSuffixesTest, ReadsSixValues) {
  Registry none;
  std::vector<std::string> reads;
  SystemSuffixes(readerOver(none, &reads));
  EXPECT_EQ(reads.size(), 6u);
  EXPECT_EQ(reads.front(), kParams + "|Domain");
  EXPECT_EQ(reads.back(), kPolicy + "|SearchList");
}

TEST(ComposeTest, JoinsServersAndBothSuffixLists) {
  const auto composed = Compose({"192.168.1.1", "192.168.1.2"}, {"home.test", "corp.test"},
                                {"a.test", "b.test", "c.test", "corp.test"});
  EXPECT_EQ(composed.servers, "192.168.1.1,192.168.1.2");
  EXPECT_EQ(composed.suffixes, "home.test,corp.test,a.test,b.test,c.test,corp.test");
}

TEST(ComposeTest, EmptyListsGiveEmptyStrings) {
  EXPECT_EQ(Compose({}, {}, {}), (LocalDNS{}));
  EXPECT_EQ(Compose({}, {}, {"a.test"}).suffixes, "a.test");
}

}  // namespace
}  // namespace korvel::core::physnet
