#include "native/draxo/localnet/local_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::localnet {
namespace {

struct NameCase {
  std::string name;
  std::vector<std::string> suffixes;
  localNameKind kind;
};

class ClassifyLocalNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClassifyLocalNameTest, Routes) {
  const NameCase& c = GetParam();
  EXPECT_EQ(classifyLocalName(c.name, c.suffixes), c.kind) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClassifyLocalNameTest,
    ::testing::Values(NameCase{"", {}, localNameKind::nameTunnel}, NameCase{"printer", {}, localNameKind::nameLocal},
                      NameCase{"nas.lan", {}, localNameKind::nameLocal},
                      NameCase{"router.home.arpa", {}, localNameKind::nameLocal},
                      NameCase{"lan", {}, localNameKind::nameLocal},
                      NameCase{"build.corp", {}, localNameKind::nameLocal},
                      NameCase{"box.fritz.box", {}, localNameKind::nameLocal},
                      NameCase{"xlan.example", {}, localNameKind::nameTunnel},
                      NameCase{"1.1.168.192.in-addr.arpa", {}, localNameKind::nameLocal},
                      NameCase{"168.192.in-addr.arpa", {}, localNameKind::nameTunnel},
                      NameCase{"20.172.in-addr.arpa", {}, localNameKind::nameTunnel},
                      NameCase{"5.20.172.in-addr.arpa", {}, localNameKind::nameLocal},
                      NameCase{"5.32.172.in-addr.arpa", {}, localNameKind::nameTunnel},
                      NameCase{"8.8.8.8.in-addr.arpa", {}, localNameKind::nameTunnel},
                      NameCase{"host.corp.example", {"corp.example"}, localNameKind::nameLocalAfter},
                      NameCase{"corp.example", {"corp.example"}, localNameKind::nameLocalAfter},
                      NameCase{"xcorp.example", {"corp.example"}, localNameKind::nameTunnel},
                      NameCase{"nas.lan", {"lan"}, localNameKind::nameLocal},
                      NameCase{"www.example.com", {"corp.example"}, localNameKind::nameTunnel}));

struct AddressCase {
  std::string address;
  bool local;
};

class IsLocalAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(IsLocalAddressTest, Classifies) {
  const AddressCase& c = GetParam();
  auto ip = netstack::IpAddress::parse(c.address);
  ASSERT_TRUE(ip) << c.address;
  EXPECT_EQ(isLocalAddress(*ip), c.local) << c.address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, IsLocalAddressTest,
                         ::testing::Values(AddressCase{"10.0.0.1", true}, AddressCase{"10.203.0.1", false},
                                           AddressCase{"10.203.0.255", false}, AddressCase{"10.203.1.5", true},
                                           AddressCase{"172.16.0.1", true}, AddressCase{"172.31.255.255", true},
                                           AddressCase{"172.32.0.1", false}, AddressCase{"192.168.1.1", true},
                                           AddressCase{"169.254.3.4", true}, AddressCase{"8.8.8.8", false},
                                           AddressCase{"127.0.0.1", false}, AddressCase{"::ffff:192.168.1.1", true},
                                           AddressCase{"::ffff:10.203.0.1", false}, AddressCase{"fe80::1", false},
                                           AddressCase{"fd00::1", false}));

struct CoverCase {
  std::string address;
  bool covered;
};

class CoversTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoversTest, NeedsAnAddressLiteralWithPort) {
  EXPECT_EQ(coversLocalAddress(GetParam().address), GetParam().covered) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, CoversTest,
                         ::testing::Values(CoverCase{"192.168.1.10:445", true}, CoverCase{"192.168.1.10", false},
                                           CoverCase{"nas.lan:445", false}, CoverCase{"10.203.0.1:53", false},
                                           CoverCase{"[::ffff:10.0.0.2]:80", true}, CoverCase{"8.8.8.8:53", false},
                                           CoverCase{"", false}));

struct SuffixCase {
  std::string suffix;
  bool usable;
};

class UsableSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(UsableSuffixTest, Accepts) { EXPECT_EQ(usableSuffix(GetParam().suffix), GetParam().usable) << GetParam().suffix; }

INSTANTIATE_TEST_SUITE_P(Suffixes, UsableSuffixTest,
                         ::testing::Values(SuffixCase{"", false}, SuffixCase{"lan", true}, SuffixCase{"corp", true},
                                           SuffixCase{"office", false}, SuffixCase{"corp.example", true},
                                           SuffixCase{std::string(250, 'a') + ".com", false},
                                           SuffixCase{std::string(249, 'a') + ".com", true}));

TEST(NormalizeNameTest, TrimsLowersAndDropsOneDot) {
  EXPECT_EQ(normalizeName("  Host.Corp.LAN. \t"), "host.corp.lan");
  EXPECT_EQ(normalizeName("a.."), "a.");
  EXPECT_EQ(normalizeName("."), "");
}

}  // namespace
}  // namespace korvel::core::localnet
