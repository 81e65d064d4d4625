#include "app/services/control/cli_request_queue.h"

#include <deque>
#include <list>
#include <map>
#include <utility>

namespace korvel::app {

namespace {

// The lines of one chunk, handled one after another.
struct Chunk {
  std::deque<std::string> lines;
  bool running = false;
};

struct Client {
  std::list<Chunk> chunks;
  std::size_t inFlight = 0;
  std::size_t waitingBytes = 0;
  std::vector<std::function<void()>> held;
  bool open = true;

  bool canStart() const {
    if (inFlight >= CliRequestQueue::kMaxInFlight) return false;
    for (const Chunk& chunk : chunks) {
      if (!chunk.running && !chunk.lines.empty()) return true;
    }
    return false;
  }
};

void runAll(std::vector<std::function<void()>> callbacks) {
  for (auto& callback : callbacks) callback();
}

}  // namespace

struct CliRequestQueue::State : std::enable_shared_from_this<CliRequestQueue::State> {
  State(toolkit::async::Executor& e, Handler h) : executor(e), handler(std::move(h)) {}

  toolkit::async::Executor& executor;
  Handler handler;
  std::map<std::int64_t, std::shared_ptr<Client>> clients;
  // Open clients in the order of their turns.
  std::deque<std::int64_t> turns;
  bool turnPosted = false;

  void postTurn() {
    if (turnPosted) return;
    turnPosted = true;
    std::weak_ptr<State> weak = weak_from_this();
    executor.post([weak] {
      if (auto self = weak.lock()) self->turn();
    });
  }

  // One turn: every client with work starts one line, in round-robin order.
  void turn() {
    turnPosted = false;
    bool more = false;
    for (std::size_t n = turns.size(); n > 0; --n) {
      const std::int64_t id = turns.front();
      turns.pop_front();
      turns.push_back(id);
      auto it = clients.find(id);
      if (it == clients.end()) continue;
      const std::shared_ptr<Client> client = it->second;
      if (client->canStart()) startOne(id, client);
      more = more || client->canStart();
    }
    if (more) postTurn();
  }

  void startOne(std::int64_t id, const std::shared_ptr<Client>& client) {
    auto chunk = client->chunks.begin();
    while (chunk != client->chunks.end() && (chunk->running || chunk->lines.empty())) ++chunk;
    if (chunk == client->chunks.end()) return;
    std::string line = std::move(chunk->lines.front());
    chunk->lines.pop_front();
    client->waitingBytes -= std::min(client->waitingBytes, line.size());
    chunk->running = true;
    ++client->inFlight;
    releaseTaken(*client);
    std::weak_ptr<State> weak = weak_from_this();
    std::weak_ptr<Client> weakClient = client;
    handler(id, std::move(line)).onComplete([weak, weakClient, chunk](const toolkit::async::Future<void>& done) {
      done.ignore();
      auto self = weak.lock();
      auto owner = weakClient.lock();
      if (!self || !owner || !owner->open) return;
      --owner->inFlight;
      chunk->running = false;
      if (chunk->lines.empty()) owner->chunks.erase(chunk);
      self->postTurn();
    });
  }

  // The client's waiting callbacks, once its waiting lines fit the bound.
  void releaseTaken(Client& client) {
    if (client.waitingBytes > kMaxWaitingBytes || client.held.empty()) return;
    runAll(std::exchange(client.held, {}));
  }

  // Forgets the client: its waiting lines go, lines in hand finish unheeded.
  std::vector<std::function<void()>> forget(std::int64_t id) {
    auto it = clients.find(id);
    if (it == clients.end()) return {};
    it->second->open = false;
    auto held = std::exchange(it->second->held, {});
    clients.erase(it);
    std::erase(turns, id);
    return held;
  }
};

CliRequestQueue::CliRequestQueue(toolkit::async::Executor& executor, Handler handler)
    : _state(std::make_shared<State>(executor, std::move(handler))) {}

CliRequestQueue::~CliRequestQueue() { closeAll(); }

void CliRequestQueue::open(std::int64_t connection) {
  close(connection);
  _state->clients[connection] = std::make_shared<Client>();
  _state->turns.push_back(connection);
}

void CliRequestQueue::close(std::int64_t connection) { runAll(_state->forget(connection)); }

void CliRequestQueue::closeAll() {
  std::vector<std::function<void()>> held;
  while (!_state->clients.empty()) {
    for (auto& callback : _state->forget(_state->clients.begin()->first)) held.push_back(std::move(callback));
  }
  runAll(std::move(held));
}

void CliRequestQueue::add(std::int64_t connection, std::vector<std::string> lines, std::function<void()> taken) {
  auto it = _state->clients.find(connection);
  if (it == _state->clients.end()) {
    if (taken) taken();
    return;
  }
  Client& client = *it->second;
  if (!lines.empty()) {
    Chunk& chunk = client.chunks.emplace_back();
    for (std::string& line : lines) {
      client.waitingBytes += line.size();
      chunk.lines.push_back(std::move(line));
    }
    _state->postTurn();
  }
  if (taken) client.held.push_back(std::move(taken));
  _state->releaseTaken(client);
}

}  // namespace korvel::app
