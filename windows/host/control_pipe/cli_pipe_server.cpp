#include "windows/host/control_pipe/cli_pipe_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/log/log.h"
#include "platform/win/window/message_window.h"
#include "windows/errors/channel_error.h"

namespace korvel::runner {

namespace channels = toolkit::channels;
using platform::win::PipeError;
using platform::win::PipeInstance;
using platform::win::PipeInstanceSettings;
using platform::win::PipeOpen;
using platform::win::PipeIo;
using platform::win::PipePort;
using platform::win::PipeSecurity;

namespace {

// The runner's control-pipe lines: "[KorvelCLI] <text>".
void CliPipeLog(std::string_view text) { log::debug("KorvelCLI", text); }

// One accepted client, shared by the connections map, its reader and its writer.
struct Connection {
  explicit Connection(std::int64_t id, std::shared_ptr<PipeInstance> pipe) : id(id), pipe(std::move(pipe)) {}

  const std::int64_t id;
  std::mutex lock;
  std::condition_variable wake;
  // Valid until the last of reader and writer releases it.
  std::shared_ptr<PipeInstance> pipe;
  std::deque<std::string> outgoing;
  // Bytes of the queued lines plus the line being written.
  std::size_t pendingBytes = 0;
  bool closed = false;
  int handleUsers = 2;
  // Bytes handed to the app (queued or in its hands) that it has not answered for yet.
  // Guarded by the server's event lock.
  std::size_t unanswered = 0;
  // The server ended the connection (stop, or the client stopped reading); read without
  // the connection's lock by a reader waiting for room in the event queue.
  std::atomic<bool> cancelled{false};
};

struct Event {
  enum class Kind { open, data, close };
  Kind kind;
  std::int64_t connection;
  channels::Bytes bytes;
  // For data: whose budget the bytes count against until the app answers.
  std::shared_ptr<Connection> source;
};

}  // namespace

// Everything the pipe threads touch. The server and each thread hold it by shared
// ownership, so a thread that outlives the server (past the stop wait) finds it alive and
// closed: without a window it posts nothing, and nothing else of the server is reachable.
struct CliPipeServer::Shared {
  explicit Shared(CliPipeServerLimits l) : limits(l) {}

  const CliPipeServerLimits limits;

  std::mutex pendingLock;
  std::shared_ptr<PipeInstance> pending;

  std::mutex connectionsLock;
  std::map<std::int64_t, std::shared_ptr<Connection>> connections;
  std::int64_t nextConnectionId = 1;

  std::mutex eventLock;
  std::condition_variable eventSpace;
  std::deque<Event> events;
  // Null before the first start and after shutdown. Posted to under eventLock, so a post
  // never races with the window's end.
  std::shared_ptr<platform::win::MessageWindow> window;
  std::function<void()> dispatch;

  // The count of pipe threads, the clients being served and the stop request; the condition
  // wakes on every change of them.
  std::mutex workersLock;
  std::condition_variable workersChanged;
  int runningWorkers = 0;
  std::size_t liveConnections = 0;
  bool stopping = false;

  void AdjustWorkerCount(int delta) {
    {
      std::lock_guard lock(workersLock);
      runningWorkers += delta;
    }
    workersChanged.notify_all();
  }

  bool isStopping() {
    std::lock_guard lock(workersLock);
    return stopping;
  }

  void AdjustConnectionCount(int delta) {
    {
      std::lock_guard lock(workersLock);
      liveConnections = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(liveConnections) + delta);
    }
    workersChanged.notify_all();
  }

  // The accept thread: waits until fewer than the limit of clients are served. False when
  // the server stops meanwhile.
  bool WaitForRoom() {
    std::unique_lock lock(workersLock);
    workersChanged.wait(lock, [&] { return stopping || liveConnections < limits.maxConnections; });
    return !stopping;
  }

  // The accept thread's back-off: false when the server stops meanwhile.
  bool WaitOut(std::chrono::milliseconds delay) {
    std::unique_lock lock(workersLock);
    return !workersChanged.wait_for(lock, delay, [&] { return stopping; });
  }

  // Any thread. Open and close events always queue (there are two per connection); see
  // PostData for the bound on data.
  void PostEvent(Event event) {
    std::lock_guard lock(eventLock);
    if (!window) return;
    events.push_back(std::move(event));
    window->post(dispatch);
  }

