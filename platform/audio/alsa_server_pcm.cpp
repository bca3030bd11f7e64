#include "alsa_server_pcm.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace audio {
namespace {

// Plug-ins that hand their sound to another PCM (plug, rate, asym, dmix's
// kin, upmix...) are followed this deep; a loop in a configuration ends here.
constexpr int kMaxDepth = 8;

AlsaServer ServerOfType(const char* type) {
  if (std::strcmp(type, "jack") == 0) return AlsaServer::Jack;
  if (std::strcmp(type, "pulse") == 0 || std::strcmp(type, "pipewire") == 0) return AlsaServer::Other;
  return AlsaServer::None;
}

AlsaServer ServerOf(snd_config_t* top, snd_config_t* pcm, int depth);

// A PCM named, or defined in place, where a plug-in says where its sound goes.
AlsaServer ServerOfSlave(snd_config_t* top, snd_config_t* slave, int depth) {
  if (depth > kMaxDepth) return AlsaServer::None;
  const char* name = nullptr;
  if (snd_config_get_string(slave, &name) == 0) {
    snd_config_t* named = nullptr;
    if (snd_config_search_definition(top, "pcm", name, &named) < 0) return AlsaServer::None;
    const AlsaServer server = ServerOf(top, named, depth + 1);
    snd_config_delete(named);
    return server;
  }
  snd_config_t* inner = nullptr;  // slave { pcm ... }
  if (snd_config_search(slave, "pcm", &inner) == 0) return ServerOfSlave(top, inner, depth + 1);
  return ServerOf(top, slave, depth + 1);
}

AlsaServer ServerOf(snd_config_t* top, snd_config_t* pcm, int depth) {
  if (depth > kMaxDepth) return AlsaServer::None;
  snd_config_t* node = nullptr;
  const char* type = nullptr;
  if (snd_config_search(pcm, "type", &node) == 0 && snd_config_get_string(node, &type) == 0) {
    const AlsaServer server = ServerOfType(type);
    if (server != AlsaServer::None) return server;
  }
  // The first server found among the PCMs it plays or records through.
  for (const char* key : {"slave", "playback.pcm", "capture.pcm"}) {
    if (snd_config_search(pcm, key, &node) != 0) continue;
    const AlsaServer server = ServerOfSlave(top, node, depth);
    if (server != AlsaServer::None) return server;
  }
  return AlsaServer::None;
}

}  // namespace

AlsaServer AlsaPcmServer(const std::string& name) {
  snd_config_t* top = nullptr;
  if (snd_config_update_ref(&top) < 0) return AlsaServer::None;
  AlsaServer server = AlsaServer::None;
  snd_config_t* pcm = nullptr;
  if (snd_config_search_definition(top, "pcm", name.c_str(), &pcm) >= 0) {
    server = ServerOf(top, pcm, 0);
    snd_config_delete(pcm);
  }
  snd_config_unref(top);
  return server;
}

}  // namespace audio
