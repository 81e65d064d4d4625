#pragma once

#include "lib/ssh/client.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/signer.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::testing::sshd {

struct SshdOptions {
  // Absolute path of sshd; empty: $KORVEL_SSHD, else /usr/sbin/sshd.
  std::string sshdPath;
  // sshd's RekeyLimit ("1M"), empty for its default.
  std::string rekeyLimit;
  // Lets clients forward TCP to local destinations (ssh -W, -L). Benchmarks only: the
  // tests' sshd refuses forwarding.
  bool allowTcpForwarding = false;
  // Further sshd_config lines, written after the harness's own.
  std::vector<std::string> extraConfig;
  // sshd's LogLevel; the tests read what DEBUG3 logs.
  std::string logLevel = "DEBUG3";
  // The program that serves the "korvel-draxo" subsystem and the arguments it is started
  // with (words without white space); empty: the echo program. The "korvel-draxo2" exec
  // command runs it too, with "--draxo2" in front of the arguments.
  std::string subsystemProgram;
  std::vector<std::string> subsystemArguments;
};

// An OpenSSH sshd for one test, in a temporary directory of its own: fresh ed25519, ECDSA
// P-256 and RSA host keys, an authorized_keys file holding the harness's client keys, and
// a configuration that logs at DEBUG3 (unless told otherwise), runs every exec and subsystem request through the
// test dispatcher (ForceCommand) and serves the "korvel-draxo" subsystem with the echo
// program or the one the options name. The peer listens on 127.0.0.1 on a port of the kernel's choosing and starts one
// `sshd -i` per accepted connection, the socket as its standard input and output, so no
// two tests race for a port. Each connection's log goes to a file of its own.
//
// The client logs in as root when the tests run as root, else as the current user.
class SshdPeer {
 public:
  // Makes keys and configuration, checks them with `sshd -t` and starts listening.
  // nullptr and the reason in `whyNot` when sshd cannot be made to run here.
  static std::unique_ptr<SshdPeer> start(SshdOptions options, std::string& whyNot);

  // Stops accepting, kills every sshd it started and removes the directory.
  ~SshdPeer();
  SshdPeer(const SshdPeer&) = delete;
  SshdPeer& operator=(const SshdPeer&) = delete;

  std::uint16_t port() const { return _port; }
  // "127.0.0.1:<port>", for a TCP dialer.
  std::string address() const;
  const std::string& user() const { return _user; }
  const std::string& directory() const { return _dir; }

  // The host key of a key type ("ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256").
  const ssh::PublicKey& hostKey(std::string_view keyType) const;
  // An Ed25519 user key of lib/ssh that authorized_keys holds.
  const std::shared_ptr<ssh::KeySigner>& clientSigner() const { return _clientSigner; }
  // An OpenSSH private key file that authorized_keys holds too (for the `ssh` client).
  std::string clientKeyFile() const { return _dir + "/client_ed25519"; }
  // The seed of clientSigner() in hex (mode 0600), for a lib/ssh client in another process.
  std::string clientSeedFile() const { return _dir + "/client_seed"; }
  // The public half of a host key, as ssh-keygen wrote it ("ed25519", "ecdsa", "rsa").
  std::string hostKeyFile(std::string_view kind) const { return _dir + "/host_" + std::string(kind) + ".pub"; }

  // Client settings for this peer: the user, the client signer and the pinned host key
  // that the host key algorithm belongs to (offering only that algorithm).
  ssh::ClientSettings clientSettings(std::string_view hostKeyAlgorithm = "ssh-ed25519") const;

  // Connections accepted so far (each got an sshd).
  std::size_t connections() const;
  // The log of the connection numbered from 0, as far as written; empty when unknown.
  std::string log(std::size_t connection) const;
  // Waits until that connection's sshd has exited, at most `limit`; true when it has.
  bool waitExited(std::size_t connection, std::chrono::milliseconds limit);
  // Kills (SIGKILL) every sshd started so far, with its privilege-separated children.
  void killAll();

 private:
  struct Session {
    pid_t pid = -1;
    bool reaped = false;
  };

  SshdPeer() = default;
  void acceptLoop();
  std::string logPath(std::size_t connection) const;

  std::string _sshdPath;
  std::string _dir;
  std::string _config;
  std::string _user;
  int _listenFd = -1;
  std::uint16_t _port = 0;
  ssh::PublicKey _hostEd25519;
  ssh::PublicKey _hostEcdsa;
  ssh::PublicKey _hostRsa;
  std::shared_ptr<ssh::KeySigner> _clientSigner;

  mutable std::mutex _mutex;
  std::vector<Session> _sessions;
  std::thread _acceptor;
};

}  // namespace korvel::testing::sshd
