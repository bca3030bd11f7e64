#pragma once
// A patch's parameter values and bindings, read between two passes for the
// knob shelf: bound parameters change in every pass, so they are read under
// the frame lock, after the knob turns still on their way. Asked for on the
// user-interface thread; made there when no pass runs, else by the render
// thread as the pass in progress ends (Performer::ReadBetweenPasses).
#include <atomic>
#include <cstdint>
#include <vector>

#include "lv/plug.h"
#include "modulation/param_binding.h"

namespace lv {

struct ParamReadout {
  // Asked: the patch, its binding set and how many parameters to read.
  Plug* patch = nullptr;
  const ParamBindingSet* set = nullptr;
  int count = 0;
  // Made: the first `count` values and binding records, and the set's channel.
  std::vector<int32_t> values;
  std::vector<ParamBinding> bindings;
  uint8_t channel = 0;
  // True once made; what it guards is written before.
  std::atomic<bool> made{false};
};

}  // namespace lv
