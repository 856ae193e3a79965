// The kernel engine's fixed event queue: parameter points and notes of the current host block.
#pragma once

#include <cstdint>

namespace tarnu {

enum class EngineEventKind : uint32_t { parameter = 0, noteOn = 1, noteOff = 2, controller = 3 };

struct EngineEvent {
  EngineEventKind kind;
  int32_t sampleOffset;  // frame within the host block
  uint32_t index;        // parameter id, or controller number
  double value;          // plain value, velocity, 0 for note-off, controller value
  int32_t pitch;
  uint64_t hostFrame;  // absolute host frame; the converter's placement
  bool stamped;        // hostFrame has been assigned
};

struct EngineEventQueue {
  static constexpr int32_t kCapacity = 2048;

  EngineEvent entries[kCapacity];
  int32_t count = 0;

  // False when full; writes a whole entry, unstamped.
  bool push(EngineEventKind kind, int32_t sampleOffset, uint32_t index, double value,
            int32_t pitch);
  void clear() { count = 0; }

  // Stable insertion sorts: equal keys keep their queue order (later points for a parameter win).
  void sortBySampleOffset();
  void sortByHostFrame();
};

}  // namespace tarnu
