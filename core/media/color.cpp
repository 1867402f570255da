#include "media/color.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace varno::color {
namespace {

bool holds_picture(const media::Picture& p) {
  const auto bytes = media::pixel_bytes(p.width, p.height);
  return bytes && p.pixels.size() >= *bytes;
}

// Luma of pixels from..width-1 of a row. The sums stay within 16 bits (at most 56,228).
void luma_row(const std::uint8_t* bgra, std::uint8_t* luma, std::size_t from, std::size_t width) {
  for (std::size_t x = from; x < width; ++x) {
    const std::uint16_t b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
    const auto sum = static_cast<std::uint16_t>(47 * r + 157 * g + 16 * b + 128);
    luma[x] = static_cast<std::uint8_t>((sum >> 8) + 16);
  }
}

// Chroma pairs from..pairs-1 from two picture rows: each (U, V) pair from the mean colour of a 2 × 2 block. The
// signed sums lie within ±28,688, and >> on them is an arithmetic shift.
void chroma_row(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* uv, std::size_t from,
                std::size_t pairs) {
  for (std::size_t j = from; j < pairs; ++j) {
    const std::uint8_t* t = top + 8 * j;
    const std::uint8_t* u = bottom + 8 * j;
    const int b = (t[0] + t[4] + u[0] + u[4] + 2) >> 2;
    const int g = (t[1] + t[5] + u[1] + u[5] + 2) >> 2;
    const int r = (t[2] + t[6] + u[2] + u[6] + 2) >> 2;
    uv[2 * j] = static_cast<std::uint8_t>(((-26 * r - 86 * g + 112 * b + 128) >> 8) + 128);
    uv[2 * j + 1] = static_cast<std::uint8_t>(((112 * r - 102 * g - 10 * b + 128) >> 8) + 128);
  }
}

// The inverse conversion splits 298 × Y into 256 × Y + 42 × Y (and 459 × V, 541 × U likewise), so that
//   R = Y + V + ((42Y + 203V - 4640) >> 8)        = (298Y - 4640 + 459V) >> 8
//   G = Y + ((42Y - 55U - 136V - 4640) >> 8)      = (298Y - 4640 - 55U - 136V) >> 8
//   B = Y + 2U + ((42Y + 29U - 4640) >> 8)        = (298Y - 4640 + 541U) >> 8
// exactly, with every term within 16 bits. The vector path relies on that; the scalar one shares it.
std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void rgba_pixel(int y, int u, int v, std::uint8_t* out) {
  const int y42 = 42 * y;
  out[0] = clamp_byte(y + v + ((y42 + 203 * v - 4640) >> 8));
  out[1] = clamp_byte(y + ((y42 - 55 * u - 136 * v - 4640) >> 8));
  out[2] = clamp_byte(y + 2 * u + ((y42 + 29 * u - 4640) >> 8));
  out[3] = 255;
}

void rgba_row(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out, std::size_t from,
              std::size_t width) {
  for (std::size_t x = from; x < width; ++x) {
    const std::size_t pair = x & ~std::size_t{1};
    rgba_pixel(luma[x], uv[pair] - 128, uv[pair + 1] - 128, out + 4 * x);
  }
}

#if defined(__SSE2__)
// Sixteen pixels at a time in 16-bit lanes; the scalar functions above finish each row.

inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i lanes(short v) { return _mm_set1_epi16(v); }

// B, G and R of eight BGRA pixels, one per 16-bit lane.
struct Channels {
  __m128i b, g, r;
};

inline Channels channels(const std::uint8_t* bgra) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  const __m128i v0 = load(bgra), v1 = load(bgra + 16);
  auto pick = [&](int shift) {
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(v0, shift), mask),
                           _mm_and_si128(_mm_srli_epi32(v1, shift), mask));
  };
  return {pick(0), pick(8), pick(16)};
}