  // Reader threads: waits while the client's bytes that the app has not answered for are
  // at their bound, so an app that falls behind slows this client's reader (and through
  // the pipe, the client) instead of holding its bytes without end. A chunk always goes
  // when nothing of the client is unanswered. False when the chunk was not queued: the
  // connection was ended by the server meanwhile, or the server is shut down.
  bool PostData(const std::shared_ptr<Connection>& connection, channels::Bytes bytes) {
    std::unique_lock lock(eventLock);
    eventSpace.wait(lock, [&] {
      return !window || connection->cancelled.load() || connection->unanswered == 0 ||
             connection->unanswered + bytes.size() <= limits.maxUnansweredBytesPerClient;
    });
    if (!window || connection->cancelled.load()) return false;
    connection->unanswered += bytes.size();
    events.push_back(Event{Event::Kind::data, connection->id, std::move(bytes), connection});
    window->post(dispatch);
    return true;
  }

  // The app answered a data event: its bytes no longer count against the client.
  void Answered(Connection& connection, std::size_t bytes) {
    {
      std::lock_guard lock(eventLock);
      connection.unanswered -= std::min(connection.unanswered, bytes);
    }
    eventSpace.notify_all();
  }

  // Drops the data of a connection the server ended that the app has not been given yet.
  void DropQueuedData(std::int64_t id) {
    {
      std::lock_guard lock(eventLock);
      std::erase_if(events, [&](const Event& event) {
        if (event.kind != Event::Kind::data || event.connection != id) return false;
        event.source->unanswered -= std::min(event.source->unanswered, event.bytes.size());
        return true;
      });
    }
    eventSpace.notify_all();
  }

  // Wakes readers waiting for room so they look at their connection again.
  void WakeEventWaiters() {
    { std::lock_guard lock(eventLock); }
    eventSpace.notify_all();
  }

  std::optional<Event> TakeEvent() {
    std::optional<Event> event;
    std::lock_guard lock(eventLock);
    if (events.empty()) return std::nullopt;
    event = std::move(events.front());
    events.pop_front();
    return event;
  }

  void ClearEvents() {
    {
      std::lock_guard lock(eventLock);
      for (const Event& event : events) {
        if (event.source) event.source->unanswered -= std::min(event.source->unanswered, event.bytes.size());
      }
      events.clear();
    }
    eventSpace.notify_all();
  }

  void ClosePendingInstance() {
    std::shared_ptr<PipeInstance> instance;
    {
      std::lock_guard lock(pendingLock);
      instance = std::move(pending);
    }
    if (instance) instance->close();
  }

  // Ends a connection from the server's side. Under the connection's lock; `how` cancels or
  // disconnects its pipe.
  static void EndLocked(Connection& connection, bool disconnectClient) {
    connection.closed = true;
    connection.cancelled.store(true);
    if (connection.pipe) {
      if (disconnectClient) {
        connection.pipe->disconnect();
      } else {
        connection.pipe->cancelIo();
      }
    }
    connection.wake.notify_all();
  }
};

namespace {

using Shared = CliPipeServer::Shared;

// Whichever of reader and writer is last closes the pipe.
void ReleaseConnectionHandle(Connection& connection) {
  std::shared_ptr<PipeInstance> pipe;
  {
    std::lock_guard lock(connection.lock);
    if (--connection.handleUsers <= 0) pipe = std::move(connection.pipe);
  }
  if (pipe) pipe->close();
}

// BuildPipeSecurity: the runner's own user and the machine's administrators, nobody else.
bool BuildPipeSecurity(PipePort& pipes, PipeSecurity& security, std::string& failure) {
  platform::win::ProcessUser user = pipes.readProcessUser();
  if (!user.user) {
    failure = user.failure;
    return false;
  }
  security = PipeSecurity{*user.user, true};
  return true;
}

PipeInstanceSettings InstanceSettings(const PipeSecurity& security, bool first) {
  PipeInstanceSettings settings;
  settings.name = std::string(CliPipeServer::kPipeName);
  settings.firstInstance = first;
  settings.outBufferSize = CliPipeServer::kPipeBufferBytes;
  settings.inBufferSize = CliPipeServer::kPipeBufferBytes;
  settings.rejectRemoteClients = true;
  settings.security = security;
  return settings;
}

// Starts a pipe thread; the worker count is raised before and lowered again when the
// thread could not be started. False then.
template <class Body>
bool StartWorker(Shared& shared, Body body) {
  shared.AdjustWorkerCount(+1);
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    CliPipeLog(std::string("could not start a control-pipe thread: ") + e.what());
    shared.AdjustWorkerCount(-1);
    return false;
  }
}

