/*
 * Drives the file-writing form of the Linux DNS port against a real /etc/resolv.conf, one that is
 * private to a thread. Each test hands its body to runInside, which gives a new thread its own
 * mounts, binds a scratch file over /etc/resolv.conf and names the thread's network namespace
 * before the body runs. The body opens a journal and a port over it, changes settings and compares
 * the file's text and the journal with what was there before. Set-up trouble comes back as a text
 * for the test to report, apart from failed expectations.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include "lib/rtnl/connection.h"
#include "platform/win/dns/linux_dns.h"
#include "platform/win/dns/namespace_resolv_conf.h"
#include "platform/win/dns/resolv_conf_resolver.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;

constexpr InterfaceLuid kTunnel{0x0035'0000'0700'0000};
constexpr InterfaceLuid kEthernet{0x0006'0000'0200'0000};
// linkIndexOf has no index for this one, so the port must answer notFound even when the settings
// themselves are well formed.
constexpr InterfaceLuid kGone{0x0006'0000'0900'0000};
constexpr const char* kResolvConf = "/etc/resolv.conf";
// Restores are compared with this whole text, so the comment line counts too. While settings are
// in force the server is expected to be gone from the file and the options line to be carried
// over.
constexpr const char* kEarlier = "# the machine's own\nnameserver 10.255.255.53\nsearch lan.example\noptions ndots:2\n";

// A file that cannot be opened reads as an empty text, which then fails the comparison with the
// expected content.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both interfaces stand for the loopback link of the test's own network namespace: the port
// drops the settings of a link that is not there, and the machine's links come and go while
// other tests run.
std::optional<int> linkIndexOf(InterfaceLuid luid) {
  // 1 is the index the kernel gives the loopback link of a new network namespace, so both
  // interfaces resolve to a link that exists there.
  if (luid == kTunnel || luid == kEthernet) return 1;
  return std::nullopt;
}

// With the three flags set, an empty text means "clear this member" and not "leave it alone":
// allThree("", "", "") removes whatever the interface had.
InterfaceDnsSettings allThree(std::string servers, std::string domain, std::string searchList) {
  return {.flags = kDnsSettingNameServer | kDnsSettingDomain | kDnsSettingSearchList,
          .domain = std::move(domain),
          .nameServer = std::move(servers),
          .searchList = std::move(searchList)};
}

// A mount namespace of the test's own in which /etc/resolv.conf is a private file holding
// kEarlier (bind-mounted, as containers and `ip netns exec` have it), and unless the caller
// brings its own, a network namespace of its own. The body runs on a thread that entered
// them; the namespaces go with the thread.
class PrivateResolvConfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("a private mount of /etc/resolv.conf needs root");
  }

  // The reason the namespace could not be made, or empty once body ran inside it.
  std::string runInside(const std::function<void()>& body, bool ownNetwork = true) {
    // Written on the thread and read after join, so it needs no lock. An ASSERT that fails inside
    // body leaves just the body, and this stays empty.
    std::string failure;
    std::thread thread([&] {
      // unshare moves the calling thread alone, which is why a thread is started: the rest of the
      // test process keeps the machine's mounts and network. Without ownNetwork the thread stays
      // in the network namespace it inherited from the thread that called runInside.
      if (::unshare(ownNetwork ? CLONE_NEWNS | CLONE_NEWNET : CLONE_NEWNS) != 0) {
        failure = std::string("unshare: ") + std::strerror(errno);
        return;
      }
      // A new mount namespace starts as a copy whose mounts may still be shared with the
      // machine's. Making them private has to come before the first bind, or that bind could
      // spread to the machine's own /etc/resolv.conf.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        failure = std::string("private mounts: ") + std::strerror(errno);
        return;
      }
      const auto file = dir / "resolv.conf";
      // The temporary stream closes at the end of this statement, so the text is on file before
      // the bind. Afterwards both paths lead to the same file.
      std::ofstream(file) << kEarlier;
      if (::mount(file.c_str(), kResolvConf, nullptr, MS_BIND, nullptr) != 0) {
        failure = std::string("bind mount: ") + std::strerror(errno);
        return;
      }
      // The thread's network namespace under a name, with that file as its own, as `ip netns
      // add` and `ip netns exec` leave them.
      fs::create_directories(named);
      fs::create_directories(files / "kvtest");
      // A bind mount needs an existing target, so an empty file is made for each of the two binds
      // below.
      std::ofstream(named / "kvtest").close();
      std::ofstream(files / "kvtest" / "resolv.conf").close();
      // thread-self, not self: /proc/self would give the namespace of the process's main thread,
      // which did not call unshare.
      if (::mount("/proc/thread-self/ns/net", (named / "kvtest").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(file.c_str(), (files / "kvtest" / "resolv.conf").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure = std::string("naming the namespace: ") + std::strerror(errno);
        return;
      }
      body();
    });
    thread.join();
    return failure;
  }

  // The path is the same on each call within a test, so a second journal reads what an earlier one
  // left on disk, as after a restart.
  std::unique_ptr<RegistryPort> openJournal() { return makeLinuxRegistryPort(dir / "registry.json"); }

  // The port gets the journal as a plain pointer. The tests declare the journal before the port,
  // so the port is destroyed first.
  std::unique_ptr<DnsPort> openPort(RegistryPort& journal) {
    return makeLinuxDnsPort({.linkIndexOf = linkIndexOf,
                             .journal = &journal,
                             .useResolved = false,
                             .namedNamespaces = named,
                             .namespaceFiles = files});
  }

  // One value stands for the record as a whole: it is expected while the file holds the port's
  // text and gone once the earlier text is back.
  static bool journalled(RegistryPort& journal) {
    return journal.readDword(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfKindValue).has_value();
  }

  // Process id and test name keep test processes that run side by side apart. Removing the path
  // first clears what an ended process with the same id may have left.
  fs::path dir = [] {
    auto path = fs::temp_directory_path() / ("korvel-resolv-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }();

  // The binds were made in the thread's mount namespace, so seen from here the directory holds
  // ordinary files that can be removed.
  ~PrivateResolvConfTest() override { fs::remove_all(dir); }

  // Both paths are built from dir, so dir has to stay declared above them: members are initialised
  // in the order of their declaration.
  fs::path named = dir / "netns";
  fs::path files = dir / "etc-netns";
};

TEST_F(PrivateResolvConfTest, TheTunnelsSettingsReplaceTheFileUntilTheyAreCleared) {
  const auto failure = runInside([&] {
    auto journal = openJournal();
    auto dns = openPort(*journal);
    ASSERT_NE(dns, nullptr);

    // The blank after the comma is deliberate. The list becomes one nameserver line per address,
    // and the domain leads the search line ahead of the two suffixes.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, allThree("10.8.0.1, 10.8.0.2", "corp.example", "a.example,b.example")),
              0u);
    const std::string ours = readText(kResolvConf);
    EXPECT_NE(ours.find("nameserver 10.8.0.1\nnameserver 10.8.0.2\nsearch corp.example a.example b.example\n"
                        "options ndots:2\n"),
              std::string::npos)
        << ours;
    EXPECT_EQ(ours.find("10.255.255.53"), std::string::npos) << ours;
    EXPECT_TRUE(journalled(*journal));

    // A second interface's servers come first, as the latest given.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kEthernet, {.flags = kDnsSettingNameServer, .nameServer = "8.8.8.8"}), 0u);
    EXPECT_NE(readText(kResolvConf).find("nameserver 8.8.8.8\nnameserver 10.8.0.1\n"), std::string::npos);

    InterfaceDnsSettings read;
    ASSERT_EQ(dns->getInterfaceDnsSettings(kTunnel, read), 0u);
    // Read back in one normal form, without the blank that was passed in.
    EXPECT_EQ(read.nameServer, "10.8.0.1,10.8.0.2");
    EXPECT_EQ(read.domain, "corp.example");

    // The flag with no servers clears this interface's list. The earlier text is due back after
    // the next call, when the tunnel's settings are gone too.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kEthernet, {.flags = kDnsSettingNameServer}), 0u);
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, allThree("", "", "")), 0u);
    EXPECT_EQ(readText(kResolvConf), kEarlier);
    EXPECT_FALSE(journalled(*journal));
  });
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

TEST_F(PrivateResolvConfTest, TheNextStartPutsBackWhatACrashedRunLeft) {
  const auto failure = runInside([&] {
    {
      // The inner scope destroys port and journal with the settings still in force. The check
      // after it shows that the port's destruction does not put the file back.
      auto journal = openJournal();
      auto dns = openPort(*journal);
      ASSERT_NE(dns, nullptr);
      ASSERT_EQ(dns->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingNameServer, .nameServer = "10.8.0.1"}), 0u);
      // The run ends here without clearing anything, as a crash would.
    }
    ASSERT_NE(readText(kResolvConf).find("nameserver 10.8.0.1"), std::string::npos);

    auto journal = openJournal();
    // No setting is made on this port: making it is enough to restore the file and drop the
    // journal's record.
    auto dns = openPort(*journal);
    EXPECT_EQ(readText(kResolvConf), kEarlier);
    EXPECT_FALSE(journalled(*journal));
  });
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

TEST_F(PrivateResolvConfTest, RefusedSettingsLeaveTheFileAsItWas) {
  // The second and third cases carry a valid server beside the bad text, so they also show that
  // nothing is applied in part. Written as it stands, the line break would start a nameserver line
  // of its own, and the blanks would add words to the search line.
  struct Case {
    const char* name;
    InterfaceLuid luid;
    InterfaceDnsSettings settings;
    Win32Error expected;
  };
  const Case cases[] = {
      {"a name for a server", kTunnel, {.flags = kDnsSettingNameServer, .nameServer = "dns.example"}, Win32Error::invalidParameter},
      {"a line break in the domain", kTunnel, allThree("10.8.0.1", "corp.example\nnameserver 6.6.6.6", ""),
       Win32Error::invalidParameter},
      {"a blank in a suffix", kTunnel, allThree("10.8.0.1", "", "a.example options debug"), Win32Error::invalidParameter},
      {"an unknown flag", kTunnel, {.flags = 0x8000, .nameServer = "10.8.0.1"}, Win32Error::invalidParameter},
      {"an interface that is gone", kGone, {.flags = kDnsSettingNameServer, .nameServer = "10.8.0.1"}, Win32Error::notFound},
  };
  const auto failure = runInside([&] {
    auto journal = openJournal();
    auto dns = openPort(*journal);
    ASSERT_NE(dns, nullptr);
    // One port serves the cases in turn, so anything a refused call left behind would also show in
    // the cases after it.
    for (const auto& c : cases) {
      EXPECT_EQ(dns->setInterfaceDnsSettings(c.luid, c.settings), code(c.expected)) << c.name;
      EXPECT_EQ(readText(kResolvConf), kEarlier) << c.name;
      EXPECT_FALSE(journalled(*journal)) << c.name;
    }
  });
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

TEST_F(PrivateResolvConfTest, ANamedNamespaceHasOnlyItsOwnFile) {
  const auto failure = runInside([&] {
    // Named, but without a file of its own: the namespace reads the machine's file.
    ASSERT_EQ(::umount((files / "kvtest" / "resolv.conf").c_str()), 0) << std::strerror(errno);
    fs::remove(files / "kvtest" / "resolv.conf");
    EXPECT_EQ(namespaceResolvConf(named, files), std::nullopt);
    auto journal = openJournal();
    EXPECT_EQ(makeLinuxDnsPort({.linkIndexOf = linkIndexOf,
                                .journal = journal.get(),
                                .useResolved = false,
                                .namedNamespaces = named,
                                .namespaceFiles = files}),
              nullptr);
  });
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

TEST_F(PrivateResolvConfTest, ANamedNamespacesOwnFileIsFound) {
  // The answer expected is /etc/resolv.conf itself, not the path under files that is bound to the
  // same file.
  const auto failure = runInside([&] { EXPECT_EQ(namespaceResolvConf(named, files), fs::path(kResolvConf)); });
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

// Waits for the next write of the file to end (for at most ten seconds), then reads it.
std::string afterNextWrite(int inotify) {
  pollfd ready{inotify, POLLIN, 0};
  // The texts in parentheses match no expected content, so a write that does not come fails the
  // test with its reason in the output.
  if (::poll(&ready, 1, 10'000) != 1) return "(not written)";
  char events[4096];
  // Reading takes the waiting events off the queue, so that the next call waits for a later write.
  if (::read(inotify, events, sizeof events) <= 0) return "(no event)";
  return readText(kResolvConf);
}

// Links of a network namespace of the test's own, known to the port through the IP helper
// as the program wires them; deleting a link takes its settings with it.
TEST_F(PrivateResolvConfTest, ALinkThatGoesTakesItsSettingsWithIt) {
  auto made = korvel::testing::netns::NetworkNamespace::create();
  if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
  const auto ns = std::move(*made);
  if (auto e = ns->ipBatch({"link add kvdns0 type veth peer name kvdns0p", "link add kvdns1 type veth peer name kvdns1p"})) {
    KORVEL_PEER_UNAVAILABLE(e.message());
  }
  std::string failure;
  const auto entered = ns->runInside([&] {
    // The inner thread inherits the namespace that ns->runInside entered, which is why ownNetwork
    // is false below: a fresh network namespace would not hold the kvdns links.
    failure = runInside([&] {
      // A netlink socket belongs to the network namespace of the thread that opens it, so it has
      // to be opened in here to see these links.
      auto opened = rtnl::Connection::open();
      ASSERT_TRUE(opened.ok()) << opened.status.text;
      auto ip = makeLinuxIpHelperPort(std::shared_ptr<rtnl::Connection>(std::move(opened.value)));
      const auto first = ip->aliasToLuid("kvdns0");
      const auto second = ip->aliasToLuid("kvdns1");
      ASSERT_TRUE(first.ok() && second.ok());
      auto journal = openJournal();
      // The port asks this for a link's index, and nullopt is how it learns that the link is gone.
      // ip is captured by reference and must outlive the port.
      auto dns = makeLinuxDnsPort({.linkIndexOf = [&ip](InterfaceLuid luid) -> std::optional<int> {
                                     const auto index = ip->luidToIndex(luid);
                                     if (!index.ok()) return std::nullopt;
                                     return static_cast<int>(index.value);
                                   },
                                   .journal = journal.get(),
                                   .useResolved = false,
                                   .namedNamespaces = named,
                                   .namespaceFiles = files});
      ASSERT_NE(dns, nullptr);
      ASSERT_EQ(dns->setInterfaceDnsSettings(first.value, allThree("10.8.0.1", "corp.example", "")), 0u);
      ASSERT_EQ(dns->setInterfaceDnsSettings(second.value, {.flags = kDnsSettingNameServer, .nameServer = "10.9.0.1"}),
                0u);

      const int inotify = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(inotify, 0) << std::strerror(errno);
      // The watch is set after both settings, so their writes are not counted, and before the
      // delete, so the write it causes cannot be missed. It follows the file and not the name,
      // which suits a bound file: a mount point cannot be replaced by a rename.
      ASSERT_GE(::inotify_add_watch(inotify, kResolvConf, IN_CLOSE_WRITE), 0) << std::strerror(errno);
      ASSERT_TRUE(ns->ip({"link", "delete", "kvdns1"}).ok());
      // No call is made on the port between the delete and this wait, so it must notice the lost
      // link by itself and rewrite the file with the first link's settings.
      const auto withFirst = afterNextWrite(inotify);
      EXPECT_NE(withFirst.find("nameserver 10.8.0.1\nsearch corp.example\n"), std::string::npos) << withFirst;
      EXPECT_EQ(withFirst.find("10.9.0.1"), std::string::npos) << withFirst;
      InterfaceDnsSettings read;
      EXPECT_EQ(dns->getInterfaceDnsSettings(second.value, read), code(Win32Error::notFound));

      // With the last link that had settings gone, the earlier text must come back in full.
      ASSERT_TRUE(ns->ip({"link", "delete", "kvdns0"}).ok());
      EXPECT_EQ(afterNextWrite(inotify), kEarlier);
      ::close(inotify);
      // The wait above ends when the file is closed, which says nothing about the journal, so the
      // journal is checked after the port is gone.
      dns.reset();
      EXPECT_FALSE(journalled(*journal));
    }, /*ownNetwork=*/false);
  });
  // entered reports that the network namespace could not be entered, failure that the mounts
  // inside it could not be made.
  if (entered) KORVEL_PEER_UNAVAILABLE(entered.message());
  if (!failure.empty()) KORVEL_PEER_UNAVAILABLE(failure);
}

}  // namespace
}  // namespace korvel::platform::win
