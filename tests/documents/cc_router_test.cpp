// CC router: curves and ranges, value modes, takeover, and the store and activity feed beside it.
#include "documents/cc_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "documents/cc_activity_feed.h"
#include "documents/cc_map_store.h"
#include "params/parameter_table.h"

namespace {

constexpr int kWet = 13;  // "mix.wet": continuous 0 to 1

// Starts from a real table row, so the fields a test does not set still hold usable values.
tarnu_param_desc descriptor(int32_t kind, double min, double max, int32_t count = 0) {
  tarnu_param_desc d = TARNU_PARAMS[kWet];
  d.kind = kind;
  d.min = min;
  d.max = max;
  d.count = count;
  return d;
}

// With no range override and channel 0, the binding spans the descriptor's own range and answers
// on every channel.
tarnu::CcBinding binding(uint8_t curve = 0) {
  tarnu::CcBinding b;
  b.paramIndex = kWet;
  b.cc = 20;
  b.curve = curve;
  return b;
}

TEST(CcApplyNormalized, CurvesRangesAndKinds) {
  const tarnu_param_desc unit = descriptor(TARNU_PARAM_CONTINUOUS, 0, 1);
  // The controller value becomes a fraction of 127 before the curve is applied: 64 gives about
  // 0.504. Curve 1 squares it, 2 takes the root, and 3 is the smooth step.
  const double x = 64.0 / 127.0;
  EXPECT_DOUBLE_EQ(tarnu::ccApplyNormalized(binding(1), unit, 64), x * x);
  EXPECT_DOUBLE_EQ(tarnu::ccApplyNormalized(binding(2), unit, 64), std::sqrt(x));
  EXPECT_DOUBLE_EQ(tarnu::ccApplyNormalized(binding(3), unit, 64), x * x * (3 - 2 * x));
  // Values outside 0 to 127 are clamped first, so 200 acts as 127 and -5 as 0.
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), unit, 200), 1.0);
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), unit, -5), 0.0);

  // A range override maps into the descriptor's own range.
  tarnu::CcBinding ranged = binding();
  ranged.hasMin = true;
  ranged.min = -30;
  ranged.hasMax = true;
  ranged.max = -12;
  // The override gives plain values, which are then placed in the descriptor's range: (-30 + 60) /
  // 60 = 0.5, and (-12 + 60) / 60 = 0.8.
  EXPECT_DOUBLE_EQ(tarnu::ccApplyNormalized(ranged, TARNU_PARAMS[22], 0), 0.5);    // -30 on -60..0
  EXPECT_DOUBLE_EQ(tarnu::ccApplyNormalized(ranged, TARNU_PARAMS[22], 127), 0.8);  // -12
  // A maximum of 40 lies above the descriptor's top of 0, so the result is held at 1.
  ranged.max = 40;
  EXPECT_EQ(tarnu::ccApplyNormalized(ranged, TARNU_PARAMS[22], 127), 1.0);

  // A list is normalized by its last index and not by its maximum: 1.5 / (3 - 1) = 0.75. With a
  // single entry that divisor would be zero, and the result is 0.
  EXPECT_DOUBLE_EQ(
      tarnu::ccApplyNormalized(binding(), descriptor(TARNU_PARAM_LIST, 0, 1.5, 3), 127), 0.75);
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), descriptor(TARNU_PARAM_LIST, 0, 5, 1), 127), 0.0);
  // A toggle parameter switches halfway: 63 is off and 64 is on.
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), descriptor(TARNU_PARAM_TOGGLE, 0, 1), 63), 0.0);
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), descriptor(TARNU_PARAM_TOGGLE, 0, 1), 64), 1.0);
  // Equal minimum and maximum leave no width to divide by, so the result is 0.
  EXPECT_EQ(tarnu::ccApplyNormalized(binding(), descriptor(TARNU_PARAM_CONTINUOUS, 3, 3), 90), 0.0);

  // A NaN range from a document never comes out as a parameter value.
  tarnu::CcBinding nan = binding();
  nan.hasMin = true;
  nan.min = NAN;
  EXPECT_EQ(tarnu::ccApplyNormalized(nan, unit, 64), 0.0);
}

