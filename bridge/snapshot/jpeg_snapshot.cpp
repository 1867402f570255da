#include "snapshot/jpeg_snapshot.h"

#include <turbojpeg.h>

#include <memory>

namespace varno::snapshot {
namespace {

struct CompressorFree {
  void operator()(void* h) const noexcept { tjDestroy(h); }
};
struct JpegBufferFree {
  void operator()(unsigned char* p) const noexcept { tjFree(p); }
};

}  // namespace

std::optional<wire::Bytes> encode_jpeg(wire::ByteView rgba, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t max_bytes) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return std::nullopt;
  // In 64 bits: 65535 × 65535 × 4 does not fit in 32.
  if (rgba.size() != std::uint64_t{width} * height * 4) return std::nullopt;
  std::unique_ptr<void, CompressorFree> compressor(tjInitCompress());
  if (!compressor) return std::nullopt;
  for (int quality : quality_ladder) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(compressor.get(), rgba.data(), static_cast<int>(width), 0,
                                   static_cast<int>(height), TJPF_RGBA, &out, &size, TJSAMP_420, quality, 0);
    std::unique_ptr<unsigned char, JpegBufferFree> owned(out);
    if (result != 0) continue;
    if (size <= max_bytes) return wire::Bytes(out, out + size);
  }
  return std::nullopt;
}

}  // namespace varno::snapshot
