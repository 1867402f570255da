// The H.264 encoder on libavcodec's libx264: NV12 in, Annex-B access units out, one per picture. Low-delay
// settings (no lookahead, no B-frames, sliced threads) make every picture come out of the call that fed it.
#include <algorithm>
#include <cstring>

#include "av_owners.h"
#include "varno/platform/h264_encoder.h"

extern "C" {
#include <libavutil/error.h>
}

namespace varno::platform {
namespace {

H264EncodeError from_av(int code) noexcept {
  return code == AVERROR(ENOMEM) ? H264EncodeError::OutOfMemory : H264EncodeError::Failed;
}

// Constant quality capped by the bit rate: a still desktop gets sharp text from few bits, and busy pictures are held
// to the rate. The VBV buffer holds one second at that rate: enough for a key frame of a full desktop, small
// enough that the rate follows the pacer within about a second.
void apply_bit_rate(AVCodecContext& c, std::uint32_t bits_per_second) {
  c.rc_max_rate = bits_per_second;
  c.rc_buffer_size = static_cast<int>(std::min<std::uint32_t>(bits_per_second, 0x7FFFFFFF));
}

class X264Encoder final : public H264Encoder {
 public:
  X264Encoder(CodecContextPtr context, AvFramePtr frame, AvPacketPtr packet, std::uint32_t width,
              std::uint32_t height, std::uint32_t bit_rate)
      : context_(std::move(context)), frame_(std::move(frame)), packet_(std::move(packet)), width_(width),
        height_(height), bit_rate_(bit_rate) {}

  void set_bit_rate(std::uint32_t bits_per_second) override {
    if (!bit_rate_moves(bit_rate_, bits_per_second)) return;
    // libx264 reconfigures its rate control when the context's rate differs at the next picture.
    apply_bit_rate(*context_, bits_per_second);
    bit_rate_ = bits_per_second;
  }

  std::expected<std::vector<wire::Bytes>, H264EncodeError> encode(wire::ByteView nv12, std::uint32_t time_ms,
                                                                  bool key_frame) override {
    const std::size_t luma = std::size_t{width_} * height_;
    if (nv12.size() != luma + luma / 2) return std::unexpected(H264EncodeError::WrongSize);
    if (int rc = av().av_frame_make_writable(frame_.get()); rc < 0) return std::unexpected(from_av(rc));
    copy_plane(nv12.data(), width_, height_, frame_->data[0], frame_->linesize[0]);
    copy_plane(nv12.data() + luma, width_, height_ / 2, frame_->data[1], frame_->linesize[1]);

    frame_->pts = next_pts(time_ms);
    frame_->pict_type = key_frame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame_->key_frame = key_frame ? 1 : 0;
    if (int rc = av().avcodec_send_frame(context_.get(), frame_.get()); rc < 0) return std::unexpected(from_av(rc));

    std::vector<wire::Bytes> out;
    for (;;) {
      int rc = av().avcodec_receive_packet(context_.get(), packet_.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) return std::unexpected(from_av(rc));
      out.emplace_back(packet_->data, packet_->data + packet_->size);
      av().av_packet_unref(packet_.get());
    }
    return out;
  }

  std::uint32_t width() const noexcept override { return width_; }
  std::uint32_t height() const noexcept override { return height_; }
  std::uint32_t bit_rate() const noexcept override { return bit_rate_; }

 private:
  static void copy_plane(const std::uint8_t* from, std::size_t row_bytes, std::size_t rows, std::uint8_t* to,
                         int stride) {
    for (std::size_t r = 0; r < rows; ++r) std::memcpy(to + r * stride, from + r * row_bytes, row_bytes);
  }

  // Timestamps in milliseconds drive the rate control of variable frame rates; libx264 wants them strictly
  // increasing, and the 32-bit capture time wraps, so they are unwrapped here.
  std::int64_t next_pts(std::uint32_t time_ms) {
    if (!started_) {
      started_ = true;
      last_time_ = time_ms;
      return last_pts_ = 0;
    }
    const std::uint32_t step = time_ms - last_time_;
    last_time_ = time_ms;
    last_pts_ += step == 0 || step > 0x80000000u ? 1 : step;
    return last_pts_;
  }

  CodecContextPtr context_;
  AvFramePtr frame_;
  AvPacketPtr packet_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t bit_rate_;
  bool started_ = false;
  std::uint32_t last_time_ = 0;
  std::int64_t last_pts_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<H264Encoder>, H264EncodeError> open_h264_encoder(std::uint32_t width,
                                                                              std::uint32_t height,
                                                                              std::uint32_t bit_rate) {
  if (width < 2 || height < 2 || width % 2 || height % 2 || width > 8192 || height > 8192)
    return std::unexpected(H264EncodeError::UnsupportedSize);
  if (!av_library()) return std::unexpected(H264EncodeError::NoLibrary);
  const AVCodec* codec = av().avcodec_find_encoder_by_name("libx264");
  if (!codec) return std::unexpected(H264EncodeError::NoEncoder);
  CodecContextPtr context(av().avcodec_alloc_context3(codec));
  AvFramePtr frame(av().av_frame_alloc());
  AvPacketPtr packet(av().av_packet_alloc());
  if (!context || !frame || !packet) return std::unexpected(H264EncodeError::OutOfMemory);

  AVCodecContext& c = *context;
  c.width = static_cast<int>(width);
  c.height = static_cast<int>(height);
  c.pix_fmt = AV_PIX_FMT_NV12;
  c.time_base = {1, 1000};
  c.framerate = {30, 1};
  c.max_b_frames = 0;
  c.thread_count = 0;
  // BT.709 limited range, as the colour conversion writes it.
  c.colorspace = AVCOL_SPC_BT709;
  c.color_primaries = AVCOL_PRI_BT709;
  c.color_trc = AVCOL_TRC_BT709;
  c.color_range = AVCOL_RANGE_MPEG;
  apply_bit_rate(c, bit_rate);
  av().av_opt_set(c.priv_data, "preset", "ultrafast", 0);
  av().av_opt_set(c.priv_data, "tune", "zerolatency", 0);
  av().av_opt_set(c.priv_data, "profile", "baseline", 0);
  av().av_opt_set_int(c.priv_data, "forced-idr", 1, 0);
  av().av_opt_set_double(c.priv_data, "crf", 23, 0);
  // Key frames only at the start and on request: no periodic IDR and no scene-cut IDR.
  av().av_opt_set(c.priv_data, "x264-params", "keyint=infinite:min-keyint=1:scenecut=0:log=-1", 0);

  AVDictionary* options = nullptr;
  int rc = av().avcodec_open2(&c, codec, &options);
  av().av_dict_free(&options);
  if (rc < 0) return std::unexpected(from_av(rc));

  frame->format = AV_PIX_FMT_NV12;
  frame->width = c.width;
  frame->height = c.height;
  if (rc = av().av_frame_get_buffer(frame.get(), 0); rc < 0) return std::unexpected(from_av(rc));
  return std::make_unique<X264Encoder>(std::move(context), std::move(frame), std::move(packet), width, height,
                                       bit_rate);
}

}  // namespace varno::platform