inline __m128i luma8(const Channels& c) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c.r, lanes(47)), _mm_mullo_epi16(c.g, lanes(157))),
                                    _mm_add_epi16(_mm_slli_epi16(c.b, 4), lanes(128)));
  return _mm_add_epi16(_mm_srli_epi16(sum, 8), lanes(16));
}

// The rounded means of one channel over the 2 × 2 blocks of sixteen pixels in two rows: eight 16-bit lanes.
inline __m128i block_mean(__m128i top_lo, __m128i bottom_lo, __m128i top_hi, __m128i bottom_hi) {
  const __m128i ones = lanes(1), two = _mm_set1_epi32(2);
  const __m128i lo = _mm_madd_epi16(_mm_add_epi16(top_lo, bottom_lo), ones);
  const __m128i hi = _mm_madd_epi16(_mm_add_epi16(top_hi, bottom_hi), ones);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, two), 2), _mm_srai_epi32(_mm_add_epi32(hi, two), 2));
}

inline __m128i chroma8(__m128i r, __m128i g, __m128i b, short kr, short kg, short kb) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, lanes(kr)), _mm_mullo_epi16(g, lanes(kg))),
                                    _mm_add_epi16(_mm_mullo_epi16(b, lanes(kb)), lanes(128)));
  return _mm_add_epi16(_mm_srai_epi16(sum, 8), lanes(128));
}

// Sixteen pixels of two rows: their 32 luma bytes and 8 chroma pairs. Returns the pixels done.
std::size_t nv12_rows_simd(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* luma_top,
                           std::uint8_t* luma_bottom, std::uint8_t* uv, std::size_t from, std::size_t width) {
  std::size_t x = from;
  for (; x + 16 <= width; x += 16) {
    const Channels t0 = channels(top + 4 * x), t1 = channels(top + 4 * x + 32);
    const Channels b0 = channels(bottom + 4 * x), b1 = channels(bottom + 4 * x + 32);
    store(luma_top + x, _mm_packus_epi16(luma8(t0), luma8(t1)));
    store(luma_bottom + x, _mm_packus_epi16(luma8(b0), luma8(b1)));
    const __m128i r = block_mean(t0.r, b0.r, t1.r, b1.r);
    const __m128i g = block_mean(t0.g, b0.g, t1.g, b1.g);
    const __m128i b = block_mean(t0.b, b0.b, t1.b, b1.b);
    const __m128i u = chroma8(r, g, b, -26, -86, 112), v = chroma8(r, g, b, 112, -102, -10);
    store(uv + x, _mm_or_si128(u, _mm_slli_epi16(v, 8)));
  }
  return x;
}

std::size_t luma_row_simd(const std::uint8_t* bgra, std::uint8_t* luma, std::size_t width) {
  std::size_t x = 0;
  for (; x + 16 <= width; x += 16)
    store(luma + x, _mm_packus_epi16(luma8(channels(bgra + 4 * x)), luma8(channels(bgra + 4 * x + 32))));
  return x;
}

// One colour channel of eight pixels: base + ((y42 + term) >> 8), the per-pair values widened to both pixels.
inline __m128i channel8(__m128i y, __m128i y42, __m128i base, __m128i term) {
  return _mm_add_epi16(_mm_add_epi16(y, base), _mm_srai_epi16(_mm_add_epi16(y42, term), 8));
}

