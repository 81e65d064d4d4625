/*
 * Decides who wins each pointer, keeping one arena per pointer id in a map and erasing it at the
 * moment of decision. Entries forward to resolve(), which, like close(), may go on to
 * tryToResolve() and resolveInFavorOf(), while sweep() and reject() end an arena directly. Member
 * callbacks run synchronously and may call back in, so a deciding path takes what it needs out of
 * the arena and erases it before calling anyone.
 */
#include "platform/toolkit/ui/gestures/gesture_arena.h"

#include <algorithm>

namespace korvel::toolkit::ui {

void GestureArenaEntry::resolve(GestureDisposition disposition) const {
  if (_arena != nullptr) _arena->resolve(_pointer, _member, disposition);
}

GestureArenaEntry GestureArenaManager::add(PointerId pointer, GestureArenaMember& member) {
  // The first add for a pointer creates its arena, open. Join order matters, since sweep() favours
  // the front member.
  _arenas[pointer].members.push_back(&member);
  return GestureArenaEntry(this, pointer, &member);
}

bool GestureArenaManager::isOpen(PointerId pointer) const {
  auto it = _arenas.find(pointer);
  return it != _arenas.end() && it->second.open;
}

std::size_t GestureArenaManager::memberCount(PointerId pointer) const {
  auto it = _arenas.find(pointer);
  return it == _arenas.end() ? 0 : it->second.members.size();
}

void GestureArenaManager::close(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  it->second.open = false;
  tryToResolve(pointer);
}

void GestureArenaManager::sweep(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  if (it->second.held) {
    it->second.pendingSweep = true;
    return;
  }
  const auto members = std::move(it->second.members);
  _arenas.erase(it);
  if (members.empty()) return;
  members.front()->acceptGesture(pointer);
  for (std::size_t i = 1; i < members.size(); ++i) members[i]->rejectGesture(pointer);
}

void GestureArenaManager::hold(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it != _arenas.end()) it->second.held = true;
}

void GestureArenaManager::release(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  // Cleared before sweeping, or sweep() would see the hold and defer again.
  it->second.held = false;
  if (it->second.pendingSweep) sweep(pointer);
}

void GestureArenaManager::reject(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  const auto members = std::move(it->second.members);
  _arenas.erase(it);
  for (auto* member : members) member->rejectGesture(pointer);
}

void GestureArenaManager::resolve(PointerId pointer, GestureArenaMember* member, GestureDisposition disposition) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;  // already decided
  Arena& arena = it->second;
  auto seat = std::find(arena.members.begin(), arena.members.end(), member);
  if (seat == arena.members.end()) return;  // left already
  if (disposition == GestureDisposition::rejected) {
    arena.members.erase(seat);
    // Without this, close() could hand the win to a member that has already left.
    if (arena.eagerWinner == member) arena.eagerWinner = nullptr;
    member->rejectGesture(pointer);
    // Looks the arena up again by pointer, because the callback may have ended it and left `arena`
    // dangling. A missing arena also counts as not open, and tryToResolve() then does nothing.
    if (!isOpen(pointer)) tryToResolve(pointer);
    return;
  }
  if (arena.open) {
    // The first acceptance counts: if A and then B accept while the arena is open, close() picks
    // A.
    if (arena.eagerWinner == nullptr) arena.eagerWinner = member;
    return;
  }
  resolveInFavorOf(pointer, member);
}

void GestureArenaManager::tryToResolve(PointerId pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  Arena& arena = it->second;
  if (arena.members.empty()) {
    _arenas.erase(it);
  } else if (arena.members.size() == 1) {
    if (_batchDepth > 0) {
      // The arena stays in the map meanwhile, so a sweep or reject within the same batch can still
      // decide it.
      _deferredDefaultWins.push_back(pointer);
      return;
    }
    GestureArenaMember* only = arena.members.front();
    _arenas.erase(it);
    only->acceptGesture(pointer);
  } else if (arena.eagerWinner != nullptr) {
    resolveInFavorOf(pointer, arena.eagerWinner);
  }
}

GestureArenaManager::Batch::~Batch() {
  if (--_arena._batchDepth > 0) return;
  // Wins deferred during the batch, for arenas still closed with one member.
  while (!_arena._deferredDefaultWins.empty()) {
    const PointerId pointer = _arena._deferredDefaultWins.front();
    // Removed before resolving, as the callback may change this list. A pointer listed twice, or
    // decided since, fails the check below and is skipped.
    _arena._deferredDefaultWins.erase(_arena._deferredDefaultWins.begin());
    auto it = _arena._arenas.find(pointer);
    if (it != _arena._arenas.end() && !it->second.open && it->second.members.size() == 1) _arena.tryToResolve(pointer);
  }
}

void GestureArenaManager::resolveInFavorOf(PointerId pointer, GestureArenaMember* winner) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  const auto members = std::move(it->second.members);
  _arenas.erase(it);
  for (auto* member : members) {
    // Losers hear first, so they have all been told by the time the winner acts.
    if (member != winner) member->rejectGesture(pointer);
  }
  winner->acceptGesture(pointer);
}

}  // namespace korvel::toolkit::ui
