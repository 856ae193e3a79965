// The kernel's eleven entry points over the instance table: handle checks, event queues,
// block splitting at events, and the fatal-fault path that leaves the kernel refusing work.
#include "kernel_abi.h"

#include <mutex>

#include "echo_params.h"
#include "float_mode.h"
#include "instance_table.h"
#include "kmath.h"
#include "trap_record.h"

namespace {

InstanceTable table;
float emptyView[1];
std::mutex tableLock;
std::atomic<bool> runtimeReady{false};
std::atomic<bool> kernelFailed{false};
std::atomic<PanicSink> panicSink{nullptr};
std::atomic<void*> panicContext{nullptr};
std::uint8_t trapBuffer[TRAP_RECORD_MAX_BYTES];

// The entry running on this thread, for the fault record. Initial-exec keeps the access free of
// lazy TLS allocation when the kernel is loaded as part of a plug-in.
thread_local const char* runningEntry __attribute__((tls_model("initial-exec"))) = nullptr;

#define TARNU_ENTRY_NAME(name) TARNU_KERNEL_PREFIX #name

void enter(const char* name) { runningEntry = name; }

bool failed() { return kernelFailed.load(std::memory_order_acquire); }

void raiseFault(const char* code, const char* message) {
  bool expected = false;
  if (!kernelFailed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  const std::size_t length = buildTrapRecord(trapBuffer, message, code, runningEntry);
  const PanicSink sink = panicSink.load(std::memory_order_acquire);
  if (sink != nullptr) sink(panicContext.load(std::memory_order_acquire), trapBuffer, length, 4017);
}

// True when the slot's next handle, slot + 1 + 32 x (generation - 1), would not fit 32 bits.
bool generationExhausted(std::uint32_t slot, std::uint32_t generation) {
  return generation >= (0xFFFFFFFFu - slot - 1u) / MAX_INSTANCES + 1u;
}

std::uint32_t handleOf(std::uint32_t slot, std::uint32_t generation) {
  return slot + 1u + MAX_INSTANCES * (generation - 1u);
}

InstanceSlot* slotFor(std::uint32_t handle) {
  if (handle == 0) return nullptr;
  InstanceSlot& slot = table.slots[(handle - 1u) % MAX_INSTANCES];
  if (slot.active.load(std::memory_order_acquire) == 0) return nullptr;
  if ((handle - 1u) / MAX_INSTANCES + 1u != slot.generation) return nullptr;
  return &slot;
}

float* inputRegion(const InstanceSlot& slot) {
  return table.input + (&slot - table.slots) * REGION_FLOATS;
}
float* outputRegion(const InstanceSlot& slot) {
  return table.output + (&slot - table.slots) * REGION_FLOATS;
}

void zeroRegions(const InstanceSlot& slot) {
  float* in = inputRegion(slot);
  float* out = outputRegion(slot);
  for (std::uint32_t i = 0; i < REGION_FLOATS; ++i) in[i] = 0.0f;
  for (std::uint32_t i = 0; i < REGION_FLOATS; ++i) out[i] = 0.0f;
}

bool applyDefaults(BrisquelleState& state) {
  for (int k = 0; k < BRISQUELLE_MACRO_COUNT; ++k) {
    if (!applyParameter(state, k, MACRO_DEFAULTS[k])) return false;
  }
  return true;
}

bool runPiece(InstanceSlot& slot, std::uint32_t offset, std::uint32_t frames) {
  slot.block.offset = offset;
  slot.block.frames = frames;
  return process(*slot.state, slot.block);
}

void releaseSlot(InstanceSlot& slot) {
  slot.active.store(0, std::memory_order_release);
  slot.maximumBlockSize = 0;
  slot.eventCount = 0;
  destroyState(slot.state);
  slot.state = nullptr;
}

}  // namespace

extern "C" {

void TARNU_KERNEL_ENTRY(runtime_init)(void) {
  enter(TARNU_ENTRY_NAME(runtime_init));
  if (failed()) return;
  std::lock_guard<std::mutex> guard(tableLock);
  for (InstanceSlot& slot : table.slots) {
    releaseSlot(slot);
    slot.generation = 0;
    slot.block = AudioBlock{};
  }
  for (float& sample : table.input) sample = 0.0f;
  for (float& sample : table.output) sample = 0.0f;
  runtimeReady.store(true, std::memory_order_release);
}

void TARNU_KERNEL_ENTRY(set_panic_sink)(PanicSink sink, void* context) {
  enter(TARNU_ENTRY_NAME(set_panic_sink));
  panicContext.store(context, std::memory_order_release);
  panicSink.store(sink, std::memory_order_release);
}

void TARNU_KERNEL_ENTRY(collect)(void) { enter(TARNU_ENTRY_NAME(collect)); }

double TARNU_KERNEL_ENTRY(abi_version)(void) {
  enter(TARNU_ENTRY_NAME(abi_version));
  return 2;
}

double TARNU_KERNEL_ENTRY(create)(uint32_t maxFrames, uint32_t inputChannels,
                                  uint32_t outputChannels, double sampleRate) {
  enter(TARNU_ENTRY_NAME(create));
  const StandardFloatMode floatMode;
  if (failed()) return 0;
  if (!(sampleRate > 0) || sampleRate - sampleRate != 0) return 0;
  if (maxFrames == 0 || maxFrames > MAX_FRAMES) return 0;
  if (inputChannels != IN_CHANNELS || outputChannels != OUT_CHANNELS) return 0;

  std::lock_guard<std::mutex> guard(tableLock);
  if (!runtimeReady.load(std::memory_order_acquire)) return 0;
  std::uint32_t s = 0;
  // A slot whose next handle would not fit 32 bits is retired rather than reissuing old handles.
  while (s < MAX_INSTANCES && (table.slots[s].active.load(std::memory_order_relaxed) != 0 ||
                               generationExhausted(s, table.slots[s].generation)))
    ++s;
  if (s == MAX_INSTANCES) return 0;
  InstanceSlot& slot = table.slots[s];
  slot.generation = slot.generation + 1u == 0 ? 1u : slot.generation + 1u;

  BrisquelleState* state = createState();
  if (state == nullptr) {
    raiseFault(FAULT_OUT_OF_MEMORY, OUT_OF_MEMORY_MESSAGE);
    return 0;
  }
  const PrepareConfig config{IN_CHANNELS, static_cast<double>(maxFrames), OUT_CHANNELS,
                             kmath::float32(sampleRate)};
  if (!prepare(*state, config)) {
    destroyState(state);
    return 0;
  }
  slot.state = state;
  slot.maximumBlockSize = maxFrames;
  slot.eventCount = 0;
  slot.block = AudioBlock{MAX_FRAMES,  0,
                          0,           Float32View{inputRegion(slot), REGION_FLOATS},
                          IN_CHANNELS, Float32View{outputRegion(slot), REGION_FLOATS},
                          OUT_CHANNELS};
  if (!applyDefaults(*state)) {
    slot.state = nullptr;
    slot.maximumBlockSize = 0;
    destroyState(state);
    return 0;
  }
  zeroRegions(slot);
  slot.active.store(1, std::memory_order_release);
  return handleOf(s, slot.generation);
}

void TARNU_KERNEL_ENTRY(input_view)(uint32_t handle, float** data, size_t* length) {
  enter(TARNU_ENTRY_NAME(input_view));
  if (data == nullptr || length == nullptr) return;
  const InstanceSlot* slot = failed() ? nullptr : slotFor(handle);
  *data = slot != nullptr ? inputRegion(*slot) : emptyView;
  *length = slot != nullptr ? REGION_FLOATS : 0;
}

void TARNU_KERNEL_ENTRY(output_view)(uint32_t handle, float** data, size_t* length) {
  enter(TARNU_ENTRY_NAME(output_view));
  if (data == nullptr || length == nullptr) return;
  const InstanceSlot* slot = failed() ? nullptr : slotFor(handle);
  *data = slot != nullptr ? outputRegion(*slot) : emptyView;
  *length = slot != nullptr ? REGION_FLOATS : 0;
}

double TARNU_KERNEL_ENTRY(push_event)(uint32_t handle, uint32_t kind, uint32_t frame,
                                      uint32_t parameter, double value) {
  enter(TARNU_ENTRY_NAME(push_event));
  // The value's float32 rounding keeps subnormals even on a thread that flushes them.
  const StandardFloatMode floatMode;
  if (failed()) return KERNEL_STATUS_NO_INSTANCE;
  InstanceSlot* slot = slotFor(handle);
  if (slot == nullptr || frame >= slot->maximumBlockSize) return KERNEL_STATUS_NO_INSTANCE;
  if (kind != EVENT_PARAMETER || parameter >= PARAMETER_COUNT) return KERNEL_STATUS_REFUSED;
  if (value - value != 0) return KERNEL_STATUS_BAD_VALUE;
  const std::uint32_t count = slot->eventCount;
  if (count >= MAX_EVENTS) return KERNEL_STATUS_BAD_VALUE;
  if (count > 0 && slot->eventFrames[count - 1] > frame) return KERNEL_STATUS_OUT_OF_ORDER;
  slot->eventFrames[count] = frame;
  slot->eventParameters[count] = parameter;
  slot->eventValues[count] = static_cast<float>(value);
  slot->eventCount = count + 1;
  return KERNEL_STATUS_OK;
}

double TARNU_KERNEL_ENTRY(process)(uint32_t handle, uint32_t frames) {
  enter(TARNU_ENTRY_NAME(process));
  const StandardFloatMode floatMode;
  if (failed()) return KERNEL_STATUS_NO_INSTANCE;
  InstanceSlot* slot = slotFor(handle);
  if (slot == nullptr || frames > slot->maximumBlockSize) return KERNEL_STATUS_NO_INSTANCE;
  std::uint32_t pos = 0;
  for (std::uint32_t e = 0; e < slot->eventCount; ++e) {
    const std::uint32_t frame = slot->eventFrames[e];
    if (frame >= frames) break;
    if (pos < frame) {
      if (!runPiece(*slot, pos, frame - pos)) return KERNEL_STATUS_REFUSED;
      pos = frame;
    }
    if (!applyParameter(*slot->state, slot->eventParameters[e], slot->eventValues[e]))
      return KERNEL_STATUS_REFUSED;
  }
  if (pos < frames && !runPiece(*slot, pos, frames - pos)) return KERNEL_STATUS_REFUSED;
  slot->eventCount = 0;
  return KERNEL_STATUS_OK;
}

double TARNU_KERNEL_ENTRY(reset)(uint32_t handle) {
  enter(TARNU_ENTRY_NAME(reset));
  const StandardFloatMode floatMode;
  if (failed()) return KERNEL_STATUS_NO_INSTANCE;
  InstanceSlot* slot = slotFor(handle);
  if (slot == nullptr) return KERNEL_STATUS_NO_INSTANCE;
  reset(*slot->state);
  if (!applyDefaults(*slot->state)) return KERNEL_STATUS_REFUSED;
  slot->eventCount = 0;
  zeroRegions(*slot);
  return KERNEL_STATUS_OK;
}

double TARNU_KERNEL_ENTRY(destroy)(uint32_t handle) {
  enter(TARNU_ENTRY_NAME(destroy));
  if (failed()) return KERNEL_STATUS_NO_INSTANCE;
  std::lock_guard<std::mutex> guard(tableLock);
  InstanceSlot* slot = slotFor(handle);
  if (slot == nullptr) return KERNEL_STATUS_NO_INSTANCE;
  releaseSlot(*slot);
  return KERNEL_STATUS_OK;
}

}  // extern "C"
