// The kernel depends on nothing, so it keeps its own copy of the 25 parameters (ids, limits,
// defaults): this ties that copy to the parameter table, so neither can be edited alone.
#include <gtest/gtest.h>

#include "echo_params.h"
#include "params/parameter_table.h"

static_assert(PARAMETER_ID_COUNT == static_cast<int>(TARNU_PARAM_COUNT),
              "the kernel and the table count alike");

TEST(KernelTable, IdsLimitsAndDefaultsAreTheTables) {
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const tarnu_param_desc& row = TARNU_PARAMS[i];
    SCOPED_TRACE(row.path);
    EXPECT_EQ(row.id, i);
    EXPECT_STREQ(PARAMETER_IDS[i], row.path);
    EXPECT_EQ(parameterIndex(row.path), static_cast<int>(i));
    EXPECT_EQ(PARAMETER_LIMITS[i].low, row.min);
    EXPECT_EQ(PARAMETER_LIMITS[i].high, row.max);
    // The kernel rounds only what the host already steps in whole numbers.
    if (PARAMETER_LIMITS[i].whole) {
      EXPECT_EQ(row.step, 1.0);
    }
    // The kernel keeps its defaults as float32 values.
    EXPECT_EQ(MACRO_DEFAULTS[i], static_cast<float>(row.defaultValue));
  }
}
