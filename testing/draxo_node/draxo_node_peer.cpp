/*
 * Brings up a node behind a test sshd: a private temporary directory is made, the settings file is
 * written into it, an optional broker process is spawned and waited for, and sshd is started last
 * with the node program as its subsystem. The order matters, because the broker and the subsystem
 * are both given the settings file's path. A step that fails returns null, and the destructor of
 * the half-built object then undoes the earlier ones.
 */
#include "testing/draxo_node/draxo_node_peer.h"

#include "lib/files/bounded_read.h"
#include "testing/sshd/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef KORVEL_DRAXO_NODE
#error "KORVEL_DRAXO_NODE must name the node program"
#endif

namespace korvel::testing::draxo_node {

namespace {

// A process's command line is far shorter than this.
constexpr std::size_t kCmdlineBytes = 64 * 1024;

}  // namespace

std::unique_ptr<DraxoNodePeer> DraxoNodePeer::start(const NodeSettings& settings, std::string& whyNot,
                                                    sshd::SshdOptions options, bool withBroker) {
  // Exists before the first step that can fail, so each early return runs the destructor, which
  // copes with a missing sshd, no broker and no directory.
  std::unique_ptr<DraxoNodePeer> peer(new DraxoNodePeer());
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-draxo-node-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    whyNot = "cannot make a temporary directory: " + std::string(std::strerror(errno));
    return nullptr;
  }
  peer->_dir = templ;
  peer->_settingsPath = peer->_dir + "/node_settings.json";
  // Has to be set before writeSettings, which copies this path into the file.
  if (withBroker) peer->_brokerSocket = peer->_dir + "/broker.sock";
  if (!peer->writeSettings(settings)) {
    whyNot = "cannot write " + peer->_settingsPath;
    return nullptr;
  }
  if (withBroker) {
    // Not the test's own output: a broker outliving a killed test must not hold it open.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    peer->_broker = sshd::spawnProcess({KORVEL_DRAXO_NODE, "--broker", peer->_settingsPath},
                                       sshd::ChildStreams{.output = devNull, .errorFile = peer->_dir + "/broker.log"});
    if (devNull >= 0) ::close(devNull);
    if (peer->_broker < 0) {
      whyNot = "cannot start the node broker";
      return nullptr;
    }
    // The socket file's appearance is the sign that the broker is up.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::access(peer->_brokerSocket.c_str(), F_OK) != 0) {
      if (std::chrono::steady_clock::now() > giveUp) {
        whyNot = "the node broker did not listen: " + sshd::readTextFile(peer->_dir + "/broker.log");
        return nullptr;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  options.subsystemProgram = KORVEL_DRAXO_NODE;
  options.subsystemArguments = {peer->_settingsPath};
  peer->_sshd = sshd::SshdPeer::start(std::move(options), whyNot);
  if (!peer->_sshd) return nullptr;
  return peer;
}

DraxoNodePeer::~DraxoNodePeer() {
  // sshd goes first, so it is stopped before the broker is killed and the directory is removed.
  _sshd.reset();
  if (_broker > 0) {
    ::kill(_broker, SIGKILL);
    ::waitpid(_broker, nullptr, 0);
  }
  std::error_code ignored;
  if (!_dir.empty()) std::filesystem::remove_all(_dir, ignored);
}

bool DraxoNodePeer::writeSettings(const NodeSettings& settings) {
  const std::string partial = _settingsPath + ".partial";
  NodeSettings written = settings;
  written.brokerSocket = _brokerSocket;
  {
    // The inner scope closes the stream, so the text is flushed before the rename puts the file in
    // place.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << nodeSettingsText(written);
    if (!out.good()) return false;
  }
  return std::rename(partial.c_str(), _settingsPath.c_str()) == 0;
}

std::set<pid_t> DraxoNodePeer::draxo2CarrierProcesses() const {
  std::set<pid_t> found;
  // In /proc each argument of a command line ends with a NUL, so this matches the flag directly
  // followed by the whole settings path. That path is unique to this peer, which keeps out nodes
  // started by other tests.
  const std::string mark = std::string("--draxo2") + '\0' + _settingsPath + '\0';
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes, and the stoi below relies on it.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the read: its command line then reads as
    // nothing rather than as an error.
    const files::BoundedRead line = files::readFileBounded(entry.path() / "cmdline", kCmdlineBytes);
    if (line.status == files::BoundedReadStatus::ok && line.bytes.find(mark) != std::string::npos) {
      found.insert(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return found;
}

}  // namespace korvel::testing::draxo_node
