#pragma once

// The gesture arena: when several recognizers want the same pointer (a tap on a sheet that
// can also be dragged), each joins the pointer's arena and exactly one wins.
//
//  - A member may declare victory (accepted) or defeat (rejected) at any time.
//  - While the arena is open (during the pointer-down dispatch) an acceptance is noted and
//    takes effect when it closes; after that it wins at once, and all others lose.
//  - A closed arena left with one member gives it the win: at once, or, while a Batch is
//    open (the dispatch of one pointer event), when the batch ends, so that the last member
//    still sees the event that made it the last (a drag learns of the move that ended a
//    competing tap before it wins, and starts where that move went).
//  - On pointer up the arena is swept: still undecided, its first member (the innermost
//    recognizer) wins. A held arena (hold()) defers the sweep until release().
//  - reject(pointer) ends an arena with every member losing (a cancelled pointer).
//
// Members are not owned; a recognizer leaves its arenas (resolving rejected) before it
// goes. Decisions are synchronous: acceptGesture/rejectGesture run inside the call that
// decided.

#include <map>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

enum class GestureDisposition { accepted, rejected };

class GestureArenaMember {
 public:
  virtual ~GestureArenaMember() = default;
  virtual void acceptGesture(PointerId pointer) = 0;
  virtual void rejectGesture(PointerId pointer) = 0;
};

class GestureArenaManager;

// A member's seat in one pointer's arena.
class GestureArenaEntry {
 public:
  GestureArenaEntry() = default;
  // Declares the member's victory or defeat; nothing once the arena is decided.
  void resolve(GestureDisposition disposition) const;

 private:
  friend class GestureArenaManager;
  GestureArenaEntry(GestureArenaManager* arena, PointerId pointer, GestureArenaMember* member)
      : _arena(arena), _pointer(pointer), _member(member) {}

  GestureArenaManager* _arena = nullptr;
  PointerId _pointer = 0;
  GestureArenaMember* _member = nullptr;
};

class GestureArenaManager {
 public:
  GestureArenaEntry add(PointerId pointer, GestureArenaMember& member);
  void close(PointerId pointer);
  void sweep(PointerId pointer);
  void hold(PointerId pointer);
  void release(PointerId pointer);
  void reject(PointerId pointer);

  // Defers default wins while it lives (see above); batches nest.
  class Batch {
   public:
    explicit Batch(GestureArenaManager& arena) : _arena(arena) { ++_arena._batchDepth; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    GestureArenaManager& _arena;
  };

  bool hasArena(PointerId pointer) const { return _arenas.count(pointer) != 0; }
  bool isOpen(PointerId pointer) const;
  std::size_t memberCount(PointerId pointer) const;

 private:
  friend class GestureArenaEntry;

  struct Arena {
    std::vector<GestureArenaMember*> members;
    bool open = true;
    bool held = false;
    bool pendingSweep = false;
    GestureArenaMember* eagerWinner = nullptr;
  };

  void resolve(PointerId pointer, GestureArenaMember* member, GestureDisposition disposition);
  void tryToResolve(PointerId pointer);
  void resolveInFavorOf(PointerId pointer, GestureArenaMember* winner);

  std::map<PointerId, Arena> _arenas;
  int _batchDepth = 0;
  std::vector<PointerId> _deferredDefaultWins;
};

}  // namespace korvel::toolkit::ui
