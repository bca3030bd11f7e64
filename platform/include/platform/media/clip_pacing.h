#pragma once
// How clips keep up with what shows them. Live, the program's way: a clip's
// file is read and decoded ahead on a thread of its own, and a frame not
// decoded in time is passed over, the one before it staying up (as players
// drop frames), so no pass ever waits on a file. Exact, while a render
// writes every frame to a file: each step waits for its own frame, however
// long decoding takes, as long as the file answers (one that does not for
// seconds is told, and the render goes on with the picture before). Read at
// every step; any thread may set it.
namespace media {

enum class ClipPacing { Live, Exact };

void SetClipPacing(ClipPacing pacing);
ClipPacing GetClipPacing();

}  // namespace media
