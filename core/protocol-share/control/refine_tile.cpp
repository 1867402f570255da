#include "protocol-share/control/refine_tile.h"

#define QOI_NO_STDIO
#define QOI_IMPLEMENTATION
#include <qoi.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace varno::share {
namespace {

constexpr std::size_t qoi_header_size = 14;
constexpr std::uint8_t qoi_magic[] = {'q', 'o', 'i', 'f'};

// A QOI image of RGB pixels never takes more than its header, four bytes a pixel and its end marker.
std::uint64_t largest_qoi_image(std::uint64_t pixels) { return pixels * 4 + 22; }

struct FreeWithFree {
  void operator()(void* p) const noexcept { std::free(p); }
};
using MallocBuffer = std::unique_ptr<void, FreeWithFree>;

bool header_matches(wire::ByteView image, std::uint32_t width, std::uint32_t height) {
  if (image.size() < qoi_header_size || std::memcmp(image.data(), qoi_magic, sizeof qoi_magic) != 0) return false;
  const std::uint8_t* p = image.data();
  const std::uint8_t channels = p[12];
  const std::uint8_t colour_space = p[13];
  return wire::read_be<std::uint32_t>(p + 4) == width && wire::read_be<std::uint32_t>(p + 8) == height &&
         channels == 3 && colour_space <= 1;
}

constexpr std::uint8_t qoi_end_marker[] = {0, 0, 0, 0, 0, 0, 0, 1};

// Walks the chunks after the header: they must give exactly `pixels` pixels and be followed by the end marker
// and nothing else. The library's decoder pads a stream that ends early and never looks at the marker, so a
// header with a few junk bytes would otherwise pass as a tile of black pixels.
bool chunks_end_at_marker(wire::ByteView image, std::uint64_t pixels) {
  if (image.size() < qoi_header_size + sizeof qoi_end_marker) return false;
  const std::size_t chunks_end = image.size() - sizeof qoi_end_marker;
  if (std::memcmp(image.data() + chunks_end, qoi_end_marker, sizeof qoi_end_marker) != 0) return false;
  std::size_t at = qoi_header_size;
  std::uint64_t decoded = 0;
  while (decoded < pixels) {
    if (at >= chunks_end) return false;
    const std::uint8_t op = image[at];
    std::size_t length = 1;
    std::uint64_t count = 1;
    if (op == 0xfe) {
      length = 4;  // RGB
    } else if (op == 0xff) {
      length = 5;  // RGBA
    } else if ((op & 0xc0) == 0x80) {
      length = 2;  // luma difference
    } else if ((op & 0xc0) == 0xc0) {
      count = (op & 0x3f) + 1u;  // run
    }
    if (chunks_end - at < length || pixels - decoded < count) return false;
    at += length;
    decoded += count;
  }
  return at == chunks_end;
}

}  // namespace

void TileEncoder::Free::operator()(ZSTD_CCtx_s* c) const noexcept { ZSTD_freeCCtx(c); }
void TileDecoder::Free::operator()(ZSTD_DCtx_s* c) const noexcept { ZSTD_freeDCtx(c); }

TileEncoder::TileEncoder() : context_(ZSTD_createCCtx()) {
  if (!context_) throw std::bad_alloc();
  // The level is a sticky parameter of the context: every later frame uses it. Level 1 is always in range.
  ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, refine_zstd_level);
}

std::expected<v1::RefineTile, TileEncodeError> TileEncoder::encode(const RgbTile& tile, std::uint32_t capture_ms,
                                                                   std::uint32_t x, std::uint32_t y) {
  const std::uint64_t pixels = std::uint64_t{tile.width} * tile.height;
  if (pixels == 0 || pixels > refine_tile_max_pixels || tile.pixels.size() != pixels * 3)
    return std::unexpected(TileEncodeError::BadSize);

  const qoi_desc desc{.width = tile.width, .height = tile.height, .channels = 3, .colorspace = QOI_SRGB};
  int image_size = 0;
  const MallocBuffer image(qoi_encode(tile.pixels.data(), &desc, &image_size));
  if (!image) return std::unexpected(TileEncodeError::Failed);

  wire::Bytes frame(ZSTD_compressBound(static_cast<std::size_t>(image_size)));
  const std::size_t written = ZSTD_compress2(context_.get(), frame.data(), frame.size(), image.get(),
                                             static_cast<std::size_t>(image_size));
  if (ZSTD_isError(written)) return std::unexpected(TileEncodeError::Failed);
  frame.resize(written);

  v1::RefineTile out;
  out.set_capture_ms(capture_ms);
  out.set_x(x);
  out.set_y(y);
  out.set_width(tile.width);
  out.set_height(tile.height);
  out.set_format(refine_format_qoi_zstd);
  out.set_data(frame.data(), frame.size());
  return out;
}

TileDecoder::TileDecoder() : context_(ZSTD_createDCtx()) {
  if (!context_) throw std::bad_alloc();
}

std::expected<RgbTile, TileRejection> TileDecoder::accept(const v1::RefineTile& tile) {
  if (tile.format() != refine_format_qoi_zstd) return std::unexpected(TileRejection::UnknownFormat);
  // 64 bits: two 32-bit sides multiply past 32 bits, and a wrapped product must not pass the size check.
  const std::uint64_t pixels = std::uint64_t{tile.width()} * tile.height();
  if (pixels == 0 || pixels > refine_tile_max_pixels) return std::unexpected(TileRejection::BadSize);

  // The output is bounded by the size the image must have, never by what the frame declares: a frame that
  // announces more is refused before anything is decompressed, one that does not announce its size stops at the
  // bound.
  const std::uint64_t bound = largest_qoi_image(pixels);
  const std::string& frame = tile.data();
  const unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return std::unexpected(TileRejection::BadFrame);
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > bound) return std::unexpected(TileRejection::BadFrame);
  scratch_.resize(static_cast<std::size_t>(bound));
  const std::size_t size =
      ZSTD_decompressDCtx(context_.get(), scratch_.data(), scratch_.size(), frame.data(), frame.size());
  if (ZSTD_isError(size)) return std::unexpected(TileRejection::BadFrame);

  const wire::ByteView image(scratch_.data(), size);
  if (!header_matches(image, tile.width(), tile.height()) || !chunks_end_at_marker(image, pixels))
    return std::unexpected(TileRejection::BadImage);
  qoi_desc desc{};
  const MallocBuffer rgb(qoi_decode(image.data(), static_cast<int>(image.size()), &desc, 3));
  if (!rgb) return std::unexpected(TileRejection::BadImage);

  RgbTile out{tile.width(), tile.height(), {}};
  const auto* first = static_cast<const std::uint8_t*>(rgb.get());
  out.pixels.assign(first, first + pixels * 3);
  return out;
}

}  // namespace varno::share
