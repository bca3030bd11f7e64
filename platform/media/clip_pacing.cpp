/*
 * Keeps one process-wide clip pacing value, starting at Live, that any thread can set or read
 * atomically.
 */
#include "platform/media/clip_pacing.h"

#include <atomic>

namespace media {

namespace {
std::atomic<ClipPacing> g_pacing{ClipPacing::Live};
}  // namespace

void SetClipPacing(ClipPacing pacing) { g_pacing.store(pacing); }

ClipPacing GetClipPacing() { return g_pacing.load(); }

}  // namespace media