// Ends a connection whose reader never ran: what the reader would have done at its end.
void EndUnreadConnection(Shared& shared, const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connection->lock);
    connection->closed = true;
    connection->wake.notify_all();
  }
  {
    std::lock_guard lock(shared.connectionsLock);
    auto it = shared.connections.find(connection->id);
    if (it != shared.connections.end() && it->second == connection) shared.connections.erase(it);
  }
  shared.PostEvent(Event{Event::Kind::close, connection->id, {}, nullptr});
  ReleaseConnectionHandle(*connection);
  shared.AdjustConnectionCount(-1);
}

void CliPipeReadLoop(std::shared_ptr<Shared> shared, std::shared_ptr<Connection> connection) {
  std::shared_ptr<PipeInstance> pipe;
  {
    std::lock_guard lock(connection->lock);
    pipe = connection->pipe;
  }
  std::vector<std::uint8_t> buffer(CliPipeServer::kReadChunkBytes);
  while (pipe) {
    const PipeIo io = pipe->read(buffer);
    if (!io.ok() || io.bytes == 0) break;
    channels::Bytes chunk(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(io.bytes));
    if (!shared->PostData(connection, std::move(chunk))) break;
  }
  {
    std::lock_guard lock(connection->lock);
    connection->closed = true;
    connection->wake.notify_all();
  }
  {
    std::lock_guard lock(shared->connectionsLock);
    auto it = shared->connections.find(connection->id);
    if (it != shared->connections.end() && it->second == connection) shared->connections.erase(it);
  }
  shared->PostEvent(Event{Event::Kind::close, connection->id, {}, nullptr});
  ReleaseConnectionHandle(*connection);
  shared->AdjustConnectionCount(-1);
  shared->AdjustWorkerCount(-1);
}

void CliPipeWriteLoop(std::shared_ptr<Shared> shared, std::shared_ptr<Connection> connection) {
  std::shared_ptr<PipeInstance> pipe;
  {
    std::lock_guard lock(connection->lock);
    pipe = connection->pipe;
  }
  while (pipe) {
    std::string line;
    {
      std::unique_lock lock(connection->lock);
      connection->wake.wait(lock, [&] { return !connection->outgoing.empty() || connection->closed; });
      // Lines queued before a close are still written after it.
      if (connection->outgoing.empty()) break;
      line = std::move(connection->outgoing.front());
      connection->outgoing.pop_front();
    }
    const PipeIo io = pipe->write(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    {
      std::lock_guard lock(connection->lock);
      connection->pendingBytes -= std::min(connection->pendingBytes, line.size());
    }
    if (!io.ok()) break;
  }
  ReleaseConnectionHandle(*connection);
  shared->AdjustWorkerCount(-1);
}

// A failing accept is logged once, waited out with a growing delay and tried again; the
// first success after it is logged too.
class AcceptBackoff {
 public:
  explicit AcceptBackoff(const CliPipeServerLimits& limits) : _limits(limits), _delay(limits.acceptBackoff) {}

  // False when the server stopped during the wait.
  bool failed(Shared& shared, const std::string& why) {
    if (!_failing) CliPipeLog(why);
    _failing = true;
    const bool running = shared.WaitOut(_delay);
    _delay = std::min(_delay * 2, _limits.acceptBackoffMax);
    return running;
  }
  void succeeded() {
    if (_failing) CliPipeLog("accepting clients again");
    _failing = false;
    _delay = _limits.acceptBackoff;
  }

 private:
  const CliPipeServerLimits& _limits;
  std::chrono::milliseconds _delay;
  bool _failing = false;
};

std::shared_ptr<PipeInstance> PendingInstance(Shared& shared) {
  std::lock_guard lock(shared.pendingLock);
  return shared.pending;
}

// The accept thread. An instance is pending from the start until the stop: the next one is
// made before a connected one goes to its client, and when none can be made the connected
// client is refused and its instance waits again. So the pipe never stops being served
// while the server runs.
void CliPipeAcceptLoop(std::shared_ptr<Shared> shared, PipePort* pipes) {
  AcceptBackoff backoff(shared->limits);
  PipeSecurity security;
  for (std::string failure; !BuildPipeSecurity(*pipes, security, failure);) {
    if (!backoff.failed(*shared, "cannot secure further pipe instances: " + failure)) {
      shared->ClosePendingInstance();
      shared->AdjustWorkerCount(-1);
      return;
    }
  }
  while (shared->WaitForRoom()) {
    const std::shared_ptr<PipeInstance> instance = PendingInstance(*shared);
    if (!instance) break;
    const PipeIo wait = instance->waitForClient();
    if (shared->isStopping()) break;
    if (!wait.ok()) {
      // A client that came and went, or no descriptor to take it with: the instance waits
      // for the next client after a pause.
      instance->disconnect();
      const std::string why = wait.status == PipeIo::Status::failed ? wait.error.text : "the wait ended";
      if (!backoff.failed(*shared, "could not accept a client: " + why)) break;
      continue;
    }
    PipeOpen next = pipes->createInstance(InstanceSettings(security, false));
    if (!next.instance) {
      instance->disconnect();  // refused: this instance serves the name until the next can be made
      if (!backoff.failed(*shared, "could not open the next pipe instance: " + next.error.text)) break;
      continue;
    }
    backoff.succeeded();

    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(shared->connectionsLock);
      // Checked again under the map's lock: a stop that began after the wait either sees
      // this connection in the map (and ends it) or is seen here.
      if (!shared->isStopping()) {
        connection = std::make_shared<Connection>(shared->nextConnectionId++, instance);
        shared->connections[connection->id] = connection;
      }
    }
    if (!connection) {
      next.instance->close();
      break;
    }
    shared->AdjustConnectionCount(+1);
    {
      // The connection owns the connected instance now; the next one waits in its place.
      std::lock_guard lock(shared->pendingLock);
      shared->pending = next.instance;
      // Cancelling sticks, so a stop that looked for the pending instance before it was
      // stored here is caught now and the next wait returns at once.
      if (shared->isStopping()) next.instance->cancelIo();
    }
    // Before the reader starts, so the app sees "onOpen" before any "onData".
    shared->PostEvent(Event{Event::Kind::open, connection->id, {}, nullptr});
    if (!StartWorker(*shared, [shared, connection] { CliPipeReadLoop(shared, connection); })) {
      {
        std::lock_guard lock(connection->lock);
        --connection->handleUsers;  // no writer will start either
      }
      EndUnreadConnection(*shared, connection);
    } else if (!StartWorker(*shared, [shared, connection] { CliPipeWriteLoop(shared, connection); })) {
      ReleaseConnectionHandle(*connection);  // the writer's share; lines are never written
    }
  }
  shared->ClosePendingInstance();
  shared->AdjustWorkerCount(-1);
}

}  // namespace

