#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/errors/win32_error.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;
constexpr auto hklm = RegistryHive::localMachine;
const std::string kKey = "SOFTWARE\\KorvelVPN";

// A scratch folder holding the store, removed afterwards.
class LinuxRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "korvel-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    store = folder / "state" / "registry.json";
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
  fs::path store;
};

// A record written before the program dies is there for the next start, of every kind of
// value, and a deleted one is gone; the current user's values are not kept.
TEST_F(LinuxRegistryTest, TheLocalMachinesValuesOutliveTheProgram) {
  {
    auto port = makeLinuxRegistryPort(store);
    ASSERT_EQ(port->setValue(hklm, kKey, "DraxoCarrierRoutes", std::vector<std::string>{"a", "b"}), 0u);
    ASSERT_EQ(port->setValue(hklm, kKey, "DnsOverride", std::string("{\"if\":1}")), 0u);
    ASSERT_EQ(port->setValue(hklm, kKey, "Count", std::uint32_t{7}), 0u);
    ASSERT_EQ(port->setValue(hklm, kKey, "Bytes", RegistryBinary{0, 255, 3}), 0u);
    ASSERT_EQ(port->setValue(hklm, kKey, "Gone", std::string("x")), 0u);
    ASSERT_EQ(port->deleteValue(hklm, kKey, "Gone"), 0u);
    ASSERT_EQ(port->setValue(RegistryHive::currentUser, kKey, "Mine", std::string("y")), 0u);
    // No shutdown of any kind: the port is simply dropped, as a killed process drops it.
  }
  struct stat info {};
  ASSERT_EQ(::stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto next = makeLinuxRegistryPort(store);
  EXPECT_EQ(next->readMultiString(hklm, kKey, "DraxoCarrierRoutes"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(next->readString(hklm, "software\\korvelvpn", "dnsoverride"), "{\"if\":1}");
  EXPECT_EQ(next->readDword(hklm, kKey, "Count"), 7u);
  EXPECT_EQ(next->queryValue(hklm, kKey, "Bytes", 16).value, RegistryValue(RegistryBinary{0, 255, 3}));
  EXPECT_EQ(next->queryValue(hklm, kKey, "Gone", 16).error, code(Win32Error::fileNotFound));
  EXPECT_FALSE(next->readString(RegistryHive::currentUser, kKey, "Mine"));
}

// A store that is damaged, too large or not ours starts the registry empty, and the next
// write replaces it with a good one.
TEST_F(LinuxRegistryTest, ADamagedStoreStartsEmpty) {
  const std::string cases[] = {"{\"values\":[{\"hive\":", "[1,2]", std::string(2 * 1024 * 1024, ' ') + "{}",
                               "{\"values\":[{\"hive\":\"local_machine\",\"key\":\"k\",\"name\":\"n\",\"dword\":-1}]}"};
  for (const std::string& text : cases) {
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary | std::ios::trunc) << text;
    auto port = makeLinuxRegistryPort(store);
    EXPECT_FALSE(port->readDword(hklm, "k", "n")) << text.substr(0, 40);
    ASSERT_EQ(port->setValue(hklm, kKey, "After", std::uint32_t{1}), 0u);
    EXPECT_EQ(makeLinuxRegistryPort(store)->readDword(hklm, kKey, "After"), 1u) << text.substr(0, 40);
  }
}

TEST_F(LinuxRegistryTest, WithoutAStoreValuesStayInMemory) {
  ASSERT_EQ(makeLinuxRegistryPort()->setValue(hklm, kKey, "Name", std::uint32_t{1}), 0u);
  EXPECT_FALSE(makeLinuxRegistryPort()->readDword(hklm, kKey, "Name"));
}

}  // namespace
}  // namespace korvel::platform::win
