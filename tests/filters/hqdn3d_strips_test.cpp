// The denoiser's plane split into column strips, taken from the converter's
// FFmpeg patch, against the whole-plane loop of FFmpeg 7.1.5's vf_hqdn3d.c:
// over several frames (the temporal state carries on), in place and not,
// every output value must be the same for every way of cutting the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// vf_hqdn3d.c's definitions, which the strips header builds on.
#define av_always_inline inline
#define LUT_BITS (depth == 16 ? 8 : 4)
#define LOAD(x) \
  (((depth == 8 ? src[x] : Read16(src + (x)*2)) << (16 - depth)) + (((1 << (16 - depth)) - 1) >> 1))
#define STORE(x, val) \
  (depth == 8 ? dst[x] = (val) >> (16 - depth) : Write16(dst + (x)*2, (val) >> (16 - depth)))

namespace {
int Read16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint8_t Write16(uint8_t* p, uint32_t v) {
  const uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
  return 0;
}
uint32_t lowpass(int prev, int cur, int16_t* coef, int depth) {
  const int d = (prev - cur) >> (8 - LUT_BITS);
  return cur + coef[d];
}
}  // namespace

#include "vf_hqdn3d_strips.h"

namespace {

std::vector<int16_t> Coefs(double dist25, int depth) {
  std::vector<int16_t> ct(512 << LUT_BITS);
  const double gamma = std::log(0.25) / std::log(1.0 - std::min(dist25, 252.0) / 255.0 - 0.00001);
  for (int i = -(256 << LUT_BITS); i < 256 << LUT_BITS; i++) {
    const double f = (i * (1 << (9 - LUT_BITS)) + (1 << (8 - LUT_BITS)) - 1) / 512.0;
    const double simil = std::max(0.0, 1.0 - std::fabs(f) / 255.0);
    const double c = std::pow(simil, gamma) * 256.0 * f;
    ct[(256 << LUT_BITS) + i] = static_cast<int16_t>(std::lrint(c));
  }
  ct[0] = !!dist25;
  return ct;
}

// denoise_spatial of vf_hqdn3d.c, its C row loop.
void Reference(uint8_t* src, uint8_t* dst, uint16_t* line_ant, uint16_t* frame_ant, int w, int h,
               int stride, int16_t* spatial, int16_t* temporal, int depth) {
  long x;
  uint32_t pixel_ant, tmp;
  spatial += 256 << LUT_BITS;
  temporal += 256 << LUT_BITS;
  pixel_ant = LOAD(0);
  for (x = 0; x < w; x++) {
    line_ant[x] =
        static_cast<uint16_t>(tmp = pixel_ant = lowpass(pixel_ant, LOAD(x), spatial, depth));
    frame_ant[x] = static_cast<uint16_t>(tmp = lowpass(frame_ant[x], tmp, temporal, depth));
    STORE(x, tmp);
  }
  for (int y = 1; y < h; y++) {
    src += stride;
    dst += stride;
    frame_ant += w;
    pixel_ant = LOAD(0);
    for (x = 0; x < w - 1; x++) {
      line_ant[x] = static_cast<uint16_t>(tmp = lowpass(line_ant[x], pixel_ant, spatial, depth));
      pixel_ant = lowpass(pixel_ant, LOAD(x + 1), spatial, depth);
      frame_ant[x] = static_cast<uint16_t>(tmp = lowpass(frame_ant[x], tmp, temporal, depth));
      STORE(x, tmp);
    }
    line_ant[x] = static_cast<uint16_t>(tmp = lowpass(line_ant[x], pixel_ant, spatial, depth));
    frame_ant[x] = static_cast<uint16_t>(tmp = lowpass(frame_ant[x], tmp, temporal, depth));
    STORE(x, tmp);
  }
}

struct Plane {
  int w, h, depth, stride;
  int16_t *spatial, *temporal;
};

std::vector<uint16_t> FirstFrameState(const Plane& p, uint8_t* src) {
  const int depth = p.depth;
  std::vector<uint16_t> frame_ant(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; y++, src += p.stride)
    for (int x = 0; x < p.w; x++) frame_ant[y * p.w + x] = static_cast<uint16_t>(LOAD(x));
  return frame_ant;
}

// The filter's two steps: the rows' horizontal states in two slices of
// rows (the second first), then each strip. xs holds the strips' first
// columns.
void Split(const Plane& p, uint8_t* src, uint8_t* dst, uint16_t* line_ant, uint16_t* frame_ant,
           const std::vector<int>& xs) {
  const int n = static_cast<int>(xs.size());
  std::vector<int32_t> hor(static_cast<size_t>(p.w) * p.h);
  hqdn3d_rows_h(src, p.stride, p.w, p.h / 2, p.h, hor.data(), p.spatial, p.depth);
  hqdn3d_rows_h(src, p.stride, p.w, 0, p.h / 2, hor.data(), p.spatial, p.depth);
  for (int k = n - 1; k >= 0; k--)
    hqdn3d_strip(dst, line_ant, frame_ant, hor.data(), p.w, p.h, p.stride, xs[k],
                 k + 1 < n ? xs[k + 1] : p.w, p.spatial, p.temporal, p.depth);
}

// Cuttings of 0..w-1: one strip, even ones, single columns, random ones.
std::vector<std::vector<int>> Cuttings(int w, std::mt19937& rng) {
  std::vector<std::vector<int>> all;
  for (const int n : {1, 2, 3, 8, w}) {
    if (n > w) continue;
    std::vector<int> xs;
    for (int k = 0; k < n; k++) xs.push_back(static_cast<int>(static_cast<int64_t>(w) * k / n));
    all.push_back(xs);
  }
  std::vector<int> xs{0};
  for (int x = 1; x < w; x++)
    if (rng() % 4 == 0) xs.push_back(x);
  all.push_back(xs);
  return all;
}

void CheckDepth(int depth, double luma, double temporal) {
  std::mt19937 rng(depth * 104729u);
  const int bytes = depth == 8 ? 1 : 2;
  const int top = (1 << depth) - 1;
  std::vector<int16_t> spatial = Coefs(luma, depth), temporal_coefs = Coefs(temporal, depth);
  for (int h = 1; h <= 9; h++)
    for (int w = 1; w <= 67; w++)
      for (const std::vector<int>& xs : Cuttings(w, rng))
        for (const bool in_place : {false, true}) {
          Plane p{w, h, depth, w * bytes, spatial.data(), temporal_coefs.data()};
          // Frames: noise, flat black, flat white, noise again.
          std::vector<std::vector<uint8_t>> frames;
          for (int f = 0; f < 4; f++) {
            std::vector<uint8_t> frame(static_cast<size_t>(p.stride) * h);
            for (int k = 0; k < w * h; k++) {
              const uint32_t v = f == 1 ? 0 : f == 2 ? top : rng() & top;
              if (bytes == 1)
                frame[k] = static_cast<uint8_t>(v);
              else
                Write16(frame.data() + 2 * k, v);
            }
            frames.push_back(frame);
          }
          std::vector<uint8_t> first = frames[0];
          std::vector<uint16_t> ref_frame = FirstFrameState(p, first.data());
          std::vector<uint16_t> got_frame = ref_frame;
          std::vector<uint16_t> ref_line(w), got_line(w);
          std::vector<uint8_t> out(first.size());
          // The first frame goes the whole-plane way in the filter too.
          Reference(first.data(), out.data(), ref_line.data(), ref_frame.data(), w, h, p.stride,
                    p.spatial, p.temporal, depth);
          Reference(first.data(), out.data(), got_line.data(), got_frame.data(), w, h, p.stride,
                    p.spatial, p.temporal, depth);
          for (size_t f = 1; f < frames.size(); f++) {
            std::vector<uint8_t> src = frames[f], want(src.size()), got(src.size());
            Reference(src.data(), want.data(), ref_line.data(), ref_frame.data(), w, h, p.stride,
                      p.spatial, p.temporal, depth);
            if (in_place) {
              got = src;
              Split(p, got.data(), got.data(), got_line.data(), got_frame.data(), xs);
            } else {
              Split(p, src.data(), got.data(), got_line.data(), got_frame.data(), xs);
            }
            ASSERT_EQ(want, got) << "depth " << depth << " size " << w << "x" << h << " strips "
                                 << xs.size() << (in_place ? " in place" : "") << " frame " << f;
            ASSERT_EQ(ref_frame, got_frame);
          }
        }
}

// The converter's line (hqdn3d=2:1:2:2) and the filter's defaults (4:3:6).
TEST(Hqdn3dStrips, EightBitEqualsWholePlane) {
  CheckDepth(8, 2, 2);
  CheckDepth(8, 4, 6);
}

TEST(Hqdn3dStrips, HighDepthsEqualWholePlane) {
  for (const int depth : {9, 10, 16}) CheckDepth(depth, 2, 2);
}

}  // namespace
