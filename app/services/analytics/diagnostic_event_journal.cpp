#include "app/services/analytics/diagnostic_event_journal.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "lib/crypto/uuid.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/utf8.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "lib/files/durable_replace.h"
#include "platform/toolkit/io/random_access_file.h"

namespace korvel::app {

namespace fs = std::filesystem;
using toolkit::async::Task;
using toolkit::io::RandomAccessFile;

namespace {

constexpr std::size_t kCursorFileBytes = 32;

std::function<fs::path()>& supportFolderSetting() {
  static auto* setting = new std::function<fs::path()>();
  return *setting;
}

[[noreturn]] void fail(const char* operation, const fs::path& path, std::error_code ec) {
  throw fs::filesystem_error(std::string("diagnostic journal: ") + operation, path, ec);
}

void requireQueue(std::string_view queue) {
  if (!DiagnosticEventJournal::isValidQueue(queue)) throw std::invalid_argument("Invalid diagnostic queue");
}

std::int64_t nowMillis() {
  if (toolkit::async::Executor* e = toolkit::async::Executor::current()) return time::toUnixMillis(e->clock().wallNow());
  return time::toUnixMillis(time::SystemClock::instance().wallNow());
}

bool fileExists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) fail("status", path, ec);
  return fs::exists(st);
}

std::uint64_t fileLength(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) fail("length", path, ec);
  return size;
}

// The delivered offset as stored: missing, not a plain decimal number, or too long for one
// counts as 0.
std::uint64_t storedCursor(const fs::path& cursor) {
  RandomAccessFile file;
  if (std::error_code ec = toolkit::io::openReadOnly(cursor, file)) {
    if (ec == std::errc::no_such_file_or_directory) return 0;
    fail("open cursor", cursor, ec);
  }
  std::array<char, kCursorFileBytes + 1> buffer{};
  std::size_t read = 0;
  if (std::error_code ec = file.readAt(0, buffer, read)) fail("read cursor", cursor, ec);
  if (read == 0 || read > 20) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < read; ++i) {
    const char c = buffer[i];
    if (c < '0' || c > '9') return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// The cursor as readers use it: beyond the event file's end it counts as 0.
std::uint64_t effectiveCursor(const fs::path& cursor, std::uint64_t length) {
  const std::uint64_t value = storedCursor(cursor);
  return value > length ? 0 : value;
}

void makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail("create folder", folder, ec);
}

std::string compact(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? std::move(text).value() : std::string("{}");
}

std::string storageFailureLine(std::uint64_t discardedBytes) {
  json::Json record = json::Json::object();
  record["event_id"] = crypto::uuidV4();
  record["name"] = "diagnostic_storage_failed";
  record["ts"] = nowMillis();
  json::Json props = json::Json::object();
  props["reason"] = "interrupted_append_recovered";
  props["discarded_bytes"] = discardedBytes;
  props["occurrence_count"] = 1;
  props["ok"] = false;
  record["props"] = std::move(props);
  return compact(record);
}