std::size_t rgba_row_simd(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out, std::size_t from,
                          std::size_t width) {
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(-1), offset = lanes(4640);
  std::size_t x = from;
  for (; x + 16 <= width; x += 16) {
    const __m128i y8 = load(luma + x), pairs = load(uv + x);
    const __m128i u = _mm_sub_epi16(_mm_and_si128(pairs, lanes(0xFF)), lanes(128));
    const __m128i v = _mm_sub_epi16(_mm_srli_epi16(pairs, 8), lanes(128));
    const __m128i r_term = _mm_sub_epi16(_mm_mullo_epi16(v, lanes(203)), offset);
    const __m128i g_term = _mm_sub_epi16(
        _mm_add_epi16(_mm_mullo_epi16(u, lanes(-55)), _mm_mullo_epi16(v, lanes(-136))), offset);
    const __m128i b_term = _mm_sub_epi16(_mm_mullo_epi16(u, lanes(29)), offset);
    const __m128i u2 = _mm_slli_epi16(u, 1);
    __m128i rgb[3][2];
    for (int half = 0; half < 2; ++half) {
      auto widen = [&](__m128i t) { return half == 0 ? _mm_unpacklo_epi16(t, t) : _mm_unpackhi_epi16(t, t); };
      const __m128i y = half == 0 ? _mm_unpacklo_epi8(y8, zero) : _mm_unpackhi_epi8(y8, zero);
      const __m128i y42 = _mm_mullo_epi16(y, lanes(42));
      rgb[0][half] = channel8(y, y42, widen(v), widen(r_term));
      rgb[1][half] = channel8(y, y42, zero, widen(g_term));
      rgb[2][half] = channel8(y, y42, widen(u2), widen(b_term));
    }
    const __m128i r = _mm_packus_epi16(rgb[0][0], rgb[0][1]), g = _mm_packus_epi16(rgb[1][0], rgb[1][1]),
                  b = _mm_packus_epi16(rgb[2][0], rgb[2][1]);
    const __m128i rg_lo = _mm_unpacklo_epi8(r, g), rg_hi = _mm_unpackhi_epi8(r, g);
    const __m128i ba_lo = _mm_unpacklo_epi8(b, opaque), ba_hi = _mm_unpackhi_epi8(b, opaque);
    std::uint8_t* o = out + 4 * x;
    store(o, _mm_unpacklo_epi16(rg_lo, ba_lo));
    store(o + 16, _mm_unpackhi_epi16(rg_lo, ba_lo));
    store(o + 32, _mm_unpacklo_epi16(rg_hi, ba_hi));
    store(o + 48, _mm_unpackhi_epi16(rg_hi, ba_hi));
  }
  return x;
}

// Thirty-two pixels at a time for processors with 256-bit integer vectors. Here the even and the odd pixels of
// each pair are worked on apart, each lined up with its chroma pair, so no value needs widening to two lanes;
// the shuffle after packing puts them back in order. Stores restore the order of the 128-bit halves.
#if defined(__x86_64__)
#define VARNO_AVX2 __attribute__((target("avx2")))

// The BGRA to NV12 step on 256-bit vectors: the same arithmetic as the 128-bit one above, lane by lane. Packing
// works within each 128-bit half, so the luma bytes and the chroma pairs come out as 4-byte groups in the order
// 0, 2, 4, 6, 1, 3, 5, 7, which one permutation puts right.
VARNO_AVX2 inline __m256i load256(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VARNO_AVX2 inline void store256(std::uint8_t* p, __m256i v) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permutevar8x32_epi32(v, order));
}

struct Channels16 {
  __m256i b, g, r;
};

// B, G and R of sixteen BGRA pixels, one per 16-bit lane. Each 128-bit half is sorted into its pixels' B, G, R
// and A bytes, and the halves of the two loads are interleaved, so that lane order matches the packing steps.
VARNO_AVX2 inline Channels16 channels16(const std::uint8_t* bgra) {
  const __m256i by_channel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v0 = _mm256_shuffle_epi8(load256(bgra), by_channel);
  const __m256i v1 = _mm256_shuffle_epi8(load256(bgra + 32), by_channel);
  const __m256i bg = _mm256_unpacklo_epi32(v0, v1), ra = _mm256_unpackhi_epi32(v0, v1);
  return {_mm256_unpacklo_epi8(bg, zero), _mm256_unpackhi_epi8(bg, zero), _mm256_unpacklo_epi8(ra, zero)};
}