// Drives one binding through ccResolve and keeps the state between calls, so takeover and toggle
// can depend on earlier values. Emitted results are not written back to current; a test that wants
// the parameter to move must set it itself.
struct Router {
  tarnu::CcMap map;
  tarnu::CcRouterState state;
  double current = 0;
  bool withCurrent = true;

  explicit Router(const tarnu::CcBinding& b) {
    map.count = 1;
    map.bindings[0] = b;
  }

  // The user pointer is the Router itself, passed as this in send. The parameter index is ignored
  // because there is one binding.
  static double currentOf(void* user, uint32_t) { return static_cast<Router*>(user)->current; }

  // The value emitted for one CC value, or -1 when nothing was emitted.
  double send(int32_t value, int32_t channel = 1) {
    tarnu::CcResolution out[4];
    const uint32_t n = tarnu::ccResolve(map, map.bindings[0].cc, channel, value, &state,
                                        withCurrent ? &Router::currentOf : nullptr, this, out, 4);
    // Normalized values lie in 0 to 1, so -1 cannot be mistaken for a result.
    return n == 0 ? -1 : out[0].normalized;
  }
};

TEST(CcResolve, NearestStepThroughRelativeModes) {
  tarnu::CcBinding b = binding();
  b.valueMode = static_cast<uint8_t>(tarnu::CcValueMode::relativeBinaryOffset);
  Router r(b);
  // 0.3 × 127 = 38.1, so the relative modes count from step 38. A value of 64 is an offset of zero
  // and emits nothing; 65 is one step up, to 39.
  r.current = 0.3;  // nearest step 38
  EXPECT_EQ(r.send(64), -1);
  EXPECT_DOUBLE_EQ(r.send(65), 39.0 / 127);
  // 0.5 × 127 = 63.5, and one step up from 63 gives 64.
  r.current = 0.5;  // equally near 63 and 64: the lower
  EXPECT_DOUBLE_EQ(r.send(65), 64.0 / 127);
  r.current = NAN;  // read as the lowest value
  EXPECT_DOUBLE_EQ(r.send(66), 2.0 / 127);

  // In signed-bit mode, bit 6 marks an upward move: 66 is +2 and 3 is -3, while 0 and 64 carry no
  // steps. In two's complement, 127 is -1 in seven bits. Binary offset subtracts 64.
  const struct {
    tarnu::CcValueMode mode;
    int32_t value;
    int32_t step;  // -1000: nothing
  } cases[] = {
      {tarnu::CcValueMode::relativeSignedBit, 0, -1000},
      {tarnu::CcValueMode::relativeSignedBit, 64, -1000},
      {tarnu::CcValueMode::relativeSignedBit, 3, -3},
      {tarnu::CcValueMode::relativeSignedBit, 66, 2},
      {tarnu::CcValueMode::relativeTwosComplement, 0, -1000},
      {tarnu::CcValueMode::relativeTwosComplement, 5, 5},
      {tarnu::CcValueMode::relativeTwosComplement, 127, -1},
      {tarnu::CcValueMode::relativeBinaryOffset, 0, -64},
  };
  for (const auto& c : cases) {
    tarnu::CcBinding rb = binding();
    rb.valueMode = static_cast<uint8_t>(c.mode);
    Router rr(rb);
    rr.current = 0.3;
    // Moves below the bottom stop at 0: binary offset 0 asks for 38 - 64 = -26 and yields 0.
    const double expected = c.step == -1000 ? -1 : std::max(0, 38 + c.step) / 127.0;
    EXPECT_DOUBLE_EQ(rr.send(c.value), expected) << int(c.mode) << " " << c.value;
  }
}

TEST(CcResolve, PickupCatchesTheParameter) {
  tarnu::CcBinding b = binding();
  b.takeover = static_cast<uint8_t>(tarnu::CcTakeover::pickup);
  Router r(b);
  r.current = 0.3;
  // Below step 38 and with no earlier value to form a crossing, so the binding stays silent.
  EXPECT_EQ(r.send(10), -1);
  EXPECT_EQ(r.send(20), -1);
  EXPECT_DOUBLE_EQ(r.send(40), 40.0 / 127);  // 38 lies between 20 and 40
  EXPECT_DOUBLE_EQ(r.send(3), 3.0 / 127);    // caught: everything passes

  Router exact(b);
  exact.current = 0.3;
  // Landing exactly on the parameter's step catches it at once, even as the first value.
  EXPECT_DOUBLE_EQ(exact.send(38), 38.0 / 127);

  // Tied to another map, the catch is forgotten.
  Router other(b);
  // Copies a state that has already caught, but ccResolve now sees a different map object. The
  // value 100 is far from step 38, so it would pass only if the old catch still counted.
  other.state = r.state;
  other.current = 0.3;
  EXPECT_EQ(other.send(100), -1);

  // Without a current value pickup passes every value.
  Router blind(b);
  blind.withCurrent = false;
  EXPECT_DOUBLE_EQ(blind.send(100), 100.0 / 127);
}

