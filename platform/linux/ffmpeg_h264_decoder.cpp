// The H.264 decoder on libavcodec's native decoder. libavcodec follows size changes in the stream by itself and
// crops each picture to the stream's display area; the planar 4:2:0 picture is handed to the colour conversion as
// NV12, its two chroma planes interleaved into one reused buffer.
#include <cstring>

#include "av_owners.h"
#include "media/color.h"
#include "varno/platform/h264_decoder.h"

namespace varno::platform {
namespace {

H264DecodeError decode_error_of(int code) noexcept {
  if (code == AVERROR_INVALIDDATA) return H264DecodeError::InvalidData;
  if (code == AVERROR(ENOMEM)) return H264DecodeError::OutOfMemory;
  return H264DecodeError::Failed;
}

class NativeDecoder final : public H264Decoder {
 public:
  NativeDecoder(CodecContextPtr context, AvFramePtr frame, AvPacketPtr packet)
      : context_(std::move(context)), frame_(std::move(frame)), packet_(std::move(packet)) {}

  std::expected<std::vector<DecodedPicture>, H264DecodeError> decode(wire::ByteView frame) override {
    std::vector<DecodedPicture> out;
    if (auto r = run(frame, &out); !r) return std::unexpected(r.error());
    return out;
  }

  std::expected<void, H264DecodeError> feed(wire::ByteView frame) override { return run(frame, nullptr); }

 private:
  // Sends one frame and takes every picture out; out null drops them unconverted.
  std::expected<void, H264DecodeError> run(wire::ByteView bytes, std::vector<DecodedPicture>* out) {
    if (bytes.size() > 0x7FFFFFFF) return std::unexpected(H264DecodeError::FrameTooLarge);
    packet_->data = const_cast<std::uint8_t*>(bytes.data());
    packet_->size = static_cast<int>(bytes.size());
    int rc = av().avcodec_send_packet(context_.get(), packet_.get());
    if (rc == AVERROR(EAGAIN)) {
      // The decoder holds pictures that were not taken yet: take them, then the frame is accepted.
      if (auto r = drain(out); !r) return r;
      rc = av().avcodec_send_packet(context_.get(), packet_.get());
    }
    packet_->data = nullptr;
    packet_->size = 0;
    if (rc < 0) return std::unexpected(decode_error_of(rc));
    return drain(out);
  }

  std::expected<void, H264DecodeError> drain(std::vector<DecodedPicture>* out) {
    for (;;) {
      int rc = av().avcodec_receive_frame(context_.get(), frame_.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc < 0) return std::unexpected(decode_error_of(rc));
      std::expected<void, H264DecodeError> converted;
      if (out) converted = convert(*out);
      av().av_frame_unref(frame_.get());
      if (!converted) return converted;
    }
  }

  std::expected<void, H264DecodeError> convert(std::vector<DecodedPicture>& out) {
    const AVFrame& f = *frame_;
    if (f.format != AV_PIX_FMT_YUV420P && f.format != AV_PIX_FMT_YUVJ420P)
      return std::unexpected(H264DecodeError::UnknownFormat);
    if (f.width < 1 || f.height < 1 || f.linesize[0] < f.width || f.linesize[1] < (f.width + 1) / 2 ||
        f.linesize[2] < (f.width + 1) / 2)
      return std::unexpected(H264DecodeError::PictureTooSmall);
    const std::size_t width = static_cast<std::size_t>(f.width), height = static_cast<std::size_t>(f.height);
    const std::size_t chroma_width = (width + 1) / 2, chroma_rows = (height + 1) / 2;
    chroma_.resize(chroma_width * 2 * chroma_rows);
    for (std::size_t r = 0; r < chroma_rows; ++r) {
      const std::uint8_t* u = f.data[1] + r * f.linesize[1];
      const std::uint8_t* v = f.data[2] + r * f.linesize[2];
      std::uint8_t* uv = chroma_.data() + r * chroma_width * 2;
      for (std::size_t c = 0; c < chroma_width; ++c) {
        uv[2 * c] = u[c];
        uv[2 * c + 1] = v[c];
      }
    }
    const std::size_t luma_bytes = (height - 1) * f.linesize[0] + width;
    color::Nv12View view{.luma = {f.data[0], luma_bytes},
                         .chroma = chroma_,
                         .luma_stride = static_cast<std::uint64_t>(f.linesize[0]),
                         .chroma_stride = chroma_width * 2,
                         .width = static_cast<std::uint32_t>(width),
                         .height = static_cast<std::uint32_t>(height)};
    auto rgba = color::nv12_to_rgba(view);
    if (!rgba) return std::unexpected(H264DecodeError::PictureTooSmall);
    out.push_back({std::move(*rgba), view.width, view.height});
    return {};
  }

  CodecContextPtr context_;
  AvFramePtr frame_;
  AvPacketPtr packet_;
  wire::Bytes chroma_;
};

}  // namespace

std::expected<std::unique_ptr<H264Decoder>, H264DecodeError> open_h264_decoder() {
  if (!av_library()) return std::unexpected(H264DecodeError::NoLibrary);
  const AVCodec* codec = av().avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return std::unexpected(H264DecodeError::NoDecoder);
  CodecContextPtr context(av().avcodec_alloc_context3(codec));
  AvFramePtr frame(av().av_frame_alloc());
  AvPacketPtr packet(av().av_packet_alloc());
  if (!context || !frame || !packet) return std::unexpected(H264DecodeError::OutOfMemory);
  // Pictures come out of the call that fed their frame: no frame threads, no reordering delay.
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->thread_count = 1;
  // The stream declares its picture size: no picture larger than the colour conversion takes is ever allocated.
  context->max_pixels = static_cast<std::int64_t>(color::max_nv12_pixels);
  if (int rc = av().avcodec_open2(context.get(), codec, nullptr); rc < 0) return std::unexpected(decode_error_of(rc));
  return std::make_unique<NativeDecoder>(std::move(context), std::move(frame), std::move(packet));
}

}  // namespace varno::platform
