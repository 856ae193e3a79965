// The kernel's fixed table of 32 instance slots: per slot its echo state, block descriptor,
// handle generation and queue of time-stamped parameter events.
#pragma once

#include <atomic>
#include <cstdint>

#include "echo_processor.h"
#include "kernel_abi.h"

constexpr std::uint32_t MAX_INSTANCES = 32;
constexpr std::uint32_t MAX_FRAMES = 128;
constexpr std::uint32_t IN_CHANNELS = 2;
constexpr std::uint32_t OUT_CHANNELS = 2;
constexpr std::uint32_t MAX_EVENTS = 64;
constexpr std::uint32_t PARAMETER_COUNT = 25;
constexpr std::uint32_t EVENT_PARAMETER = KERNEL_EVENT_PARAMETER;
// Floats of one slot's input (or output) region: two channels at a stride of MAX_FRAMES.
constexpr std::uint32_t REGION_FLOATS = MAX_FRAMES * 2;

struct InstanceSlot {
  std::atomic<std::uint8_t> active;
  std::uint32_t generation;
  std::uint32_t maximumBlockSize;
  std::uint32_t eventCount;
  std::uint32_t eventFrames[MAX_EVENTS];
  std::uint32_t eventParameters[MAX_EVENTS];
  float eventValues[MAX_EVENTS];
  BrisquelleState* state;
  AudioBlock block;
};

struct InstanceTable {
  InstanceSlot slots[MAX_INSTANCES];
  alignas(64) float input[MAX_INSTANCES * REGION_FLOATS];
  alignas(64) float output[MAX_INSTANCES * REGION_FLOATS];
};
