/*
 * Checks and completes the settings of an SSH connection, runs the opening exchange and then
 * passes calls on to a shared core. prepare() comes first, because the handshake configuration and
 * the core are built from the limits and offer it settles. start() then launches the writer task,
 * which shares ownership of the core, and waits for the first key exchange before a Transport
 * exists. From then on the Transport keeps no state or lock of its own beyond its pointer to the
 * core.
 */
#include "lib/ssh/transport.h"

#include "lib/runtime/conn_errors.h"
#include "lib/ssh/handshake.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/transport_core.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>

namespace korvel::ssh {

namespace {

runtime::Error invalid(std::string message) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::move(message));
}

// The settings as the transport uses them: defaults filled in, the offer resolved.
runtime::Error prepare(TransportSettings& settings, AlgorithmLists& offer) {
  if (settings.role == Role::client && settings.pinnedHostKey.empty()) {
    return invalid("ssh: a client transport needs the pinned host key");
  }
  if (settings.role == Role::server && settings.hostKeys.empty()) {
    return invalid("ssh: a server transport needs a host key");
  }
  for (const auto& name : settings.serverSigAlgs) {
    if (keyTypeForAlgorithm(name).empty()) {
      return sshError(SshErrorKind::unsupportedAlgorithm, "ssh: unsupported signature algorithm \"" + name + "\"");
    }
  }
  // Bytes above 127 fail whether char is signed (then below ' ') or unsigned (then above '~').
  if (settings.softwareVersion.empty() ||
      std::any_of(settings.softwareVersion.begin(), settings.softwareVersion.end(),
                  [](char c) { return c <= ' ' || c > '~' || c == '-'; })) {
    return invalid("ssh: software version must be printable ASCII without spaces or '-'");
  }
  settings.maxPacketSize = std::max(settings.maxPacketSize, kMinPacketSize);
  // A limit of 0 would count as reached after every packet and start one re-key after another.
  if (settings.rekeyAfterBytes == 0) settings.rekeyAfterBytes = kDefaultRekeyBytes;
  // Must run before the narrowing below, which filters the resolved host key list.
  if (auto err = resolveOffer(settings.algorithms, offer)) return err;
  if (settings.role == Role::client && settings.algorithms.hostKey.empty()) {
    // Only the pinned key's algorithms, so that a server with several host keys shows
    // the one we can accept.
    const auto forPin = signatureAlgorithmsFor(settings.pinnedHostKey.type());
    std::vector<std::string> hostKey;
    // Walking the offer, not forPin, keeps the offer's order of preference: offer A, C, B with
    // forPin B, A gives A, B.
    for (const auto& name : offer.hostKey) {
      if (std::find(forPin.begin(), forPin.end(), name) != forPin.end()) hostKey.push_back(name);
    }
    offer.hostKey = std::move(hostKey);
  }
  return {};
}

}  // namespace

asio::awaitable<runtime::Result<std::shared_ptr<Transport>>> Transport::start(runtime::Runtime& rt,
                                                                              std::shared_ptr<runtime::Conn> conn,
                                                                              TransportSettings settings) {
  if (!conn) co_return invalid("ssh: no connection");
  AlgorithmLists offer;
  // No core exists yet to close the connection, so a refused setting closes it here; later
  // failures close it through the core.
  if (auto err = prepare(settings, offer)) {
    conn->close();
    co_return err;
  }
  HandshakeConfig handshake;
  handshake.role = settings.role;
  handshake.offer = offer;
  handshake.pinnedHostKey = settings.pinnedHostKey;
  handshake.hostKeys = settings.hostKeys;
  handshake.serverSigAlgs = settings.serverSigAlgs;
  handshake.strictKex = settings.strictKex;
  handshake.random = settings.random;
  // Without CR LF, which runStart() appends only to the bytes it sends.
  handshake.localVersion = "SSH-2.0-" + settings.softwareVersion;
  auto core = std::make_shared<detail::TransportCore>(conn, std::move(settings), std::move(handshake));
  auto executor = co_await asio::this_coro::executor;
  // Started before runStart(), which only queues our version line and KEXINIT; without a running
  // writer the peer would get neither. The loop's own reference keeps the core alive until it
  // ends.
  asio::co_spawn(executor, detail::TransportCore::writerLoop(core), asio::detached);
  if (auto err = co_await core->runStart(rt)) co_return err;
  co_return std::shared_ptr<Transport>(new Transport(std::move(core)));
}

// Dropping _core would not be enough: the writer task holds a reference too and ends only once the
// core has an error set.
Transport::~Transport() { close(); }

// The awaitable holds no reference to the core, so the Transport must outlive the wait; the same
// goes for the other awaitables here.
asio::awaitable<runtime::Result<Bytes>> Transport::readPacket() { return _core->readPacket(); }

asio::awaitable<runtime::Result<InboundPacket>> Transport::readPacketView() { return _core->readPacketView(); }

asio::awaitable<runtime::Error> Transport::writePacket(Bytes payload) { return _core->writePacket(std::move(payload)); }

void Transport::setPacketSource(std::weak_ptr<PacketSource> source) { _core->setPacketSource(std::move(source)); }

void Transport::wakeWriter() { _core->wakeWriter(); }

runtime::Error Transport::replyUnimplemented(std::uint32_t sequence) { return _core->replyUnimplemented(sequence); }

void Transport::failOnProtocol(runtime::Error error) { _core->failOnProtocol(std::move(error)); }

// Returns once KEXINIT is queued, not when the new keys are in use.
runtime::Error Transport::requestKeyExchange() { return _core->requestKeyExchange(); }

asio::awaitable<void> Transport::disconnect(std::uint32_t reason, std::string description) {
  return _core->disconnect(reason, std::move(description));
}

void Transport::close() { _core->closeNow(); }

Role Transport::role() const { return _core->role(); }
const Bytes& Transport::sessionId() const { return _core->sessionId(); }
// A copy taken under the core's lock, since a re-key replaces the value.
Bytes Transport::exchangeHash() const { return _core->exchangeHash(); }
NegotiatedAlgorithms Transport::algorithms() const { return _core->algorithms(); }
const std::string& Transport::localVersion() const { return _core->localVersion(); }
const std::string& Transport::peerVersion() const { return _core->peerVersion(); }
const PublicKey& Transport::hostKey() const { return _core->hostKey(); }
std::optional<std::vector<std::string>> Transport::serverSigAlgs() const { return _core->serverSigAlgs(); }
std::uint64_t Transport::keyExchanges() const { return _core->keyExchanges(); }
std::uint64_t Transport::packetsOpenedAhead() const { return _core->packetsOpenedAhead(); }
std::uint64_t Transport::bytesReadAhead() const { return _core->bytesReadAhead(); }
std::size_t Transport::maxPayloadSize() const { return _core->maxPayloadSize(); }
runtime::Error Transport::error() const { return _core->error(); }
const std::shared_ptr<runtime::Conn>& Transport::conn() const { return _core->conn(); }

}  // namespace korvel::ssh