// Repairs a tail left by an interrupted write (the file's last byte is not LF) and answers
// the offset at which the next line goes.
std::uint64_t repairTail(RandomAccessFile& file, const fs::path& path, std::uint64_t length) {
  if (length == 0) return 0;
  char last = 0;
  std::size_t read = 0;
  if (std::error_code ec = file.readAt(length - 1, std::span<char>(&last, 1), read)) fail("read", path, ec);
  if (read == 1 && last == '\n') return length;

  const std::uint64_t begin =
      length <= DiagnosticEventJournal::kRepairWindowBytes ? 0 : length - DiagnosticEventJournal::kRepairWindowBytes;
  std::string window(static_cast<std::size_t>(length - begin), '\0');
  std::size_t filled = 0;
  while (filled < window.size()) {
    std::size_t got = 0;
    if (std::error_code ec = file.readAt(begin + filled, std::span<char>(window.data() + filled, window.size() - filled), got)) {
      fail("read", path, ec);
    }
    if (got == 0) break;
    filled += got;
  }
  window.resize(filled);
  const std::size_t lastLf = window.rfind('\n');
  const std::size_t cut = lastLf == std::string::npos ? 0 : lastLf + 1;
  const std::string_view tail = std::string_view(window).substr(cut);
  const std::uint64_t tailAt = begin + cut;

  if (text::isValidUtf8(tail) && json::parse(tail).ok()) {
    if (std::error_code ec = file.writeAt(length, "\n")) fail("write", path, ec);
    if (std::error_code ec = file.flushToDisk()) fail("flush", path, ec);
    return length + 1;
  }
  if (std::error_code ec = file.truncate(tailAt)) fail("truncate", path, ec);
  // A fragment longer than the window leaves its beginning in the file: end it with its own
  // LF so that it reads as one damaged line (skipped by readers) instead of swallowing the
  // report after it.
  std::string repair = (cut == 0 && begin > 0) ? std::string("\n") : std::string();
  repair += storageFailureLine(tail.size());
  repair += '\n';
  if (std::error_code ec = file.writeAt(tailAt, repair)) fail("write", path, ec);
  if (std::error_code ec = file.flushToDisk()) fail("flush", path, ec);
  return tailAt + repair.size();
}

// Reads the event file from an offset line by line in chunks, keeping at most
// kMaxLineBytes of a line. `onLine` gets each line (empty lines too) with its end offset and
// whether it was cut; it answers false to stop. With `anyLineEnd`, a CR or a CR LF pair ends
// a line as well as an LF.
template <class OnLine>
void readLines(const fs::path& path, std::uint64_t from, bool anyLineEnd, OnLine onLine) {
  RandomAccessFile file;
  if (std::error_code ec = toolkit::io::openReadOnly(path, file)) fail("open", path, ec);
  std::array<char, DiagnosticEventJournal::kReadChunkBytes> chunk{};
  std::string line;
  bool oversize = false;
  bool afterCr = false;
  std::uint64_t offset = from;
  const auto keep = [&](std::string_view bytes) {
    const std::size_t room = DiagnosticEventJournal::kMaxLineBytes - line.size();
    if (bytes.size() > room) oversize = true;
    line.append(bytes.substr(0, std::min(room, bytes.size())));
  };
  for (;;) {
    std::size_t got = 0;
    if (std::error_code ec = file.readAt(offset, chunk, got)) fail("read", path, ec);
    if (got == 0) return;
    const std::string_view bytes(chunk.data(), got);
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (afterCr) {
        afterCr = false;
        if (bytes[at] == '\n') {
          ++at;
          continue;
        }
      }
      const std::size_t end = anyLineEnd ? bytes.find_first_of("\r\n", at) : bytes.find('\n', at);
      if (end == std::string_view::npos) {
        keep(bytes.substr(at));
        break;
      }
      keep(bytes.substr(at, end - at));
      afterCr = bytes[end] == '\r';
      at = end + 1;
      const bool keepGoing = onLine(line, offset + at, oversize);
      line.clear();
      oversize = false;
      if (!keepGoing) return;
    }
    offset += got;
  }
}

// The event name of a line that is a JSON object with a text "name"; none otherwise.
std::optional<std::string> lineName(std::string_view line) {
  if (!text::isValidUtf8(line)) return std::nullopt;
  json::Result<json::Json> parsed = json::parse(line);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  auto it = parsed->find("name");
  if (it == parsed->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void writeCursor(const fs::path& cursor, std::uint64_t offset) {
  fs::path temporary = cursor;
  temporary += ".tmp";
  if (std::error_code ec = files::replaceFile(cursor, std::to_string(offset),
                                                    {.mode = files::kOwnerOnly, .temporary = temporary})) {
    fail("write cursor", cursor, ec);
  }
}

void removeFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) fail("remove", path, ec);
}

}  // namespace

void DiagnosticEventJournal::setSupportFolder(std::function<fs::path()> supportFolder) {
  supportFolderSetting() = std::move(supportFolder);
}

