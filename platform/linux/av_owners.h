#pragma once
// Owners of the libav objects the codec backends hold.
#include <memory>

#include "av_library.h"
#include "free_with.h"

namespace varno::platform {

inline void free_codec_context(AVCodecContext* c) noexcept { av().avcodec_free_context(&c); }
inline void free_av_frame(AVFrame* f) noexcept { av().av_frame_free(&f); }
inline void free_av_packet(AVPacket* p) noexcept { av().av_packet_free(&p); }

using CodecContextPtr = std::unique_ptr<AVCodecContext, FreeWith<free_codec_context>>;
using AvFramePtr = std::unique_ptr<AVFrame, FreeWith<free_av_frame>>;
using AvPacketPtr = std::unique_ptr<AVPacket, FreeWith<free_av_packet>>;

}  // namespace varno::platform