VARNO_AVX2 inline __m256i luma16(const Channels16& c) {
  const __m256i rg = _mm256_add_epi16(_mm256_mullo_epi16(c.r, _mm256_set1_epi16(47)),
                                      _mm256_mullo_epi16(c.g, _mm256_set1_epi16(157)));
  // + 16 × 256 before the shift is + 16 after it; the sum stays below 2^16 (at most 60,324).
  const __m256i sum = _mm256_add_epi16(rg, _mm256_add_epi16(_mm256_slli_epi16(c.b, 4), _mm256_set1_epi16(128 + 4096)));
  return _mm256_srli_epi16(sum, 8);
}

VARNO_AVX2 inline __m256i block_mean16(__m256i top_lo, __m256i bottom_lo, __m256i top_hi, __m256i bottom_hi) {
  const __m256i ones = _mm256_set1_epi16(1), two = _mm256_set1_epi32(2);
  const __m256i lo = _mm256_madd_epi16(_mm256_add_epi16(top_lo, bottom_lo), ones);
  const __m256i hi = _mm256_madd_epi16(_mm256_add_epi16(top_hi, bottom_hi), ones);
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, two), 2),
                            _mm256_srai_epi32(_mm256_add_epi32(hi, two), 2));
}

VARNO_AVX2 inline __m256i chroma16(__m256i r, __m256i g, __m256i b, short kr, short kg, short kb) {
  const __m256i rg = _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(kr)),
                                      _mm256_mullo_epi16(g, _mm256_set1_epi16(kg)));
  // + 128 × 256 before the shift is + 128 after it: the sum, 4,080 to 61,584 then, is read unsigned.
  const __m256i sum = _mm256_add_epi16(rg, _mm256_add_epi16(_mm256_mullo_epi16(b, _mm256_set1_epi16(kb)),
                                                            _mm256_set1_epi16(128 - 32768)));
  return _mm256_srli_epi16(sum, 8);
}

// Thirty-two pixels of two rows: their 64 luma bytes and 16 chroma pairs. Returns the pixels done.
VARNO_AVX2 std::size_t nv12_rows_avx2(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* luma_top,
                                      std::uint8_t* luma_bottom, std::uint8_t* uv, std::size_t width) {
  std::size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const Channels16 t0 = channels16(top + 4 * x), t1 = channels16(top + 4 * x + 64);
    const Channels16 b0 = channels16(bottom + 4 * x), b1 = channels16(bottom + 4 * x + 64);
    store256(luma_top + x, _mm256_packus_epi16(luma16(t0), luma16(t1)));
    store256(luma_bottom + x, _mm256_packus_epi16(luma16(b0), luma16(b1)));
    const __m256i r = block_mean16(t0.r, b0.r, t1.r, b1.r);
    const __m256i g = block_mean16(t0.g, b0.g, t1.g, b1.g);
    const __m256i b = block_mean16(t0.b, b0.b, t1.b, b1.b);
    const __m256i u = chroma16(r, g, b, -26, -86, 112), v = chroma16(r, g, b, 112, -102, -10);
    store256(uv + x, _mm256_or_si256(u, _mm256_slli_epi16(v, 8)));
  }
  return x;
}

VARNO_AVX2 inline __m256i channel16(__m256i y, __m256i y42, __m256i base, __m256i term) {
  return _mm256_add_epi16(_mm256_add_epi16(y, base), _mm256_srai_epi16(_mm256_add_epi16(y42, term), 8));
}

// Bytes of even pixels in the low half of each 128-bit lane and of odd pixels in the high half, interleaved.
VARNO_AVX2 inline __m256i in_order(__m256i even, __m256i odd) {
  const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                         0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), order);
}

