#include "native/draxo/sshcarrier/ports/port_lists.h"
#include "native/draxo/startopts/start_options.h"

#include <gtest/gtest.h>

namespace korvel::core::ports {
namespace {

using Ports = std::vector<std::string>;

class PortListsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetCarrierFallbackPorts(""); }
};

TEST_F(PortListsTest, CustomTextKeepsCanonicalPortsAndAddsTwentyTwo) {
  struct Case {
    const char* text;
    Ports ports;
    bool only22;
  };
  const std::vector<Case> cases{
      {"443, 0443, 70000, only22", {"443", "22"}, false},
      {"8443,8443", {"8443", "22"}, false},
      {" 2083 ,22, 443 ", {"2083", "22", "443"}, false},
      {"only22", {"22"}, true},
      {"22", {"22"}, true},
      {"+443,-1,0,65536,abc", carrierFallbackPorts(), false},
      {"auto", carrierFallbackPorts(), false},
      {"multi", carrierFallbackPorts(), false},
      {"  ", carrierFallbackPorts(), false},
      {"65535", {"65535", "22"}, false},
  };
  for (const auto& c : cases) {
    SetCarrierFallbackPorts("443");
    SetCarrierFallbackPorts(c.text);
    const ActivePorts active = activeCarrierPorts();
    EXPECT_EQ(active.ports, c.ports) << c.text;
    EXPECT_EQ(active.only22, c.only22) << c.text;
  }
}

TEST_F(PortListsTest, DefaultListIsInItsOrder) {
  EXPECT_EQ(carrierFallbackPorts(), (Ports{"2083", "2087", "2096", "8443", "8880", "24443", "44443", "22"}));
  EXPECT_FALSE(activeCarrierPorts().only22);
}

TEST_F(PortListsTest, StartOptionsPortsApplyOnlyWhenNamed) {
  struct Case {
    const char* options;
    Ports ports;
  };
  const Ports custom{"8443", "22"};
  const std::vector<Case> cases{
      {R"({"carrier_ports":["443","2083"]})", {"443", "2083", "22"}},
      {R"({"carrier_ports":["22"]})", {"22"}},
      {R"({"carrier_ports":[]})", carrierFallbackPorts()},
      {R"({"carrier_ports":null})", custom},
      {R"({"battery_saver":true})", custom},
      {R"({"carrier_ports":[443]})", custom},
      {R"({"carrier_ports":"443"})", custom},
      {R"({"carrier_ports":["443"],"carrier_ports":["2083"]})", custom},
      {R"(["443"])", custom},
      {"not json", custom},
      {"", custom},
  };
  for (const auto& c : cases) {
    SetCarrierFallbackPorts("8443");
    applyGrantCarrierPorts(c.options);
    EXPECT_EQ(activeCarrierPorts().ports, c.ports) << c.options;
  }
}

TEST_F(PortListsTest, OversizeStartOptionsAreIgnored) {
  SetCarrierFallbackPorts("8443");
  std::string text = R"({"carrier_ports":["443"],"pad":")" + std::string(startopts::kMaxStartOptionsBytes, 'x') + "\"}";
  applyGrantCarrierPorts(text);
  EXPECT_EQ(activeCarrierPorts().ports, (Ports{"8443", "22"}));
}

}  // namespace
}  // namespace korvel::core::ports
