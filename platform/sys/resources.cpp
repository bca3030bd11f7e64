/*
 * Finds a resource by numeric id and case-insensitive type in a module's entry table; no module or
 * no match gives an empty Resource.
 */
#include "platform/sys/resources.h"

#include "lv/ignoring_case.h"

namespace sys {
namespace {

// An entry with a null type never matches.
bool SameType(std::string_view a, const char* b) { return b != nullptr && lv::EqualIgnoringCase(a, b); }

}  // namespace

Resource FindResourceIn(const ResourceTable* module, std::string_view type, uint32_t id) {
  if (module == nullptr) return {};
  for (size_t i = 0; i < module->count; ++i) {
    const ResourceEntry& e = module->entries[i];
    if (e.id == id && SameType(type, e.type)) return {e.data, e.size};
  }
  return {};
}

}  // namespace sys