VARNO_AVX2 std::size_t rgba_row_avx2(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out,
                                     std::size_t width) {
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi8(-1), low = _mm256_set1_epi16(0xFF);
  const __m256i offset = _mm256_set1_epi16(4640), centre = _mm256_set1_epi16(128), k42 = _mm256_set1_epi16(42);
  std::size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + x));
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(uv + x));
    const __m256i y_even = _mm256_and_si256(y8, low), y_odd = _mm256_srli_epi16(y8, 8);
    const __m256i u = _mm256_sub_epi16(_mm256_and_si256(pairs, low), centre);
    const __m256i v = _mm256_sub_epi16(_mm256_srli_epi16(pairs, 8), centre);
    const __m256i r_term = _mm256_sub_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(203)), offset);
    const __m256i g_term = _mm256_sub_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, _mm256_set1_epi16(-55)),
                                                             _mm256_mullo_epi16(v, _mm256_set1_epi16(-136))),
                                            offset);
    const __m256i b_term = _mm256_sub_epi16(_mm256_mullo_epi16(u, _mm256_set1_epi16(29)), offset);
    const __m256i u2 = _mm256_slli_epi16(u, 1);
    const __m256i y42_even = _mm256_mullo_epi16(y_even, k42), y42_odd = _mm256_mullo_epi16(y_odd, k42);

    const __m256i r = in_order(channel16(y_even, y42_even, v, r_term), channel16(y_odd, y42_odd, v, r_term));
    const __m256i g = in_order(channel16(y_even, y42_even, zero, g_term), channel16(y_odd, y42_odd, zero, g_term));
    const __m256i b = in_order(channel16(y_even, y42_even, u2, b_term), channel16(y_odd, y42_odd, u2, b_term));

    const __m256i rg_lo = _mm256_unpacklo_epi8(r, g), rg_hi = _mm256_unpackhi_epi8(r, g);
    const __m256i ba_lo = _mm256_unpacklo_epi8(b, opaque), ba_hi = _mm256_unpackhi_epi8(b, opaque);
    const __m256i p0 = _mm256_unpacklo_epi16(rg_lo, ba_lo), p1 = _mm256_unpackhi_epi16(rg_lo, ba_lo);
    const __m256i p2 = _mm256_unpacklo_epi16(rg_hi, ba_hi), p3 = _mm256_unpackhi_epi16(rg_hi, ba_hi);
    auto* o = reinterpret_cast<__m256i*>(out + 4 * x);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }
  return x;
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

std::size_t rgba_row_vector(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out, std::size_t width) {
  const std::size_t done = has_avx2() ? rgba_row_avx2(luma, uv, out, width) : 0;
  return rgba_row_simd(luma, uv, out, done, width);
}

std::size_t nv12_rows_vector(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* luma_top,
                             std::uint8_t* luma_bottom, std::uint8_t* uv, std::size_t width) {
  const std::size_t done = has_avx2() ? nv12_rows_avx2(top, bottom, luma_top, luma_bottom, uv, width) : 0;
  return nv12_rows_simd(top, bottom, luma_top, luma_bottom, uv, done, width);
}
#else
std::size_t rgba_row_vector(const std::uint8_t* luma, const std::uint8_t* uv, std::uint8_t* out, std::size_t width) {
  return rgba_row_simd(luma, uv, out, 0, width);
}

std::size_t nv12_rows_vector(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* luma_top,
                             std::uint8_t* luma_bottom, std::uint8_t* uv, std::size_t width) {
  return nv12_rows_simd(top, bottom, luma_top, luma_bottom, uv, 0, width);
}
#endif
#else
std::size_t nv12_rows_vector(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                             std::size_t) {
  return 0;
}
std::size_t luma_row_simd(const std::uint8_t*, std::uint8_t*, std::size_t) { return 0; }
std::size_t rgba_row_vector(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) { return 0; }
#endif

}  // namespace

