/* Two standard parameters, "Amount" and "Radius", whose values live in the
   instance: a new instance starts at the defaults (Amount 56/1024, Radius
   0.75), as FreeFrame 1.0 instances do, and holds only what the host then
   sends it. It reports how many instances were made and what the latest one
   was sent, in order. */
#include <stdlib.h>

#include "ff10.h"

#define KNOB_KEEPER_PARAMS 2
#define KNOB_KEEPER_LOG 16

typedef struct {
  VideoInfoStruct video;
  float values[KNOB_KEEPER_PARAMS];
} Instance;

static PlugInfoStruct info = {1, 0, {'T', 'K', 'N', 'B'}, "Knob Keeper", 0};
static const float defaults[KNOB_KEEPER_PARAMS] = {56.0f / 1024.0f, 0.75f};
static int instances = 0;
static int sentCount = 0;  /* to the latest instance */
static uint32_t sentIndex[KNOB_KEEPER_LOG];
static float sentValue[KNOB_KEEPER_LOG];

FF10_EXPORT int knobKeeperInstances(void) { return instances; }
FF10_EXPORT int knobKeeperSentCount(void) { return sentCount; }
FF10_EXPORT uint32_t knobKeeperSentIndex(int i) { return sentIndex[i]; }
FF10_EXPORT float knobKeeperSentValue(int i) { return sentValue[i]; }

FF10_EXPORT plugMainUnion plugMain(uint32_t code, uintptr_t input, uintptr_t instanceId) {
  Instance* instance = (Instance*)instanceId;
  plugMainUnion answer;
  if (ff10_common(code, input, &info, &answer)) return answer;
  switch (code) {
    case FF10_GET_NUM_PARAMETERS:
      return ff10_int(KNOB_KEEPER_PARAMS);
    case FF10_GET_PARAMETER_TYPE:
      return ff10_int(FF10_TYPE_STANDARD);
    case FF10_GET_PARAMETER_NAME:
      return ff10_pointer(input == 0 ? "Amount" : "Radius");
    case FF10_GET_PARAMETER_DEFAULT:
      return input < KNOB_KEEPER_PARAMS ? ff10_float(defaults[input]) : ff10_int(FF10_FAIL);
    case FF10_INSTANTIATE: {
      Instance* made = calloc(1, sizeof *made);
      if (made == NULL) return ff10_int(FF10_FAIL);
      made->video = *(const VideoInfoStruct*)input;
      for (int i = 0; i < KNOB_KEEPER_PARAMS; ++i) made->values[i] = defaults[i];
      ++instances;
      sentCount = 0;
      return ff10_pointer(made);
    }
    case FF10_DEINSTANTIATE:
      free(instance);
      return ff10_int(0);
    case FF10_SET_PARAMETER: {
      const SetParameterStruct* set = (const SetParameterStruct*)input;
      if (set->ParameterNumber >= KNOB_KEEPER_PARAMS) return ff10_int(FF10_FAIL);
      instance->values[set->ParameterNumber] = set->NewParameterValue;
      if (sentCount < KNOB_KEEPER_LOG) {
        sentIndex[sentCount] = set->ParameterNumber;
        sentValue[sentCount] = set->NewParameterValue;
        ++sentCount;
      }
      return ff10_int(0);
    }
    case FF10_GET_PARAMETER:
      return input < KNOB_KEEPER_PARAMS ? ff10_float(instance->values[input]) : ff10_int(FF10_FAIL);
    case FF10_PROCESS_FRAME:
      ff10_fill((uint8_t*)input, instance->video.FrameWidth, instance->video.FrameHeight, instance->values[0]);
      return ff10_int(0);
    default:
      return ff10_int(FF10_FAIL);
  }
}
