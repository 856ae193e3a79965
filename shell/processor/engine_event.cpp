// Event queue operations; all run on the audio thread and never allocate.
#include "processor/engine_event.h"

namespace tarnu {
namespace {

template <typename Less>
void insertionSort(EngineEvent* e, int32_t n, Less less) {
  for (int32_t i = 1; i < n; ++i) {
    const EngineEvent item = e[i];
    int32_t j = i;
    while (j > 0 && less(item, e[j - 1])) {
      e[j] = e[j - 1];
      --j;
    }
    e[j] = item;
  }
}

}  // namespace

bool EngineEventQueue::push(EngineEventKind kind, int32_t sampleOffset, uint32_t index,
                            double value, int32_t pitch) {
  if (count >= kCapacity) return false;
  entries[count++] = EngineEvent{kind, sampleOffset, index, value, pitch, 0, false};
  return true;
}

void EngineEventQueue::sortBySampleOffset() {
  insertionSort(entries, count, [](const EngineEvent& a, const EngineEvent& b) {
    return a.sampleOffset < b.sampleOffset;
  });
}

void EngineEventQueue::sortByHostFrame() {
  insertionSort(entries, count, [](const EngineEvent& a, const EngineEvent& b) {
    return a.hostFrame < b.hostFrame;
  });
}

}  // namespace tarnu
