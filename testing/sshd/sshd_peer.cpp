#include "testing/sshd/sshd_peer.h"

#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secure_memory.h"
#include "lib/ssh/authorized_keys.h"
#include "testing/sshd/process.h"
#include "testing/sshd/sshd_config.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KORVEL_SSHD_DISPATCHER
#error "KORVEL_SSHD_DISPATCHER must name the dispatcher program"
#endif
#ifndef KORVEL_SSHD_ECHO
#error "KORVEL_SSHD_ECHO must name the subsystem program"
#endif

namespace korvel::testing::sshd {

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

// A file readable by its owner alone from its first byte.
bool writeSecretFile(const std::string& path, std::string text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  crypto::secureZero(text);
  return ::close(fd) == 0 && ok;
}

std::string currentUser() {
  if (::geteuid() == 0) return "root";
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return "";
}

// ssh-keygen runs next to sshd, from the same package.
std::string keygenPath(const std::string& sshdPath) {
  for (const std::string& candidate : {std::string("/usr/bin/ssh-keygen"),
                                      std::filesystem::path(sshdPath).parent_path().string() + "/ssh-keygen"}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

std::unique_ptr<SshdPeer> SshdPeer::start(SshdOptions options, std::string& whyNot) {
  std::unique_ptr<SshdPeer> peer(new SshdPeer());
  peer->_sshdPath = options.sshdPath;
  if (peer->_sshdPath.empty()) {
    const char* fromEnv = std::getenv("KORVEL_SSHD");
    peer->_sshdPath = fromEnv && *fromEnv ? fromEnv : "/usr/sbin/sshd";
  }
  if (peer->_sshdPath.empty() || peer->_sshdPath[0] != '/') {
    whyNot = "sshd path must be absolute: " + peer->_sshdPath;
    return nullptr;
  }
  if (::access(peer->_sshdPath.c_str(), X_OK) != 0) {
    whyNot = "no sshd at " + peer->_sshdPath + " (install openssh-server)";
    return nullptr;
  }
  const std::string keygen = keygenPath(peer->_sshdPath);
  if (keygen.empty()) {
    whyNot = "no ssh-keygen (install openssh-client)";
    return nullptr;
  }
  peer->_user = currentUser();
  if (peer->_user.empty()) {
    whyNot = "cannot tell the current user";
    return nullptr;
  }
  // sshd refuses to start without its privilege-separation directory.
  std::error_code ignored;
  if (::geteuid() == 0) std::filesystem::create_directories("/run/sshd", ignored);

  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-sshd-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    whyNot = "cannot make a temporary directory: " + std::string(std::strerror(errno));
    return nullptr;
  }
  peer->_dir = templ;
  const std::string& dir = peer->_dir;

  // Host keys and the OpenSSH client key, made at once.
  struct KeyJob {
    std::string type;
    std::string file;
  };
  const std::vector<KeyJob> jobs = {{"ed25519", dir + "/host_ed25519"},
                                    {"ecdsa", dir + "/host_ecdsa"},
                                    {"rsa", dir + "/host_rsa"},
                                    {"ed25519", dir + "/client_ed25519"}};
  std::vector<pid_t> pids;
  for (const auto& job : jobs) {
    std::vector<std::string> argv = {keygen, "-q", "-N", "", "-t", job.type, "-f", job.file};
    if (job.type == "rsa") argv.insert(argv.end(), {"-b", "2048"});
    if (job.type == "ecdsa") argv.insert(argv.end(), {"-b", "256"});
    pids.push_back(spawnProcess(argv, ChildStreams{.errorFile = job.file + ".log"}));
  }
  bool keysMade = true;
  for (pid_t pid : pids) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      keysMade = false;
    }
  }
  if (!keysMade) {
    whyNot = "ssh-keygen failed: " + readTextFile(jobs[0].file + ".log");
    return nullptr;
  }
  auto readKey = [&](const std::string& file, ssh::PublicKey& out) {
    auto key = ssh::parseSingleKey(readTextFile(file + ".pub"));
    if (!key) {
      whyNot = "cannot read " + file + ".pub: " + key.error().message();
      return false;
    }
    out = *key;
    return true;
  };
  ssh::PublicKey openSshClientKey;
  if (!readKey(jobs[0].file, peer->_hostEd25519) || !readKey(jobs[1].file, peer->_hostEcdsa) ||
      !readKey(jobs[2].file, peer->_hostRsa) || !readKey(jobs[3].file, openSshClientKey)) {
    return nullptr;
  }