TEST(CcResolve, ScaledTakeover) {
  tarnu::CcBinding b = binding();
  b.takeover = static_cast<uint8_t>(tarnu::CcTakeover::scaled);
  Router r(b);
  // The current value stays at step 38 for the whole test, so each traced move starts from there
  // and not from the last result. Room is the controller's remaining travel in the direction of
  // the move, and span is the parameter's.
  r.current = 0.3;            // step 38
  EXPECT_EQ(r.send(20), -1);  // nothing before a previous value is known
  // d = 10, room = 107, span = 89: t·127 = 89/107·10 + 38 = 46.3, rounded to 46.
  EXPECT_DOUBLE_EQ(r.send(30), 46.0 / 127);
  EXPECT_EQ(r.send(30), -1);  // no movement
  // Downwards from 30: d = -30, room = 30, span = k = 38: t·127 = 38/30·(-30) + 38 = 0.
  EXPECT_DOUBLE_EQ(r.send(0), 0.0);
}

TEST(CcResolve, ToggleGoesToTheFartherEnd) {
  tarnu::CcBinding b = binding();
  b.valueMode = static_cast<uint8_t>(tarnu::CcValueMode::toggle);
  Router r(b);
  // Without a current value the toggle has to rely on its own state, which is why the two presses
  // give 1 and then 0.
  r.withCurrent = false;
  EXPECT_EQ(r.send(0), -1);
  // A press counts when the value rises across 64. The 0 sent first supplies the low side, and
  // another 0 is needed before the next press.
  EXPECT_EQ(r.send(127), 1.0);
  EXPECT_EQ(r.send(127), -1);  // no rising move across 64
  EXPECT_EQ(r.send(0), -1);
  EXPECT_EQ(r.send(127), 0.0);
}

TEST(CcResolve, MatchingCapacityAndBounds) {
  tarnu::CcMap map;
  map.count = 5;
  // All slots share cc 7; the lines below vary one property each. Channel 3 then matches slot 0,
  // which accepts any channel, and slot 1.
  for (auto& b : map.bindings) {
    b.paramIndex = kWet;
    b.cc = 7;
  }
  map.bindings[1].channel = 3;
  map.bindings[2].channel = 4;
  map.bindings[3].enabled = false;
  map.bindings[4].paramIndex = -1;  // a record from outside: no table row to look up
  tarnu::CcResolution out[8];
  EXPECT_EQ(tarnu::ccResolve(map, 7, 3, 127, nullptr, nullptr, nullptr, out, 8), 2u);
  // The return value is the number of results written, so a buffer for one gets one although two
  // bindings match. A null buffer or zero capacity yields 0.
  EXPECT_EQ(tarnu::ccResolve(map, 7, 3, 127, nullptr, nullptr, nullptr, out, 1), 1u);
  EXPECT_EQ(tarnu::ccResolve(map, 7, 5, 127, nullptr, nullptr, nullptr, out, 8), 1u);
  EXPECT_EQ(tarnu::ccResolve(map, 8, 3, 127, nullptr, nullptr, nullptr, out, 8), 0u);
  EXPECT_EQ(tarnu::ccResolve(map, 7, 3, 127, nullptr, nullptr, nullptr, nullptr, 8), 0u);
  EXPECT_EQ(tarnu::ccResolve(map, 7, 3, 127, nullptr, nullptr, nullptr, out, 0), 0u);
  EXPECT_EQ(out[0].paramIndex, static_cast<uint32_t>(kWet));

  // Slots 3 and 4 are made usable again below. Channel 0 then matches all slots but the two tied
  // to channels 3 and 4: 64 - 2 = 62. The buffer of 100 is larger than the map, so it is not what
  // sets the limit.
  map.count = 1000;  // only the 64 slots there are
  std::vector<tarnu::CcResolution> many(100);
  map.bindings[3].enabled = true;
  map.bindings[4].paramIndex = kWet;
  EXPECT_EQ(tarnu::ccResolve(map, 7, 0, 1, nullptr, nullptr, nullptr, many.data(), 100), 62u);
}

