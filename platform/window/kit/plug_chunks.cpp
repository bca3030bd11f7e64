#include "platform/window/kit/plug_chunks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sys/log.h"

namespace kit {
namespace {

constexpr uint32_t kFlag = lv::ChunkTag("FLAG");
constexpr uint32_t kVolume = lv::ChunkTag("VOL ");
constexpr uint32_t kPan = lv::ChunkTag("PAN ");
constexpr uint32_t kName = lv::ChunkTag("NAME");

}  // namespace

void LoadSourceName(lv::ChunkStream& stream, lv::LorvaneInterface* host, SourceName& name) {
  // One byte more than the longest name, so that a longer one is seen as
  // such; the chunk may hold no NUL at all, or bytes after it.
  std::string text(size_t(kMaxSavedNameLength) + 2, '\0');
  const int32_t n = std::clamp(stream.BytesLeft(), 0, kMaxSavedNameLength + 1);
  if (n > 0 && !stream.ReadChunkData(text.data(), n)) return;
  text.resize(std::strlen(text.c_str()));
  if (text.empty()) {
    name.Set(nullptr);
    return;
  }
  if (text.size() > size_t(kMaxSavedNameLength)) {
    sys::Log("A saved source name of more than %d bytes names no file here; the patch has no source", kMaxSavedNameLength);
    name.Set(nullptr);
    return;
  }
  if (host != nullptr) {
    // The host writes a found path only when it fits, terminated.
    text.resize(size_t(kMaxSavedNameLength) + 1, '\0');
    host->ResolveFilePath(text.data(), kMaxSavedNameLength + 1);
    text.resize(std::strlen(text.c_str()));
  }
  name.Set(text.c_str());
}

bool LoadFlagNameVolPan(lv::ChunkStream* stream, lv::LorvaneInterface* host, const PlugChunkFields& fields,
                        const ExtraChunkLoader& extra) {
  if (stream == nullptr) return true;
  while (const uint32_t tag = stream->NextChunk()) {
    if (tag == kFlag && fields.options != nullptr) {
      if (stream->BytesLeft() >= 4) stream->ReadUInt32(fields.options);
    } else if (tag == kVolume && fields.volume != nullptr) {
      if (stream->BytesLeft() >= 1) stream->ReadUInt8(fields.volume);
    } else if (tag == kPan && fields.pan != nullptr) {
      if (stream->BytesLeft() >= 1) stream->ReadUInt8(fields.pan);
    } else if (tag == kName && fields.sourceName != nullptr) {
      LoadSourceName(*stream, host, *fields.sourceName);
    } else if (extra) {
      extra(tag, *stream);
    }
  }
  return true;
}

bool SaveFlagNameVolPan(lv::ChunkStream* stream, const PlugChunkFields& fields, const ExtraChunkSaver& extra) {
  if (stream == nullptr) return false;
  bool ok = true;
  if (fields.options != nullptr) ok = stream->WriteUInt32Chunk(kFlag, fields.options) && ok;
  if (fields.volume != nullptr) ok = stream->WriteUInt8Chunk(kVolume, fields.volume) && ok;
  if (fields.pan != nullptr) ok = stream->WriteUInt8Chunk(kPan, fields.pan) && ok;
  if (extra) ok = extra(*stream) && ok;
  if (fields.sourceName != nullptr) {
    // A plug-in without a source saves an empty name, which loads back as none.
    const char* name = fields.sourceName->Get() != nullptr ? fields.sourceName->Get() : "";
    ok = stream->WriteChunk(kName, name, int32_t(std::strlen(name) + 1)) && ok;
  }
  return stream->WriteEnd() && ok;
}

}  // namespace kit
