// A stand-in kernel with the real entry contract (128-frame planar regions, 64-event queues, the
// same statuses) whose process copies input to output, and which logs what reaches it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "kernel_abi.h"

namespace identity_kernel {

struct Applied {
  uint32_t handle;
  uint64_t kernelFrame;  // absolute: frames this instance processed before, plus the event's frame
  uint32_t parameter;
  float value;
};

struct Slot {
  bool active = false;
  uint32_t generation = 0;
  float input[256] = {};
  float output[256] = {};
  uint32_t queued = 0;
  uint32_t frames[64] = {};
  uint32_t parameters[64] = {};
  float values[64] = {};
  uint64_t processed = 0;
  float held[25] = {};
};

struct State {
  Slot slots[32];
  int runtimeInits = 0;
  int sinkInstalls = 0;
  int creates = 0;
  int destroys = 0;
  int noteEvents = 0;
  uint32_t lastDestroyed = 0;
  bool failCreate = false;
  bool failProcess = false;
  std::function<void(uint32_t handle, uint32_t frames)> afterProcess;  // set before blocks run
  static constexpr int kLog = 1 << 16;
  Applied log[kLog];
  int logged = 0;
};

inline State& state() {
  static State s;
  return s;
}

inline Slot* slotFor(uint32_t h) {
  if (h == 0) return nullptr;
  Slot& s = state().slots[(h - 1) % 32];
  return s.active && (h - 1) / 32 + 1 == s.generation ? &s : nullptr;
}

inline const float kDefaults[25] = {120,   5, 11,    0.5f, 1,    1, 220,  6000, 0.4f,
                                    0.2f,  1, 0.15f, 1,    0.5f, 0, 0.9f, 0,    0,
                                    0.35f, 0, 0.3f,  0,    -24,  4, 6};

inline void runtimeInit() {
  State& s = state();
  ++s.runtimeInits;
  for (Slot& slot : s.slots) slot = Slot{};
}
inline void setPanicSink(PanicSink, void*) { ++state().sinkInstalls; }
inline void collect() {}
inline double abiVersion() { return 2; }
inline double create(uint32_t maxFrames, uint32_t in, uint32_t out, double rate) {
  State& s = state();
  if (!(rate > 0) || maxFrames != 128 || in != 2 || out != 2 ||
      static_cast<float>(rate) != 48000.0f)
    return 0;
  for (uint32_t i = 0; i < 32; ++i) {
    Slot& slot = s.slots[i];
    if (slot.active) continue;
    ++slot.generation;
    if (s.failCreate) return 0;
    const uint32_t generation = slot.generation;
    slot = Slot{};
    slot.generation = generation;
    slot.active = true;
    std::memcpy(slot.held, kDefaults, sizeof slot.held);
    ++s.creates;
    return i + 1 + 32.0 * (generation - 1);
  }
  return 0;
}
inline void inputView(uint32_t h, float** data, size_t* length) {
  static float empty[1];
  Slot* slot = slotFor(h);
  *data = slot ? slot->input : empty;
  *length = slot ? 256 : 0;
}
inline void outputView(uint32_t h, float** data, size_t* length) {
  static float empty[1];
  Slot* slot = slotFor(h);
  *data = slot ? slot->output : empty;
  *length = slot ? 256 : 0;
}
inline double pushEvent(uint32_t h, uint32_t kind, uint32_t frame, uint32_t parameter,
                        double value) {
  Slot* slot = slotFor(h);
  if (!slot || frame >= 128) return 1;
  if (kind != 1) {
    ++state().noteEvents;
    return 2;
  }
  if (parameter >= 25) return 2;
  if (!std::isfinite(value) || slot->queued == 64) return 3;
  if (slot->queued && slot->frames[slot->queued - 1] > frame) return 4;
  slot->frames[slot->queued] = frame;
  slot->parameters[slot->queued] = parameter;
  slot->values[slot->queued] = static_cast<float>(value);
  ++slot->queued;
  return 0;
}
inline double process(uint32_t h, uint32_t frames) {
  State& s = state();
  Slot* slot = slotFor(h);
  if (!slot || frames > 128) return 1;
  if (s.failProcess) return 2;
  for (uint32_t i = 0; i < slot->queued && slot->frames[i] < frames; ++i) {
    slot->held[slot->parameters[i]] = slot->values[i];
    if (s.logged < State::kLog)
      s.log[s.logged++] =
          Applied{h, slot->processed + slot->frames[i], slot->parameters[i], slot->values[i]};
  }
  slot->queued = 0;
  std::memcpy(slot->output, slot->input, frames * sizeof(float));
  std::memcpy(slot->output + 128, slot->input + 128, frames * sizeof(float));
  slot->processed += frames;
  if (s.afterProcess) s.afterProcess(h, frames);
  return 0;
}
inline double reset(uint32_t h) {
  Slot* slot = slotFor(h);
  if (!slot) return 1;
  slot->queued = 0;
  std::memcpy(slot->held, kDefaults, sizeof slot->held);
  return 0;
}
inline double destroy(uint32_t h) {
  Slot* slot = slotFor(h);
  if (!slot) return 1;
  slot->active = false;
  ++state().destroys;
  state().lastDestroyed = h;
  return 0;
}

inline KernelAbi abi() {
  return KernelAbi{runtimeInit, setPanicSink, collect, abiVersion, create, inputView,
                   outputView,  pushEvent,    process, reset,      destroy};
}

// Clears the log and the switches between tests (instances stay as the engines left them).
inline void clearLog() {
  State& s = state();
  s.logged = 0;
  s.failCreate = false;
  s.failProcess = false;
  s.noteEvents = 0;
  s.afterProcess = nullptr;
}

}  // namespace identity_kernel