CliPipeServer::CliPipeServer(PipePort& pipes, toolkit::async::Executor& uiThread, CliPipeServerLimits limits)
    : _pipes(pipes), _uiThread(uiThread), _limits(limits), _shared(std::make_shared<Shared>(limits)) {}

CliPipeServer::~CliPipeServer() { Shutdown(); }

void CliPipeServer::RegisterChannel(channels::BinaryMessenger& messenger) {
  _channel = std::make_unique<channels::MethodChannel>(std::string(kChannelName), messenger);
  _channel->setMethodCallHandler(
      [this](channels::MethodCall call, channels::MethodResult result) { HandleCliMethodCall(call, std::move(result)); });
}

void CliPipeServer::HandleCliMethodCall(const channels::MethodCall& call, channels::MethodResult result) {
  if (call.method == "start") {
    std::string failure;
    if (Start(failure)) {
      result.success(true);
    } else {
      AnswerChannelError(result, ChannelErrorCode::pipeUnavailable, failure);
    }
  } else if (call.method == "stop") {
    Stop();
    result.success();
  } else if (call.method == "send") {
    if (!call.argumentMap()) {
      AnswerChannelError(result, channel_error::kExpectedMapArguments);
      return;
    }
    const channels::EncodableValue* connection = call.argument("connection");
    const channels::EncodableValue* line = call.argument("line");
    if (!connection || !line) {
      AnswerChannelError(result, channel_error::kSendArgumentsMissing);
      return;
    }
    const std::optional<std::int64_t> id = connection->asInteger();
    const std::string* text = line->getIf<std::string>();
    if (!id || !text) {
      AnswerChannelError(result, channel_error::kSendArgumentTypes);
      return;
    }
    QueueLine(*id, *text);
    result.success();
  } else {
    result.notImplemented();
  }
}