TEST(CcMapStore, PublishesAndReleasesAfterTwoEpochs) {
  tarnu::CcMapStore store;
  EXPECT_EQ(store.current.load(), &store.initial);
  tarnu::CcMap map;
  map.count = 1;
  ASSERT_TRUE(store.publish(map));
  EXPECT_TRUE(store.changed.load());
  EXPECT_EQ(store.current.load()->count, 1u);
  EXPECT_EQ(store.retired, nullptr);  // the initial map is never retired

  map.count = 2;
  // Replacing the first published copy retires it with the reader epoch of that moment, 0. A
  // reader may still hold it, so it cannot be freed yet.
  ASSERT_TRUE(store.publish(map));
  ASSERT_NE(store.retired, nullptr);
  EXPECT_EQ(store.retired->epoch, 0u);
  store.readerEpoch.store(1);
  store.collect();
  EXPECT_NE(store.retired, nullptr);
  // Set before publishing, because the epoch is used twice: 2 - 0 lets the first copy go, and the
  // second copy is retired under 2. A null next shows that the first has left the list.
  store.readerEpoch.store(2);
  map.count = 3;
  ASSERT_TRUE(store.publish(map));  // retires the second copy at epoch 2, releases the first
  ASSERT_NE(store.retired, nullptr);
  EXPECT_EQ(store.retired->epoch, 2u);
  EXPECT_EQ(store.retired->next, nullptr);
  EXPECT_EQ(store.current.load()->count, 3u);
}

TEST(CcActivityFeed, LatestValueAtMostEvery33Ms) {
  tarnu::CcActivityFeed feed;
  tarnu::CcActivityRecord out[4];
  // Controller numbers outside 0 to 127 are ignored and do not raise the pending flag.
  feed.record(128, 1, 5);
  feed.record(-1, 1, 5);
  EXPECT_FALSE(feed.pending.load());
  EXPECT_EQ(feed.drain(1000, out, 4), 0u);

  // The feed keeps one value per controller, not per channel, so the second record replaces the
  // first and its channel.
  feed.record(7, 2, 10);
  feed.record(7, 3, 200);  // the latest one counts, value to 7 bits
  ASSERT_EQ(feed.drain(1000, out, 4), 1u);
  EXPECT_EQ(out[0].cc, 7);
  EXPECT_EQ(out[0].channel, 3);
  EXPECT_EQ(out[0].value, 200 & 0x7F);
  EXPECT_FALSE(feed.pending.load());

  // Controller 7 was last sent at 1000, so it waits until 1033. The empty drains before that keep
  // the value and leave pending set.
  feed.record(7, 1, 11);
  EXPECT_EQ(feed.drain(1010, out, 4), 0u);
  EXPECT_TRUE(feed.pending.load());
  EXPECT_EQ(feed.drain(1032, out, 4), 0u);
  EXPECT_EQ(feed.drain(1033, out, 4), 1u);

  feed.record(1, 1, 1);
  feed.record(2, 1, 2);
  // With room for one record, controller 1 goes out and controller 2 stays pending. The refused
  // drains that follow, with a null buffer and an early clock, must not consume it.
  EXPECT_EQ(feed.drain(5000, out, 1), 1u);
  EXPECT_TRUE(feed.pending.load());
  EXPECT_EQ(feed.drain(5000, nullptr, 1), 0u);
  EXPECT_EQ(feed.drain(INT64_MIN, out, 4), 0u);  // a clock far behind never overflows
  EXPECT_EQ(feed.drain(5000, out, 4), 1u);
  EXPECT_EQ(out[0].cc, 2);

  std::string text;
  tarnu::writeMidiCcJson(text, tarnu::CcActivityRecord{74, 16, 127});
  EXPECT_EQ(text, R"({"type":"tarnu.midiCc","cc":74,"channel":16,"value":127})");
}

}  // namespace