void half_size(const media::Picture& source, media::Picture& destination) {
  if (!holds_picture(source)) {
    destination.pixels.clear();
    destination.width = destination.height = 0;
    return;
  }
  const std::uint32_t w = source.width / 2, h = source.height / 2;
  const std::size_t source_row = std::size_t{source.width} * 4, row = std::size_t{w} * 4;
  destination.width = w;
  destination.height = h;
  destination.pixels.resize(row * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* top = source.pixels.data() + 2 * y * source_row;
    const std::uint8_t* bottom = top + source_row;
    std::uint8_t* out = destination.pixels.data() + y * row;
    for (std::size_t i = 0; i < row; ++i) {
      const std::size_t s = 2 * i - i % 4;  // the same byte of the block's left pixel
      out[i] = static_cast<std::uint8_t>((top[s] + top[s + 4] + bottom[s] + bottom[s + 4] + 2) >> 2);
    }
  }
}

void bgra_to_nv12(const media::Picture& source, wire::Bytes& destination) {
  const media::Rows all{0, source.height};
  bgra_to_nv12(source, destination, std::span(&all, 1));
}

void bgra_to_nv12(const media::Picture& source, wire::Bytes& destination, std::span<const media::Rows> rows) {
  if (!holds_picture(source)) {
    destination.clear();
    return;
  }
  const std::size_t w = source.width, h = source.height;
  const std::size_t luma_bytes = w * h;
  const media::Rows all{0, source.height};
  if (destination.size() != 3 * luma_bytes / 2) {
    destination.resize(3 * luma_bytes / 2);
    rows = std::span(&all, 1);
  }
  const std::uint8_t* in = source.pixels.data();
  std::uint8_t* luma = destination.data();
  std::uint8_t* chroma = destination.data() + luma_bytes;
  for (const media::Rows& r : rows) {
    // Row pairs at a time, so that the chroma step reads rows the luma step has just brought into the cache.
    const std::size_t end_pair = std::min<std::size_t>((std::size_t{r.end} + 1) / 2, h / 2);
    for (std::size_t m = r.first / 2; m < end_pair; ++m) {
      const std::uint8_t* top = in + 2 * m * w * 4;
      const std::uint8_t* bottom = top + w * 4;
      std::uint8_t* luma_top = luma + 2 * m * w;
      const std::size_t done = nv12_rows_vector(top, bottom, luma_top, luma_top + w, chroma + m * w, w);
      luma_row(top, luma_top, done, w);
      luma_row(bottom, luma_top + w, done, w);
      chroma_row(top, bottom, chroma + m * w, done / 2, w / 2);
    }
    if (h % 2 != 0 && r.end >= h) {
      const std::uint8_t* last = in + (h - 1) * w * 4;
      luma_row(last, luma + (h - 1) * w, luma_row_simd(last, luma + (h - 1) * w, w), w);
    }
  }
}

std::optional<wire::Bytes> nv12_to_rgba(const Nv12View& view) {
  const std::uint64_t w = view.width, h = view.height;
  if (w < 1 || w > max_nv12_side || h < 1 || h > max_nv12_side || w * h > max_nv12_pixels) return std::nullopt;
  const std::uint64_t even_width = w + w % 2;
  if (view.luma_stride < w || view.chroma_stride < even_width) return std::nullopt;
  std::uint64_t luma_needed = 0, chroma_needed = 0;
  if (__builtin_mul_overflow(h - 1, view.luma_stride, &luma_needed) ||
      __builtin_add_overflow(luma_needed, w, &luma_needed) ||
      __builtin_mul_overflow((h + 1) / 2 - 1, view.chroma_stride, &chroma_needed) ||
      __builtin_add_overflow(chroma_needed, even_width, &chroma_needed))
    return std::nullopt;
  if (view.luma.size() < luma_needed || view.chroma.size() < chroma_needed) return std::nullopt;

  wire::Bytes out(w * h * 4);
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint8_t* luma = view.luma.data() + y * view.luma_stride;
    const std::uint8_t* uv = view.chroma.data() + (y / 2) * view.chroma_stride;
    std::uint8_t* row = out.data() + y * w * 4;
    rgba_row(luma, uv, row, rgba_row_vector(luma, uv, row, w), w);
  }
  return out;
}

}  // namespace varno::color
