// The kernel's whole public surface: eleven plain C entry points over plain data.
// Everything outside kernel/ reaches the echo only through these.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernel_symbols.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t KernelHandle;

// Event kinds a caller hands to push_event. The kernel takes parameter changes only; note
// events are refused with KERNEL_STATUS_REFUSED.
enum KernelEventKind {
  KERNEL_EVENT_PARAMETER = 1,  // frame, parameter index 0..24, value
  KERNEL_EVENT_NOTE_ON = 2,    // frame, pitch, velocity
  KERNEL_EVENT_NOTE_OFF = 3,   // frame, pitch, 0
};

// What push_event, process, reset and destroy return (as a double).
enum KernelStatus {
  KERNEL_STATUS_OK = 0,
  // The handle names no live instance, the kernel has failed, the event's frame is not below
  // the instance's block size, or process was asked for more frames than that.
  KERNEL_STATUS_NO_INSTANCE = 1,
  // An event kind other than a parameter change or a parameter index of 25 or more; or the echo
  // refused a piece of the block or its defaults.
  KERNEL_STATUS_REFUSED = 2,
  // A NaN or infinite event value, or an event queue already holding 64 events.
  KERNEL_STATUS_BAD_VALUE = 3,
  // An event earlier in the block than the last one queued.
  KERNEL_STATUS_OUT_OF_ORDER = 4,
};

// Fatal-fault report: (context, TrapRecord bytes, record length, opaque site).
typedef void (*PanicSink)(void* context, const uint8_t* record, size_t length, uint64_t site);

#define TARNU_KERNEL_EXPORT __attribute__((visibility("default")))

TARNU_KERNEL_EXPORT void TARNU_KERNEL_ENTRY(runtime_init)(void);
TARNU_KERNEL_EXPORT void TARNU_KERNEL_ENTRY(set_panic_sink)(PanicSink sink, void* context);
TARNU_KERNEL_EXPORT void TARNU_KERNEL_ENTRY(collect)(void);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(abi_version)(void);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(create)(uint32_t maxFrames, uint32_t inputChannels,
                                                      uint32_t outputChannels, double sampleRate);
TARNU_KERNEL_EXPORT void TARNU_KERNEL_ENTRY(input_view)(uint32_t handle, float** data,
                                                        size_t* length);
TARNU_KERNEL_EXPORT void TARNU_KERNEL_ENTRY(output_view)(uint32_t handle, float** data,
                                                         size_t* length);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(push_event)(uint32_t handle, uint32_t kind,
                                                          uint32_t frame, uint32_t parameter,
                                                          double value);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(process)(uint32_t handle, uint32_t frames);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(reset)(uint32_t handle);
TARNU_KERNEL_EXPORT double TARNU_KERNEL_ENTRY(destroy)(uint32_t handle);

#ifdef __cplusplus
}  // extern "C"

// Whether a returned status (the entries return it as a double) is KERNEL_STATUS_OK.
inline bool kernelStatusOk(double status) {
  return status == static_cast<double>(KERNEL_STATUS_OK);
}

// The entry table the engine calls through, so tests can substitute a kernel of their own.
struct KernelAbi {
  void (*runtimeInit)();
  void (*setPanicSink)(PanicSink sink, void* context);
  void (*collect)();
  double (*abiVersion)();
  double (*create)(uint32_t maxFrames, uint32_t inputChannels, uint32_t outputChannels,
                   double sampleRate);
  void (*inputView)(uint32_t handle, float** data, size_t* length);
  void (*outputView)(uint32_t handle, float** data, size_t* length);
  double (*pushEvent)(uint32_t handle, uint32_t kind, uint32_t frame, uint32_t parameter,
                      double value);
  double (*process)(uint32_t handle, uint32_t frames);
  double (*reset)(uint32_t handle);
  double (*destroy)(uint32_t handle);
};

// The real kernel's entries.
inline KernelAbi kernelAbi() {
  return KernelAbi{TARNU_KERNEL_ENTRY(runtime_init), TARNU_KERNEL_ENTRY(set_panic_sink),
                   TARNU_KERNEL_ENTRY(collect),      TARNU_KERNEL_ENTRY(abi_version),
                   TARNU_KERNEL_ENTRY(create),       TARNU_KERNEL_ENTRY(input_view),
                   TARNU_KERNEL_ENTRY(output_view),  TARNU_KERNEL_ENTRY(push_event),
                   TARNU_KERNEL_ENTRY(process),      TARNU_KERNEL_ENTRY(reset),
                   TARNU_KERNEL_ENTRY(destroy)};
}
#endif