Task<DiagnosticEventJournal> DiagnosticEventJournal::open() {
  const std::function<fs::path()> setting = supportFolderSetting();
  if (!setting) throw std::logic_error("diagnostic journal: no support folder is set");
  const fs::path folder = setting() / std::string(kFolderName);
  makeFolder(folder);
  co_return DiagnosticEventJournal(folder);
}

bool DiagnosticEventJournal::isValidQueue(std::string_view queue) {
  if (queue.empty()) return false;
  return std::all_of(queue.begin(), queue.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

fs::path DiagnosticEventJournal::eventFile(std::string_view queue) const {
  return _folder / (std::string(queue) + std::string(kEventSuffix));
}

fs::path DiagnosticEventJournal::cursorFile(std::string_view queue) const {
  return _folder / (std::string(queue) + std::string(kCursorSuffix));
}

Task<> DiagnosticEventJournal::append(std::string queue, std::string line) const {
  requireQueue(queue);
  if (line.size() > kMaxLineBytes) throw std::invalid_argument("diagnostic journal: record too long");
  if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos || !json::parse(line).ok()) {
    throw std::invalid_argument("diagnostic journal: record is not one line of JSON");
  }
  makeFolder(_folder);
  const fs::path path = eventFile(queue);
  RandomAccessFile file;
  if (std::error_code ec = toolkit::io::openReadWrite(path, files::kOwnerOnly, file)) fail("open", path, ec);
  std::uint64_t length = 0;
  if (std::error_code ec = file.length(length)) fail("length", path, ec);
  const std::uint64_t at = repairTail(file, path, length);
  line.push_back('\n');
  if (std::error_code ec = file.writeAt(at, line)) fail("write", path, ec);
  if (std::error_code ec = file.flushToDisk()) fail("flush", path, ec);
  if (std::error_code ec = file.close()) fail("close", path, ec);
  co_return;
}

Task<std::vector<JournalEvent>> DiagnosticEventJournal::peek(std::string queue, std::size_t limit) const {
  requireQueue(queue);
  std::vector<JournalEvent> events;
  const fs::path path = eventFile(queue);
  if (!fileExists(path) || limit == 0) co_return events;
  const std::uint64_t start = effectiveCursor(cursorFile(queue), fileLength(path));
  readLines(path, start, false, [&](const std::string& line, std::uint64_t end, bool oversize) {
    if (line.empty() && !oversize) return true;
    if (oversize || !text::isValidUtf8(line)) {
      events.push_back(JournalEvent{.line = {}, .endOffset = end, .damaged = true});
    } else {
      events.push_back(JournalEvent{.line = line, .endOffset = end, .damaged = false});
    }
    return events.size() < limit;
  });
  co_return events;
}

Task<> DiagnosticEventJournal::acknowledge(std::string queue, std::uint64_t offset) const {
  requireQueue(queue);
  writeCursor(cursorFile(queue), offset);
  co_return;
}

Task<> DiagnosticEventJournal::compactIfDrained(std::string queue) const {
  requireQueue(queue);
  const fs::path events = eventFile(queue);
  const fs::path cursor = cursorFile(queue);
  if (!fileExists(events) || !fileExists(cursor)) co_return;
  const std::uint64_t length = fileLength(events);
  if (storedCursor(cursor) != length) co_return;
  removeFile(cursor);
  removeFile(events);
  co_return;
}

Task<JournalTrim> DiagnosticEventJournal::trimOldest(std::string queue,
                                                     std::function<bool(std::string_view name)> keep) const {
  requireQueue(queue);
  const fs::path path = eventFile(queue);
  if (!fileExists(path)) co_return JournalTrim{};
  const std::uint64_t length = fileLength(path);
  const std::uint64_t start = effectiveCursor(cursorFile(queue), length);
  if (length - start <= kTrimTargetBytes) co_return JournalTrim{};

  // A line survives when it is an object whose name the keep test accepts; every other line,
  // damaged ones included, may be dropped, oldest first.
  const auto survives = [&keep](const std::string& line, bool oversize) {
    if (oversize) return false;
    const std::optional<std::string> name = lineName(line);
    return name.has_value() && keep && keep(*name);
  };
  // First pass: the size of every line and which may go, oldest first (by line number, so
  // that the second pass need not read the lines again).
  struct Droppable {
    std::uint64_t line = 0;
    std::uint64_t size = 0;
  };
  std::uint64_t total = 0;
  std::uint64_t lineNumber = 0;
  std::vector<Droppable> droppable;
  const std::uint64_t excess = length - start - kTrimTargetBytes;
  std::uint64_t collected = 0;
  readLines(path, start, true, [&](const std::string& line, std::uint64_t, bool oversize) {
    if (line.empty() && !oversize) return true;
    const std::uint64_t size = oversize ? kMaxLineBytes + 1 : line.size() + 1;
    total += size;
    // No more than the pending bytes above the target can ever need dropping.
    if (collected < excess && !survives(line, oversize)) {
      droppable.push_back({.line = lineNumber, .size = size});
      collected += size;
    }
    ++lineNumber;
    return true;
  });
  std::size_t dropCount = 0;
  std::uint64_t dropBytes = 0;
  while (total - dropBytes > kTrimTargetBytes && dropCount < droppable.size()) dropBytes += droppable[dropCount++].size;
  if (dropCount == 0) co_return JournalTrim{};

  fs::path trimPath = path;
  trimPath += ".trim";
  std::error_code removed;
  fs::remove(trimPath, removed);
  files::NewFile trim;
  if (std::error_code ec = files::createNewFile(trimPath, files::kOwnerOnly, trim)) fail("create", trimPath, ec);
  std::size_t nextDrop = 0;
  std::uint64_t oversizeBytes = 0;
  std::uint64_t oversizeLines = 0;
  std::string pending;
  std::error_code writeError;
  lineNumber = 0;
  readLines(path, start, true, [&](const std::string& line, std::uint64_t, bool oversize) {
    if (line.empty() && !oversize) return true;
    const std::uint64_t number = lineNumber++;
    if (nextDrop < dropCount && droppable[nextDrop].line == number) {
      ++nextDrop;
      return true;
    }
    if (oversize) {
      // A line too long to hold is not copied: no reader could take it.
      ++oversizeLines;
      oversizeBytes += kMaxLineBytes + 1;
      return true;
    }
    pending += line;
    pending += '\n';
    if (pending.size() >= kReadChunkBytes * 8) {
      writeError = trim.writeAll(pending);
      pending.clear();
    }
    return !writeError;
  });
  if (!writeError && !pending.empty()) writeError = trim.writeAll(pending);
  if (!writeError) writeError = trim.flushToDisk();
  const std::error_code closeError = trim.close();
  if (writeError) fail("write", trimPath, writeError);
  if (closeError) fail("close", trimPath, closeError);

  writeCursor(cursorFile(queue), 0);
  if (std::error_code ec = files::renameDurably(trimPath, path)) fail("rename", trimPath, ec);
  co_return JournalTrim{.bytes = dropBytes + oversizeBytes, .count = dropCount + oversizeLines};
}

Task<std::uint64_t> DiagnosticEventJournal::pendingBytes(std::string queue) const {
  requireQueue(queue);
  const fs::path path = eventFile(queue);
  if (!fileExists(path)) co_return 0;
  const std::uint64_t length = fileLength(path);
  co_return length - effectiveCursor(cursorFile(queue), length);
}

Task<std::vector<std::string>> DiagnosticEventJournal::queues() const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(_folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) co_return names;
    fail("list", _folder, ec);
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) fail("list", _folder, ec);
    const std::string file = it->path().filename().string();
    if (file.size() <= kEventSuffix.size() || !file.ends_with(kEventSuffix)) continue;
    const std::string queue = file.substr(0, file.size() - kEventSuffix.size());
    if (isValidQueue(queue)) names.push_back(queue);
  }
  std::sort(names.begin(), names.end());
  co_return names;
}

}  // namespace korvel::app