bool CliPipeServer::Start(std::string& failure) {
  if (_started) return true;
  {
    std::lock_guard lock(_shared->eventLock);
    if (!_shared->window) {
      _shared->window = platform::win::MessageWindow::create(_uiThread, std::string(kWindowClassName));
      _shared->dispatch = [this] { DispatchEvents(); };
    }
  }
  PipeSecurity security;
  if (!BuildPipeSecurity(_pipes, security, failure)) return false;
  PipeOpen first = _pipes.createInstance(InstanceSettings(security, true));
  if (!first.instance) {
    failure = first.error.kind == PipeError::Kind::accessDenied
                  ? "another KorvelVPN window already serves the control pipe"
                  : "could not create the control pipe: " + first.error.text;
    return false;
  }
  {
    std::lock_guard lock(_shared->pendingLock);
    _shared->pending = first.instance;
  }
  {
    std::lock_guard lock(_shared->workersLock);
    _shared->stopping = false;
  }
  _shared->AdjustWorkerCount(+1);
  try {
    _acceptThread = std::thread(CliPipeAcceptLoop, _shared, &_pipes);
  } catch (const std::system_error& e) {
    _shared->AdjustWorkerCount(-1);
    _shared->ClosePendingInstance();
    failure = std::string("could not start the accept thread: ") + e.what();
    return false;
  }
  _started = true;
  CliPipeLog("control pipe open");
  return true;
}

void CliPipeServer::Stop() {
  if (!_started && !_acceptThread.joinable()) return;
  _started = false;
  {
    std::lock_guard lock(_shared->workersLock);
    _shared->stopping = true;
  }
  _shared->workersChanged.notify_all();  // an accept thread waiting for room or backing off
  {
    std::lock_guard lock(_shared->pendingLock);
    if (_shared->pending) _shared->pending->cancelIo();
  }
  {
    std::lock_guard lock(_shared->connectionsLock);
    for (auto& [id, connection] : _shared->connections) {
      std::lock_guard connectionLock(connection->lock);
      Shared::EndLocked(*connection, false);
    }
  }
  _shared->WakeEventWaiters();
  if (_acceptThread.joinable()) _acceptThread.join();
  {
    std::unique_lock lock(_shared->workersLock);
    if (!_shared->workersChanged.wait_for(lock, _limits.stopWait, [&] { return _shared->runningWorkers <= 0; })) {
      CliPipeLog("shutting down with control-pipe workers still running");
    }
  }
  {
    std::lock_guard lock(_shared->connectionsLock);
    _shared->connections.clear();
  }
  _shared->ClearEvents();
  CliPipeLog("control pipe closed");
}

void CliPipeServer::Shutdown() {
  Stop();
  std::shared_ptr<platform::win::MessageWindow> window;
  {
    std::lock_guard lock(_shared->eventLock);
    window = std::move(_shared->window);
    _shared->dispatch = nullptr;
    if (window) window->destroy();
  }
  _shared->ClearEvents();
  _channel.reset();
}

void CliPipeServer::QueueLine(std::int64_t connection, std::string line) {
  std::shared_ptr<Connection> target;
  {
    std::lock_guard lock(_shared->connectionsLock);
    auto it = _shared->connections.find(connection);
    if (it == _shared->connections.end()) return;
    target = it->second;
  }
  bool dropped = false;
  {
    std::lock_guard lock(target->lock);
    if (target->closed) return;
    // A client that keeps a backlog and asks for more is not reading: drop it rather than
    // hold its lines without end. A single line is always taken when nothing is pending.
    if (target->pendingBytes > 0 && target->pendingBytes + line.size() > _limits.maxPendingOutgoingBytes) {
      target->outgoing.clear();
      Shared::EndLocked(*target, true);
      dropped = true;
    } else {
      target->pendingBytes += line.size();
      target->outgoing.push_back(std::move(line));
      target->wake.notify_one();
    }
  }
  if (dropped) {
    _shared->DropQueuedData(connection);
    _shared->WakeEventWaiters();
    CliPipeLog("dropping connection " + std::to_string(connection) + ": it does not read what it is sent");
  }
}

void CliPipeServer::DispatchEvents() {
  while (std::optional<Event> event = _shared->TakeEvent()) {
    if (!_channel) return;  // the event is dropped
    channels::EncodableMap arguments{{"connection", channels::EncodableValue(event->connection)}};
    switch (event->kind) {
      case Event::Kind::open:
        _channel->invokeMethodWithoutReply("onOpen", std::move(arguments));
        break;
      case Event::Kind::data: {
        // The app's answer says it has taken the bytes: only then do they stop counting
        // against the client. Any answer counts, an error or no handler too.
        const std::size_t size = event->bytes.size();
        arguments.set("bytes", channels::EncodableValue(std::move(event->bytes)));
        std::weak_ptr<Shared> shared = _shared;
        _channel->invokeMethod("onData", std::move(arguments))
            .onComplete([shared, source = std::move(event->source), size](const auto& answer) {
              answer.ignore();
              if (auto alive = shared.lock()) alive->Answered(*source, size);
            });
        break;
      }
      case Event::Kind::close:
        _channel->invokeMethodWithoutReply("onClose", std::move(arguments));
        break;
    }
  }
}

}  // namespace korvel::runner
