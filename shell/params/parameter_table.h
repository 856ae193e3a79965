// The effect's 25 parameters and seven factory presets: the one table every room takes them from.
#pragma once

#include <cstddef>
#include <cstdint>

enum tarnu_param_kind : int32_t {
  TARNU_PARAM_CONTINUOUS = 0,
  TARNU_PARAM_LIST = 1,
  TARNU_PARAM_TOGGLE = 2,
};

// One row of the parameter table; constant data that outlives every user.
struct tarnu_param_desc {
  uint32_t id;
  const char* path;
  const char* title;
  const char* group;
  int32_t kind;
  double min;
  double max;
  double step;
  double defaultValue;
  double defaultNormalized;
  const char* units;
  int32_t count;
  const char* const* names;
};

struct tarnu_factory_preset {
  const char* id;
  const char* name;
  const double* values;  // 25 normalized values in parameter-id order
};

constexpr uint32_t TARNU_PARAM_COUNT = 25;
constexpr uint32_t TARNU_FACTORY_PRESET_COUNT = 7;

extern const tarnu_param_desc TARNU_PARAMS[TARNU_PARAM_COUNT];
extern const tarnu_factory_preset TARNU_FACTORY_PRESETS[TARNU_FACTORY_PRESET_COUNT];

// The row whose path equals `path` exactly, or null.
const tarnu_param_desc* tarnu_param_find(const char* path);
