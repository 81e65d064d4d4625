/*
 * Exercises the file port on a real temporary folder and on the simulated host, together with the
 * path text helpers both kinds of path go through. The Linux tests compare the port's answers with
 * what std::filesystem and streams see on disk; the simulated ones compare them with the
 * SimFileSystem facet behind the port. A further test checks that the simulated files, shell,
 * registry and scheduler match names by one case rule. Replacing a file follows a fixed order
 * throughout: create a temporary file exclusively, write, flush, close, then move it over the
 * target.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/time/virtual_clock.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/path_text.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/registry/sim_registry.h"
#include "platform/win/scheduler/sim_task_scheduler.h"
#include "platform/win/shell/sim_shell.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own fixture object and so its own folder, removed again in the destructor.
class LinuxFilePortTest : public ::testing::Test {
 protected:
  LinuxFilePortTest() {
    std::string base = (fs::temp_directory_path() / "korvel-files-XXXXXX").string();
    // EXPECT rather than ASSERT, since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
  }
  ~LinuxFilePortTest() override {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

  fs::path folder;
  std::unique_ptr<FilePort> port = makeLinuxFilePort();
};

TEST_F(LinuxFilePortTest, CreatesExclusivelyWritesAndReplacesInOneStep) {
  const auto tmp = (folder / "a.tmp").string();
  const auto target = (folder / "a.txt").string();
  // The unnamed stream is destroyed at the end of the statement, so "old" is on disk before the
  // port touches the folder.
  std::ofstream(target) << "old";

  auto created = port->createNew(tmp);
  ASSERT_EQ(created.error, FileError::none);
  EXPECT_EQ(port->createNew(tmp).error, FileError::exists);
  const Bytes data = bytes("new content");
  auto written = created.file->write(data);
  EXPECT_EQ(written.error, FileError::none);
  EXPECT_EQ(written.written, data.size());
  EXPECT_EQ(created.file->flush(), FileError::none);
  EXPECT_EQ(created.file->close(), FileError::none);
  // Closing twice is allowed: the second call also reports none.
  EXPECT_EQ(created.file->close(), FileError::none);
  // Nothing written to the temporary file shows in the target until moveReplace.
  EXPECT_EQ(contents(target), "old");

  EXPECT_EQ(port->moveReplace(tmp, target), FileError::none);
  EXPECT_EQ(contents(target), "new content");
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_EQ(port->remove(tmp), FileError::notFound);
  EXPECT_EQ(port->remove(target), FileError::none);
  EXPECT_EQ(port->createNew((folder / "missing" / "x").string()).error, FileError::notFound);
}

// A result is truncated only when bytes remain past the bound. With ten bytes in the file, bound 4
// gives "0123" and true, bound 10 gives the whole text and false, and bound 0 gives no bytes but
// true, still without an error.
TEST_F(LinuxFilePortTest, ReadsAtMostTheBoundFromTheStartAndSaysWhetherMoreIsThere) {
  const auto path = (folder / "tool.log").string();
  std::ofstream(path) << "0123456789";
  struct Case {
    std::size_t bound;
    const char* read;
    bool truncated;
  };
  for (const Case c : {Case{4, "0123", true}, Case{10, "0123456789", false}, Case{64, "0123456789", false},
                       Case{0, "", true}}) {
    const ReadResult result = port->readUpTo(path, c.bound);
    EXPECT_EQ(result.error, FileError::none) << c.bound;
    EXPECT_EQ(result.bytes, bytes(c.read)) << c.bound;
    EXPECT_EQ(result.truncated, c.truncated) << c.bound;
  }
  // Read while another open appends to it, as a tool writing its log does.
  auto appending = port->openForAppend(path, FileShare::read);
  ASSERT_EQ(appending.error, FileError::none);
  // The appending file stays open and unflushed, so the read below must see bytes as soon as write
  // returns.
  appending.file->write(bytes("ab"));
  EXPECT_EQ(port->readUpTo(path, 64).bytes, bytes("0123456789ab"));
  EXPECT_EQ(port->readUpTo((folder / "missing.log").string(), 64).error, FileError::notFound);
}

// The link dangles: its target does not exist. A create that followed it would succeed and make
// "elsewhere", so the test checks both the error and that no such file appeared.
TEST_F(LinuxFilePortTest, DoesNotCreateThroughALink) {
  const auto link = folder / "link";
  fs::create_symlink(folder / "elsewhere", link);
  EXPECT_NE(port->createNew(link.string()).error, FileError::none);
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

TEST_F(LinuxFilePortTest, FoldersOpenToOthersCountAsWritable) {
  EXPECT_FALSE(port->isWritableByNonAdministrators("/"));
  // A folder's own rights matter only when everything above it is safe: compare with the base.
  const bool base = port->isWritableByNonAdministrators(folder.string());
  struct Case {
    const char* name;
    fs::perms perms;
    bool writable;
  };
  // Write permission for the group (0775) or for others (0757) is enough to count as writable, and
  // the sticky bit does not excuse the folder itself. The other two modes add nothing, so their
  // answer is that of the folders above.
  const std::vector<Case> cases = {
      {"private", fs::perms(0700), base},
      {"readable", fs::perms(0755), base},
      {"group", fs::perms(0775), true},
      {"others", fs::perms(0757), true},
      {"sticky", fs::perms(01777), true},
  };
  for (const auto& c : cases) {
    const auto dir = folder / c.name;
    fs::create_directory(dir);
    // Set separately because the mode of a newly created folder is cut down by the umask; this
    // call applies the exact bits.
    fs::permissions(dir, c.perms);
    EXPECT_EQ(port->isWritableByNonAdministrators(dir.string()), c.writable) << c.name;
    // A folder below it inherits the answer.
    fs::create_directory(dir / "bin");
    fs::permissions(dir / "bin", fs::perms(0755));
    // The sticky folder is the exception. Others can add entries to it but cannot rename or delete
    // a "bin" they do not own, so bin falls back to the base answer, while bin under "group" stays
    // writable despite its own 0755.
    EXPECT_EQ(port->isWritableByNonAdministrators((dir / "bin").string()), c.perms == fs::perms(01777) ? base : c.writable)
        << c.name << "/bin";
  }
  // Owned by another ordinary user.
  if (::geteuid() == 0) {
    const auto dir = folder / "theirs";
    fs::create_directory(dir);
    ASSERT_EQ(::chown(dir.c_str(), 4321, 4321), 0);
    EXPECT_TRUE(port->isWritableByNonAdministrators(dir.string()));
  }
  // A path that does not exist counts as writable, so callers get the cautious answer when nothing
  // can be inspected.
  EXPECT_TRUE(port->isWritableByNonAdministrators((folder / "missing").string()));
}

// A parent that is a root keeps its separator, and a bare name has an empty parent. The stem ends
// at the last dot, so "My.Tool.lnk" gives "My.Tool", but a leading dot belongs to the name and
// ".hidden" stays whole.
TEST(PathTextTest, SplitsWindowsAndPosixPaths) {
  EXPECT_EQ(parentFolder("C:\\Program Files\\Korvel\\korvel_vpn.exe"), "C:\\Program Files\\Korvel");
  EXPECT_EQ(parentFolder("C:\\korvel_vpn.exe"), "C:\\");
  EXPECT_EQ(parentFolder("/opt/korvel/korvel_vpn"), "/opt/korvel");
  EXPECT_EQ(parentFolder("/korvel_vpn"), "/");
  EXPECT_EQ(parentFolder("korvel_vpn"), "");
  EXPECT_EQ(fileNamePart("C:\\a\\Tool.lnk"), "Tool.lnk");
  EXPECT_EQ(fileStem("C:\\a\\My.Tool.lnk"), "My.Tool");
  EXPECT_EQ(fileStem("C:\\a\\.hidden"), ".hidden");
  EXPECT_EQ(lowerPathText("C:\\PROGRAM Files\\\xC3\x89T\xC3\x89"), "c:\\program files\\\xC3\xA9t\xC3\xA9");
  // Lowering can change both bytes of a UTF-8 letter, here D0 A3 to D1 83, so it has to work on
  // whole code points rather than single bytes.
  EXPECT_EQ(lowerPathText("\xD0\xA3\xD0\x94\xD0\x90\xD0\x9B \xD0\x81"), "\xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB \xD1\x91");
  // A byte that is not valid UTF-8 passes through unchanged, and the text around it is still
  // lowered.
  EXPECT_EQ(lowerPathText("AB\xFF"), "ab\xFF");
}

TEST(PathTextTest, PathKeysFoldCaseAndSeparatorsAsWindowsDoes) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"C:/Users/Alice/", "c:\\users\\alice"},
      {"C:\\", "c:\\"},
      {"/", "\\"},
      {"C:\\Users\\\xC3\x96LAF\\A.TXT", "c:\\users\\\xC3\xB6laf\\a.txt"},
      // ПРОГРАМЫ and trailing separators: програмы
      {"D:\\\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x93\xD0\xA0\xD0\x90\xD0\x9C\xD0\xAB\\\\",
       "d:\\\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD1\x8B"},
      {"C:\\Tools\\AB\xFF", "c:\\tools\\ab\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathKey(c.path), c.key) << c.path;
}

// Every sim tells names apart by the one rule of path_text.h: letters beyond ASCII fold too.
TEST(SimHostTest, EverySimComparesNamesByTheWindowsRule) {
  const std::string upper = "C:\\Users\\\xC3\x96LAF\\\xD0\x9F\xD0\xA0\xD0\x9E";  // ÖLAF\ПРО
  const std::string lower = "c:/users/\xC3\xB6laf/\xD0\xBF\xD1\x80\xD0\xBE";          // ölaf/про
  time::VirtualClock clock;
  sim::SimHost host(clock);

  auto& files = host.facet<sim::SimFileSystem>();
  // Stored under the upper-case spelling with backslashes and looked up in lower case with
  // slashes, so letter case and separator are tested in one step.
  files.putFile(upper + "\\a.txt", Bytes{1});
  EXPECT_TRUE(files.exists(lower + "/A.TXT"));

  auto& shell = host.facet<sim::SimShell>();
  shell.addFile(upper + "\\tool.exe");
  EXPECT_TRUE(shell.fileExists(lower + "/TOOL.EXE"));
  shell.setEnvironment("\xC3\x96RT", "here");
  EXPECT_EQ(shell.expandEnvironment("%\xC3\xB6rt%"), "here");

  auto& registry = host.facet<sim::SimRegistry>();
  // The key path and the value name are both spelled differently in the read below, so each must
  // be folded.
  registry.setDword(RegistryHive::currentUser, "Software\\K\xC3\x96RVEL", "\xD0\x9F", 7);
  EXPECT_EQ(registry.read(RegistryHive::currentUser, "software\\k\xC3\xB6rvel", "\xD0\xBF"), sim::SimRegistry::Value(7u));

  auto& scheduler = host.facet<sim::SimTaskScheduler>();
  scheduler.put({.folder = "\\\xC3\x96", .name = "Anmeldung \xC3\x84"});
  EXPECT_TRUE(scheduler.find("\\\xC3\xB6", "anmeldung \xC3\xA4"));
}

TEST(SimFileSystemTest, ExclusiveCreationWritesAndInjectedFailures) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimFilePort(host);
  auto& files = host.facet<sim::SimFileSystem>();
  files.addFolder("C:\\Users\\alice\\Documents");

  auto created = port->createNew("C:\\Users\\alice\\Documents\\a.tmp");
  ASSERT_EQ(created.error, FileError::none);
  // Same file in another spelling: exclusive creation has to detect it by the folded name.
  EXPECT_EQ(port->createNew("c:/users/ALICE/documents/A.TMP").error, FileError::exists);
  EXPECT_EQ(port->remove("C:\\Users\\alice\\Documents\\a.tmp"), FileError::accessDenied);  // open, not shared
  EXPECT_EQ(created.file->write(Bytes{1, 2, 3}).written, 3u);
  // An injected failure is used up by one call, so the first flush fails and the next succeeds.
  files.failNext(sim::FileOp::flush, FileError::ioError);
  EXPECT_EQ(created.file->flush(), FileError::ioError);
  EXPECT_EQ(created.file->flush(), FileError::none);
  // Destroying the file object releases the file without an explicit close; while it was open,
  // even remove was refused.
  created.file.reset();
  EXPECT_EQ(port->moveReplace("C:\\Users\\alice\\Documents\\a.tmp", "C:\\Users\\alice\\Documents\\a.txt"),
            FileError::none);
  EXPECT_EQ(files.read("C:\\Users\\alice\\Documents\\a.txt"), (Bytes{1, 2, 3}));
  EXPECT_EQ(port->createNew("C:\\Nowhere\\a").error, FileError::notFound);
  EXPECT_EQ(port->readUpTo("C:\\Users\\alice\\Documents\\a.txt", 2).bytes, (Bytes{1, 2}));
  EXPECT_TRUE(port->readUpTo("C:\\Users\\alice\\Documents\\a.txt", 2).truncated);
  EXPECT_EQ(port->readUpTo("C:\\Users\\alice\\Documents\\a.txt", 3).bytes, (Bytes{1, 2, 3}));
  EXPECT_FALSE(port->readUpTo("C:\\Users\\alice\\Documents\\a.txt", 3).truncated);
  EXPECT_EQ(port->readUpTo("C:\\Nowhere\\a", 3).error, FileError::notFound);

  EXPECT_FALSE(port->isWritableByNonAdministrators("C:\\Users\\alice\\Documents"));
  // The mark on C:\Users reaches the Documents folder two levels down, but not C:\Program Files
  // beside it.
  files.setWritableByNonAdministrators("C:\\Users", true);
  EXPECT_TRUE(port->isWritableByNonAdministrators("C:\\Users\\alice\\Documents"));
  EXPECT_FALSE(port->isWritableByNonAdministrators("C:\\Program Files"));
}

}  // namespace
}  // namespace korvel::platform::win