  auto seed = crypto::defaultRandomSource().secretBytes(32);
  if (!writeSecretFile(peer->clientSeedFile(), crypto::hexEncode(seed.view()) + "\n")) {
    whyNot = "cannot write " + peer->clientSeedFile();
    return nullptr;
  }
  auto signer = ssh::makeEd25519UserSigner(std::move(seed));
  if (!signer) {
    whyNot = "cannot make a client key: " + signer.error().message();
    return nullptr;
  }
  peer->_clientSigner = *signer;
  const std::string authorizedKeys = dir + "/authorized_keys";
  if (!writeFile(authorizedKeys, peer->_clientSigner->publicKey().authorizedKeyText("korvel-test") + "\n" +
                                     openSshClientKey.authorizedKeyText("openssh-client") + "\n")) {
    whyNot = "cannot write " + authorizedKeys;
    return nullptr;
  }

  SshdConfig config;
  config.hostKeyFiles = {jobs[0].file, jobs[1].file, jobs[2].file};
  config.authorizedKeysFile = authorizedKeys;
  config.dispatcher = KORVEL_SSHD_DISPATCHER;
  config.subsystemProgram = options.subsystemProgram.empty() ? KORVEL_SSHD_ECHO : options.subsystemProgram;
  config.subsystemArguments = options.subsystemArguments;
  config.rekeyLimit = options.rekeyLimit;
  config.allowTcpForwarding = options.allowTcpForwarding;
  config.logLevel = options.logLevel;
  config.extraLines = options.extraConfig;
  peer->_config = dir + "/sshd_config";
  if (!writeFile(peer->_config, sshdConfigText(config))) {
    whyNot = "cannot write " + peer->_config;
    return nullptr;
  }
  const auto check = runProcess({peer->_sshdPath, "-t", "-f", peer->_config});
  if (check.status != 0) {
    whyNot = "sshd -t refused the configuration: " + check.output;
    return nullptr;
  }

  peer->_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (peer->_listenFd < 0 || ::bind(peer->_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(peer->_listenFd, 128) != 0 ||
      ::getsockname(peer->_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    whyNot = "cannot listen on 127.0.0.1: " + std::string(std::strerror(errno));
    return nullptr;
  }
  peer->_port = ntohs(addr.sin_port);
  peer->_acceptor = std::thread([p = peer.get()] { p->acceptLoop(); });
  return peer;
}

SshdPeer::~SshdPeer() {
  if (_listenFd >= 0) {
    // Wakes the blocked accept(), which then sees the socket shut.
    ::shutdown(_listenFd, SHUT_RDWR);
    if (_acceptor.joinable()) _acceptor.join();
    ::close(_listenFd);
  }
  killAll();
  {
    std::lock_guard lock(_mutex);
    for (auto& session : _sessions) {
      if (session.reaped) continue;
      while (::waitpid(session.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      session.reaped = true;
    }
  }
  if (!_dir.empty() && std::getenv("KORVEL_SSHD_KEEP") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
  }
}

void SshdPeer::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    std::lock_guard lock(_mutex);
    const std::size_t index = _sessions.size();
    const pid_t pid = spawnProcess({_sshdPath, "-i", "-e", "-f", _config},
                                   ChildStreams{.input = fd, .output = fd, .errorFile = logPath(index)});
    ::close(fd);
    // A connection whose sshd could not start is closed; the client sees it end.
    _sessions.push_back(Session{pid, pid < 0});
  }
}

std::string SshdPeer::logPath(std::size_t connection) const {
  return _dir + "/sshd-" + std::to_string(connection) + ".log";
}

std::string SshdPeer::address() const { return "127.0.0.1:" + std::to_string(_port); }

const ssh::PublicKey& SshdPeer::hostKey(std::string_view keyType) const {
  if (keyType == ssh::kKeyTypeEd25519) return _hostEd25519;
  if (keyType == ssh::kKeyTypeEcdsaP256) return _hostEcdsa;
  if (keyType == ssh::kKeyTypeRsa) return _hostRsa;
  throw std::invalid_argument("no host key of type " + std::string(keyType));
}

ssh::ClientSettings SshdPeer::clientSettings(std::string_view hostKeyAlgorithm) const {
  ssh::ClientSettings settings;
  settings.user = _user;
  settings.signer = _clientSigner;
  settings.pinnedHostKey = hostKey(ssh::keyTypeForAlgorithm(hostKeyAlgorithm));
  settings.algorithms.hostKey = {std::string(hostKeyAlgorithm)};
  return settings;
}

std::size_t SshdPeer::connections() const {
  std::lock_guard lock(_mutex);
  return _sessions.size();
}

std::string SshdPeer::log(std::size_t connection) const { return readTextFile(logPath(connection)); }

bool SshdPeer::waitExited(std::size_t connection, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(_mutex);
      if (connection < _sessions.size()) {
        auto& session = _sessions[connection];
        if (session.reaped) return true;
        if (::waitpid(session.pid, nullptr, WNOHANG) == session.pid) {
          session.reaped = true;
          return true;
        }
      }
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SshdPeer::killAll() {
  std::lock_guard lock(_mutex);
  for (const auto& session : _sessions) {
    // Each sshd leads a process group holding its privilege-separated children too.
    if (!session.reaped) ::kill(-session.pid, SIGKILL);
  }
}

}  // namespace korvel::testing::sshd
