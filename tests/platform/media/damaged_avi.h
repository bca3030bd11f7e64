#pragma once
// AVI files as FFmpeg's muxer wrote them, then damaged the way files in the
// wild are: a key frame's data overwritten, an old index (idx1) that calls
// every frame a key frame, a header rate no camera writes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace media::testing {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A video chunk of stream 0: where its data starts and how long it is, and
// where its idx1 entry keeps its flags (0 when the file has no idx1).
struct VideoChunk {
  size_t data = 0;
  uint32_t size = 0;
  size_t indexFlags = 0;
};

constexpr uint32_t kIndexKeyFrame = 0x10;  // AVIIF_KEYFRAME

namespace detail {

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, &bytes[at], 4);
  return value;
}

inline bool IsVideoChunk(const std::vector<uint8_t>& bytes, size_t at) {
  return at + 4 <= bytes.size() && std::memcmp(&bytes[at], "00d", 3) == 0 &&
         (bytes[at + 3] == 'c' || bytes[at + 3] == 'b');
}

}  // namespace detail

// The video chunks in file order, each paired with its idx1 entry (entries
// list the chunks in the same order).
inline std::vector<VideoChunk> VideoChunks(const std::vector<uint8_t>& bytes) {
  std::vector<VideoChunk> chunks;
  std::vector<size_t> flags;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = detail::U32At(bytes, at + 4);
    if (std::memcmp(&bytes[at], "LIST", 4) == 0 && at + 12 <= bytes.size() &&
        std::memcmp(&bytes[at + 8], "movi", 4) == 0) {
      for (size_t in = at + 12; in + 8 <= at + 8 + size && in + 8 <= bytes.size();) {
        const uint32_t length = detail::U32At(bytes, in + 4);
        if (detail::IsVideoChunk(bytes, in)) chunks.push_back({in + 8, length, 0});
        in += 8 + length + (length & 1);
      }
    } else if (std::memcmp(&bytes[at], "idx1", 4) == 0) {
      for (size_t entry = at + 8; entry + 16 <= at + 8 + size && entry + 16 <= bytes.size(); entry += 16)
        if (detail::IsVideoChunk(bytes, entry)) flags.push_back(entry + 4);
    }
    at += 8 + size + (size & 1);
  }
  for (size_t i = 0; i < chunks.size() && i < flags.size(); ++i) chunks[i].indexFlags = flags[i];
  return chunks;
}

// Whether idx1 calls the chunk a key frame.
inline bool IndexedAsKey(const std::vector<uint8_t>& bytes, const VideoChunk& chunk) {
  return chunk.indexFlags != 0 && (detail::U32At(bytes, chunk.indexFlags) & kIndexKeyFrame) != 0;
}

// Overwrites the chunk's data past its first `kept` bytes (an H.264 start
// code, say), as a bad sector or a broken copy does; the index still points
// at it.
inline void OverwriteChunk(std::vector<uint8_t>& bytes, const VideoChunk& chunk, uint32_t kept = 0) {
  if (chunk.size > kept) std::memset(&bytes[chunk.data + kept], 0xA5, chunk.size - kept);
}

// Marks every video chunk a key frame in idx1, as some writers do.
inline void IndexEveryFrameAsKey(std::vector<uint8_t>& bytes) {
  for (const VideoChunk& chunk : VideoChunks(bytes)) {
    if (chunk.indexFlags == 0) continue;
    const uint32_t flags = detail::U32At(bytes, chunk.indexFlags) | kIndexKeyFrame;
    std::memcpy(&bytes[chunk.indexFlags], &flags, 4);
  }
}

// Sets the first stream header's rate to `rate` / `scale` frames a second.
inline bool SetStreamRate(std::vector<uint8_t>& bytes, uint32_t rate, uint32_t scale = 1) {
  static const char kTag[] = "strh";
  const auto strh = std::search(bytes.begin(), bytes.end(), kTag, kTag + 4);
  if (strh == bytes.end() || strh + 8 + 28 > bytes.end()) return false;
  std::memcpy(&*(strh + 8 + 20), &scale, 4);
  std::memcpy(&*(strh + 8 + 24), &rate, 4);
  return true;
}

}  // namespace media::testing
