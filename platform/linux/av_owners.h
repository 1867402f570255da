#pragma once
// Owners of the libav objects the codec backends hold.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace varno::platform {

template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};

inline void free_codec_context(AVCodecContext* c) noexcept { avcodec_free_context(&c); }
inline void free_av_frame(AVFrame* f) noexcept { av_frame_free(&f); }
inline void free_av_packet(AVPacket* p) noexcept { av_packet_free(&p); }

using CodecContextPtr = std::unique_ptr<AVCodecContext, FreeWith<free_codec_context>>;
using AvFramePtr = std::unique_ptr<AVFrame, FreeWith<free_av_frame>>;
using AvPacketPtr = std::unique_ptr<AVPacket, FreeWith<free_av_packet>>;

// libav's text for an error code.
std::string av_error_text(int code);

}  // namespace varno::platform
