// Host parameter queues: point order, replacement at one offset, fixed capacity.
#include "host/parameter_changes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::vector<std::pair<int32, double>> pointsOf(IParamValueQueue* queue) {
  std::vector<std::pair<int32, double>> points;
  for (int32 i = 0; i < queue->getPointCount(); ++i) {
    int32 offset = -1;
    ParamValue value = -1;
    EXPECT_EQ(queue->getPoint(i, offset, value), kResultOk);
    points.emplace_back(offset, value);
  }
  return points;
}

TEST(ParameterChanges, KeepsPointsInOffsetOrderPerParameter) {
  tarnu::host::ParameterChanges changes(4, 8);
  ASSERT_TRUE(changes.add(7, 30, 0.3));
  ASSERT_TRUE(changes.add(2, 0, 0.9));
  ASSERT_TRUE(changes.add(7, 10, 0.1));
  ASSERT_TRUE(changes.add(7, 20, 0.2));
  ASSERT_TRUE(changes.add(7, 10, 0.15));  // same offset: replaces
  ASSERT_EQ(changes.getParameterCount(), 2);
  EXPECT_EQ(changes.getParameterData(0)->getParameterId(), 7u);
  EXPECT_EQ(pointsOf(changes.getParameterData(0)),
            (std::vector<std::pair<int32, double>>{{10, 0.15}, {20, 0.2}, {30, 0.3}}));
  EXPECT_EQ(pointsOf(changes.getParameterData(1)),
            (std::vector<std::pair<int32, double>>{{0, 0.9}}));
  EXPECT_EQ(changes.getParameterData(2), nullptr);
  int32 offset = 0;
  ParamValue value = 0;
  EXPECT_EQ(changes.getParameterData(1)->getPoint(1, offset, value), kResultFalse);
}

TEST(ParameterChanges, RefusesWhatDoesNotFitAndStartsEmptyAfterClear) {
  tarnu::host::ParameterChanges changes(2, 2);
  EXPECT_TRUE(changes.add(1, 0, 0.0));
  EXPECT_TRUE(changes.add(1, 1, 0.1));
  EXPECT_FALSE(changes.add(1, 2, 0.2));  // point slots full
  EXPECT_TRUE(changes.add(1, 1, 0.5));   // a replacement still fits
  EXPECT_TRUE(changes.add(2, 0, 0.0));
  EXPECT_FALSE(changes.add(3, 0, 0.0));  // parameter slots full
  int32 index = -1;
  EXPECT_EQ(changes.addParameterData(3, index), nullptr);
  EXPECT_EQ(changes.addParameterData(2, index), changes.getParameterData(1));
  EXPECT_EQ(index, 1);

  changes.clear();
  EXPECT_EQ(changes.getParameterCount(), 0);
  ASSERT_TRUE(changes.add(9, 5, 0.5));
  EXPECT_EQ(pointsOf(changes.getParameterData(0)),
            (std::vector<std::pair<int32, double>>{{5, 0.5}}));
}

}  // namespace
