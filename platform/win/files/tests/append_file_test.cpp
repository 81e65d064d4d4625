/*
 * Checks how FilePort opens files for append, once over the simulated Windows file system and once
 * over the real Linux one, and how joinPath picks a separator. The simulated tests drive the port
 * and the SimFileSystem facet of one SimHost together: the facet sets up folders, denials and
 * failures and shows the resulting bytes, while the port does the opens. An open file holds its
 * share mode until it is closed, so the order of opens and closes decides the expected errors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/time/virtual_clock.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/path_text.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The separator comes from the folder's own text, and a root that already ends in one gets no
// second, so "/" and "vpn" give "/vpn".
TEST(PathTextTest, ChildPathsTakeTheFolderSeparator) {
  EXPECT_EQ(joinPath("C:\\Program Files\\KorvelVPN", "vpn"), "C:\\Program Files\\KorvelVPN\\vpn");
  EXPECT_EQ(joinPath("C:\\", "vpn"), "C:\\vpn");
  EXPECT_EQ(joinPath("C:/Program Files/KorvelVPN", "vpn"), "C:/Program Files/KorvelVPN/vpn");
  EXPECT_EQ(joinPath("/opt/korvelvpn", "vpn"), "/opt/korvelvpn/vpn");
  EXPECT_EQ(joinPath("/", "vpn"), "/vpn");
}

class SimAppendTest : public ::testing::Test {
 protected:
  SimAppendTest() { fs.addFolder("C:\\App\\vpn"); }
  time::VirtualClock clock;
  sim::SimHost host{clock};
  // Hides the namespace alias fs inside the fixture and its tests. Members initialize in
  // declaration order, so clock, host, fs and port must stay in this sequence.
  sim::SimFileSystem& fs = host.facet<sim::SimFileSystem>();
  std::unique_ptr<FilePort> port = makeSimFilePort(host);
  const std::string path = "C:\\App\\vpn\\bridge.log";
};

TEST_F(SimAppendTest, AppendsToWhatIsThereAndSharesReadingOnly) {
  fs.putFile(path, bytes("old\n"));
  auto opened = port->openForAppend(path, FileShare::read);
  ASSERT_EQ(opened.error, FileError::none);
  EXPECT_EQ(opened.file->write(bytes("new\n")).written, 4u);
  EXPECT_EQ(fs.read(path), bytes("old\nnew\n"));

  // Others may read it; nobody may write, delete or rename it while it is open.
  EXPECT_EQ(fs.openByOther(path, sim::FileAccess::read), FileError::none);
  EXPECT_EQ(fs.openByOther(path, sim::FileAccess::write), FileError::sharingViolation);
  // The second open offers full sharing and is still refused, because the first one shares reading
  // only.
  EXPECT_EQ(port->openForAppend(path, FileShare::readWrite).error, FileError::sharingViolation);
  EXPECT_EQ(port->remove(path), FileError::sharingViolation);
  EXPECT_EQ(port->moveReplace(path, "C:\\App\\vpn\\other.log"), FileError::sharingViolation);

  EXPECT_EQ(opened.file->close(), FileError::none);
  EXPECT_EQ(fs.openByOther(path, sim::FileAccess::write), FileError::none);
  EXPECT_EQ(port->remove(path), FileError::none);
}

TEST_F(SimAppendTest, CreatesAMissingFileButNotInAMissingOrClosedFolder) {
  auto opened = port->openForAppend(path, FileShare::readWrite);
  ASSERT_EQ(opened.error, FileError::none);
  EXPECT_EQ(fs.read(path), Bytes{});
  // Two opens that both share writing may append side by side.
  auto second = port->openForAppend(path, FileShare::readWrite);
  ASSERT_EQ(second.error, FileError::none);
  // The later open writes first, so the result "ba" follows the order of writes, not of opens.
  second.file->write(bytes("b"));
  opened.file->write(bytes("a"));
  EXPECT_EQ(fs.read(path), bytes("ba"));

  EXPECT_EQ(port->openForAppend("C:\\Nowhere\\x.log", FileShare::read).error, FileError::notFound);
  fs.addFolder("C:\\Locked");
  fs.denyWrites("C:\\Locked");
  EXPECT_EQ(port->openForAppend("C:\\Locked\\x.log", FileShare::read).error, FileError::accessDenied);
  // The folder exists and accepts files, so the error can only come from the injected failure.
  fs.failNext(sim::FileOp::openForAppend, FileError::ioError);
  EXPECT_EQ(port->openForAppend("C:\\App\\vpn\\y.log", FileShare::read).error, FileError::ioError);
}

TEST(LinuxAppendTest, AppendsWithoutFollowingALink) {
  // mkdtemp overwrites the XXXXXX in place, so the template must be a mutable string.
  std::string base = (fs::temp_directory_path() / "korvel-append-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  const fs::path folder = base;
  auto port = makeLinuxFilePort();
  {
    std::ofstream(folder / "a.log") << "old\n";
  }
  auto opened = port->openForAppend((folder / "a.log").string(), FileShare::read);
  ASSERT_EQ(opened.error, FileError::none);
  opened.file->write(bytes("new\n"));
  opened.file->close();
  std::ifstream in(folder / "a.log", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\nnew\n");

  fs::create_symlink(folder / "a.log", folder / "link.log");
  // Only some failure is required here; the exact error is left open.
  EXPECT_NE(port->openForAppend((folder / "link.log").string(), FileShare::read).error, FileError::none);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace korvel::platform::win
