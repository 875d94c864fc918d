#pragma once
// The effect's global data: a 16-byte block from the host's PF Handle Suite, created and locked by
// global set-up, handed to the host in out_data->global_data and found by later commands in
// in_data->global_data; global set-down frees it. It owns the decoded About image record.
#include <cstdint>

#include "AE_Drawbot.h"
#include "AE_Effect.h"

// The decoded About image: `height` rows of `width` x `channels` bytes, top to bottom, no padding,
// in a host handle, with its Drawbot pixel layout.
struct DrawbotCachedImage {
    PF_Handle pixels;
    std::int32_t channels;
    std::int32_t width;
    std::int32_t height;
    DRAWBOT_PixelLayout layout;
};

struct GlobalData {
    DrawbotCachedImage* aboutImage;  // empty when loading failed
    AEGP_PluginID aegpPluginId;      // 0 when not registered
};
static_assert(sizeof(GlobalData) == 16, "the global data block is 16 bytes");
