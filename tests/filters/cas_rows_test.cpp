// The sharpening filter's vector rows, taken from the converter's FFmpeg
// patch, against the scalar loop FFmpeg 7.1.5's vf_cas.c runs: every output
// value must be the same on planes of every small size, at every edge, and
// on flat planes (all zero gives a 0/0 that the filter clips to 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#define HAVE_INTRINSICS_SSE2 1
#include "vf_cas_rows.h"

namespace {

// FFmpeg's macros and clips, as libavutil has them.
int Min3(int a, int b, int c) { return std::min(std::min(a, b), c); }
int Max3(int a, int b, int c) { return std::max(std::max(a, b), c); }
float ClipF(float a, float amin, float amax) {
  const float up = a > amin ? a : amin;  // FFMAX(a, amin)
  return up < amax ? up : amax;          // FFMIN(up, amax)
}
int ClipUintP2(int a, int p) { return (a & ~((1 << p) - 1)) ? (~a >> 31) & ((1 << p) - 1) : a; }

float Strength(float option) {
  const float v0 = 16.f, v1 = 4.01f;
  return -(v0 + (v1 - v0) * option);
}

// vf_cas.c's loop over one plane (cas_slice8 and cas_slice16: the same
// arithmetic, with 511 and the uint8 clip at depth 8).
template <typename T>
std::vector<T> Reference(const std::vector<T>& src, int w, int h, int depth, float option) {
  const float strength = Strength(option);
  const int max = 2 * (1 << depth) - 1;
  std::vector<T> dst(src.size());
  for (int y = 0; y < h; y++) {
    const int y0 = std::max(y - 1, 0);
    const int y1 = std::min(y + 1, h - 1);
    for (int x = 0; x < w; x++) {
      const int x0 = std::max(x - 1, 0);
      const int x1 = std::min(x + 1, w - 1);
      const int a = src[y0 * w + x0], b = src[y0 * w + x], c = src[y0 * w + x1];
      const int d = src[y * w + x0], e = src[y * w + x], f = src[y * w + x1];
      const int g = src[y1 * w + x0], hh = src[y1 * w + x], i = src[y1 * w + x1];
      int mn = Min3(Min3(d, e, f), b, hh);
      const int mn2 = Min3(Min3(mn, a, c), g, i);
      mn = mn + mn2;
      int mx = Max3(Max3(d, e, f), b, hh);
      const int mx2 = Max3(Max3(mx, a, c), g, i);
      mx = mx + mx2;
      const float amp = std::sqrt(ClipF(std::min(mn, max - mx) / static_cast<float>(mx), 0.f, 1.f));
      const float weight = amp / strength;
      const float v = ((b + d + f + hh) * weight + e) / (1.f + 4.f * weight);
      dst[y * w + x] = static_cast<T>(ClipUintP2(static_cast<int>(v), depth));
    }
  }
  return dst;
}

// The patched filter's loop: one call per row, rows clamped at the plane's
// top and bottom. The plane is exactly w * h samples, so AddressSanitizer
// sees any read past its last row.
template <typename T>
std::vector<T> Patched(const std::vector<T>& src, int w, int h, int depth, float option) {
  const float strength = Strength(option);
  std::vector<T> dst(src.size());
  for (int y = 0; y < h; y++) {
    const T* t = src.data() + std::max(y - 1, 0) * w;
    const T* m = src.data() + y * w;
    const T* b = src.data() + std::min(y + 1, h - 1) * w;
    if constexpr (sizeof(T) == 1)
      cas_row8(dst.data() + y * w, t, m, b, w, strength);
    else
      cas_row16(dst.data() + y * w, t, m, b, w, depth, strength);
  }
  return dst;
}

enum class Fill { kRandom, kZero, kMax, kExtremes, kLow };

template <typename T>
std::vector<T> Plane(Fill fill, int w, int h, int depth, std::mt19937& rng) {
  const int top = (1 << depth) - 1;
  std::vector<T> plane(static_cast<size_t>(w) * h);
  for (T& v : plane) {
    switch (fill) {
      case Fill::kRandom: v = static_cast<T>(rng() & top); break;
      case Fill::kZero: v = 0; break;
      case Fill::kMax: v = static_cast<T>(top); break;
      case Fill::kExtremes: v = static_cast<T>((rng() & 1) ? top : 0); break;
      case Fill::kLow: v = static_cast<T>(rng() % 3); break;  // many 0/0 neighbourhoods
    }
  }
  return plane;
}

template <typename T>
void CheckAllSizes(int depth) {
  std::mt19937 rng(depth * 7919u);
  const Fill fills[] = {Fill::kRandom, Fill::kZero, Fill::kMax, Fill::kExtremes, Fill::kLow};
  const float options[] = {0.f, 0.6f, 1.f};
  for (const Fill fill : fills)
    for (const float option : options)
      for (int h = 1; h <= 9; h++)
        for (int w = 1; w <= 67; w++) {
          const std::vector<T> src = Plane<T>(fill, w, h, depth, rng);
          const std::vector<T> want = Reference(src, w, h, depth, option);
          const std::vector<T> got = Patched(src, w, h, depth, option);
          for (size_t k = 0; k < src.size(); k++)
            ASSERT_EQ(want[k], got[k])
                << "depth " << depth << " fill " << static_cast<int>(fill) << " strength " << option
                << " size " << w << "x" << h << " at " << k % w << "," << k / w;
        }
}

TEST(CasRows, EightBitEqualsFfmpegLoop) { CheckAllSizes<uint8_t>(8); }

// The 16-bit path serves 9 to 16 bits; 10 bits is what 10-bit sources
// bring, 16 the widest sums.
TEST(CasRows, HighDepthsEqualFfmpegLoop) {
  for (const int depth : {9, 10, 12, 16}) CheckAllSizes<uint16_t>(depth);
}

// A plane as wide as a picture, so most of it goes through the vector
// blocks, with neighbourhoods at every contrast.
TEST(CasRows, PictureWidthEqualsFfmpegLoop) {
  std::mt19937 rng(2026);
  const std::vector<uint8_t> src8 = Plane<uint8_t>(Fill::kRandom, 1920, 4, 8, rng);
  EXPECT_EQ(Reference(src8, 1920, 4, 8, 0.6f), Patched(src8, 1920, 4, 8, 0.6f));
  const std::vector<uint16_t> src10 = Plane<uint16_t>(Fill::kRandom, 1918, 4, 10, rng);
  EXPECT_EQ(Reference(src10, 1918, 4, 10, 0.6f), Patched(src10, 1918, 4, 10, 0.6f));
}

}  // namespace
