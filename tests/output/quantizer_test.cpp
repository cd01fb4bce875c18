// The colour quantiser: fixed cases of the histogram, the merge order and the mapping, and
// plain arithmetic on random pictures (brute-force nearest colours and cheapest merges).
#include "output/quantizer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include "output/png_codec.h"
#include "picture_support.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows of 24-bit pixels, rowBytes = 3 * width + pad.
struct Picture {
  int32_t w, h, rowBytes;
  std::vector<uint8_t> bytes;
  Picture(int32_t width, int32_t height, int32_t pad = 0)
      : w(width), h(height), rowBytes(3 * width + pad), bytes(static_cast<size_t>(rowBytes) * height, 0xAB) {}
  void set(int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
    uint8_t* p = &bytes[static_cast<size_t>(y) * rowBytes + 3 * x];
    p[0] = static_cast<uint8_t>(c0);
    p[1] = static_cast<uint8_t>(c1);
    p[2] = static_cast<uint8_t>(c2);
  }
  const uint8_t* at(int32_t x, int32_t y) const { return &bytes[static_cast<size_t>(y) * rowBytes + 3 * x]; }
};

Picture RandomPicture(int32_t w, int32_t h, uint32_t seed, int32_t levels = 256) {
  std::mt19937 rng(seed);
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p.set(x, y, rng() % levels * (256 / levels), rng() % levels * (256 / levels),
            rng() % levels * (256 / levels));
  return p;
}

int32_t Cell(const uint8_t* p) { return (p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3); }

TEST(Quantizer, FewCellsKeepOneEntryEachInCellOrder) {
  // Four colours in four cells, given in an order other than the cells'; with 200 and 203
  // sharing a cell.
  Picture p(4, 2);
  p.set(0, 0, 200, 10, 10);
  p.set(1, 0, 203, 14, 12);
  p.set(2, 0, 0, 0, 255);
  p.set(3, 0, 0, 0, 255);
  p.set(0, 1, 40, 40, 40);
  p.set(1, 1, 40, 40, 40);
  p.set(2, 1, 255, 255, 0);
  p.set(3, 1, 40, 40, 40);
  CQuantizer q(256, 8);
  q.InitTable(p.w, p.h);
  q.BuildTable(p.bytes.data(), p.w, p.h, 24, p.rowBytes);
  ASSERT_EQ(q.colorCount(), 4);
  q.ReduceTable(256);
  q.SetPalette();
  ASSERT_EQ(q.colorCount(), 4);
  // Cell order: blue (31), grey, red pair, yellow. The first channel comes from the sums of the
  // truncated 2.5-scaled values (500 + 507 for the pair; 637 for yellow's 255, so 254).
  const int32_t expected[4][3] = {{0, 0, 255}, {40, 40, 40}, {201, 12, 11}, {254, 255, 0}};
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(q.palette(k, ch), expected[k][ch]) << k << "," << ch;
  EXPECT_EQ(q.cell(2).sum[0], 1007u);
}

TEST(Quantizer, OneColourGivesOneEntryAndZeroIndices) {
  Picture p(7, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) p.set(x, y, 12, 200, 99);
  CQuantizer q(256, 8);
  ASSERT_TRUE(q.ProcessImage(p.w, p.h, 24, p.rowBytes, p.bytes.data()));
  EXPECT_EQ(q.colorCount(), 1);
  EXPECT_EQ(q.palette(0, 0), 12);
  EXPECT_EQ(q.palette(0, 1), 200);
  EXPECT_EQ(q.palette(0, 2), 99);
  for (uint8_t i : q.indexImage()) EXPECT_EQ(i, 0);
}

TEST(Quantizer, EqualCheapestMergesTakeTheLowerIndexFirst) {
  // Cells 0, 1 and 3 of one channel: clusters (0,0,0), (0,0,8), (0,0,16), (0,0,24) pairwise
  // alike; to three colours the first pair merges.
  Picture p(4, 1);
  for (int32_t x = 0; x < 4; ++x) p.set(x, 0, 0, 0, 8 * x);
  CQuantizer q(3, 8);
  ASSERT_TRUE(q.ProcessImage(p.w, p.h, 24, p.rowBytes, p.bytes.data()));
  ASSERT_EQ(q.colorCount(), 3);
  // Cluster 0 merged into its neighbour 1; the last cluster moved into slot 0.
  EXPECT_EQ(q.palette(0, 2), 24);
  EXPECT_EQ(q.palette(1, 2), 4);
  EXPECT_EQ(q.palette(2, 2), 16);
}

// The mapping replayed from its description: serpentine rows, errors in sixteenths spread 7, 1,
// 5, 3, each clamped to 0..255 when added and limited to 20 when passed on, the nearest entry
// found once per 15-bit cell of an adjusted colour.
std::vector<uint8_t> ReplayDithering(const Picture& p, const CQuantizer& q) {
  std::vector<uint8_t> out(static_cast<size_t>(p.w) * p.h);
  std::vector<int32_t> cache(32768, -1);
  std::vector<int32_t> cur(3 * (p.w + 2), 0), next(3 * (p.w + 2), 0);
  for (int32_t y = 0; y < p.h; ++y) {
    const int32_t dir = y % 2 == 0 ? 1 : -1, first = dir > 0 ? 0 : p.w - 1;
    for (int32_t ch = 0; ch < 3; ++ch) next[3 * (first + 1) + ch] = 0;
    for (int32_t s = 0, x = first; s < p.w; ++s, x += dir) {
      uint8_t adj[3];
      for (int32_t ch = 0; ch < 3; ++ch)
        adj[ch] = static_cast<uint8_t>(std::clamp(p.at(x, y)[ch] + ((cur[3 * (x + 1) + ch] + 8) >> 4), 0, 255));
      int32_t& index = cache[Cell(adj)];
      if (index < 0) {
        int32_t best = 1 << 30;
        for (int32_t k = 0; k < q.colorCount(); ++k) {
          int32_t d = 0;
          for (int32_t ch = 0; ch < 3; ++ch) d += (q.palette(k, ch) - adj[ch]) * (q.palette(k, ch) - adj[ch]);
          if (d < best) {
            best = d;
            index = k;
          }
        }
      }
      out[y * p.w + x] = static_cast<uint8_t>(index);
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t err = std::clamp(adj[ch] - q.palette(index, ch), -20, 20);
        cur[3 * (x + dir + 1) + ch] += 7 * err;
        next[3 * (x + dir + 1) + ch] = err;
        next[3 * (x + 1) + ch] += 5 * err;
        next[3 * (x - dir + 1) + ch] += 3 * err;
      }
    }
    std::swap(cur, next);
  }
  return out;
}

TEST(Quantizer, DitheringFollowsItsDescription) {
  // Two colours for a random picture: errors far beyond the limit, adjusted colours pushed
  // past both ends.
  for (uint32_t seed : {4u, 5u}) {
    const Picture p = RandomPicture(31, 17, seed);
    CQuantizer q(2, 8);
    ASSERT_TRUE(q.ProcessImage(p.w, p.h, 24, p.rowBytes, p.bytes.data()));
    ASSERT_EQ(q.colorCount(), 2);
    EXPECT_EQ(q.indexImage(), ReplayDithering(p, q));
  }
}

TEST(Quantizer, RowOneIsWrittenFromItsLastPixel) {
  // A row of one colour between two palette entries gives a pattern; the same row as row 1,
  // below a row the palette matches exactly (no error passed down), gives it mirrored.
  const uint8_t colours[6] = {90, 90, 90, 110, 110, 110};
  Picture one(8, 1), two(8, 2);
  for (int32_t x = 0; x < 8; ++x) {
    one.set(x, 0, 100, 100, 100);
    two.set(x, 0, 90, 90, 90);
    two.set(x, 1, 100, 100, 100);
  }
  CQuantizer q(2, 8);
  ASSERT_TRUE(q.MapToColors(8, 1, 24, one.rowBytes, one.bytes.data(), colours, 2));
  std::vector<uint8_t> row(8), rows(16);
  q.QuantizeImage(one.bytes.data(), row.data(), 8, 1, true, 24, one.rowBytes);
  ASSERT_TRUE(q.MapToColors(8, 2, 24, two.rowBytes, two.bytes.data(), colours, 2));
  q.QuantizeImage(two.bytes.data(), rows.data(), 8, 2, true, 24, two.rowBytes);
  ASSERT_NE(std::vector<uint8_t>(row.rbegin(), row.rend()), row);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(rows[8 + x], row[7 - x]) << x;
}

TEST(Quantizer, RowsLongerThanThePixelsIgnoreTheRest) {
  const Picture tight = RandomPicture(6, 5, 3, 4);
  Picture padded(6, 5, 7);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) padded.set(x, y, tight.at(x, y)[0], tight.at(x, y)[1], tight.at(x, y)[2]);
  // The padding holds a colour of its own, which must not enter the palette.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t i = 18; i < padded.rowBytes; ++i) padded.bytes[y * padded.rowBytes + i] = 0x5A;
  CQuantizer a(256, 8), b(256, 8);
  ASSERT_TRUE(a.ProcessImage(6, 5, 24, tight.rowBytes, tight.bytes.data()));
  ASSERT_TRUE(b.ProcessImage(6, 5, 24, padded.rowBytes, padded.bytes.data()));
  ASSERT_EQ(a.colorCount(), b.colorCount());
  for (int32_t k = 0; k < a.colorCount(); ++k)
    for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(a.palette(k, ch), b.palette(k, ch));
  EXPECT_EQ(a.indexImage(), b.indexImage());
}

TEST(Quantizer, WithoutDitheringEveryIndexIsTheNearestEntry) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Picture p = RandomPicture(40, 30, seed);
    CQuantizer q(16, 8);
    ASSERT_TRUE(q.ProcessImage(p.w, p.h, 24, p.rowBytes, p.bytes.data()));
    std::vector<uint8_t> indices(40 * 30);
    q.QuantizeImage(p.bytes.data(), indices.data(), p.w, p.h, false, 24, p.rowBytes);
    for (int32_t y = 0; y < p.h; ++y)
      for (int32_t x = 0; x < p.w; ++x) {
        int32_t best = 1 << 30;
        for (int32_t k = 0; k < q.colorCount(); ++k) {
          int32_t d = 0;
          for (int32_t ch = 0; ch < 3; ++ch) d += (q.palette(k, ch) - p.at(x, y)[ch]) * (q.palette(k, ch) - p.at(x, y)[ch]);
          best = std::min(best, d);
        }
        const int32_t i = indices[y * p.w + x];
        int32_t mine = 0;
        for (int32_t ch = 0; ch < 3; ++ch) mine += (q.palette(i, ch) - p.at(x, y)[ch]) * (q.palette(i, ch) - p.at(x, y)[ch]);
        ASSERT_EQ(mine, best) << x << "," << y;
      }
  }
}

// The merge cost in double precision, as the quantiser states it.
double Cost(const CQuantizer::Cell& a, const CQuantizer::Cell& b) {
  const double na = a.count, nb = b.count, n = na + nb;
  double ea = 0, eb = 0;
  for (int32_t ch = 0; ch < 3; ++ch) {
    const double m = (double(a.sum[ch]) + double(b.sum[ch]) + n * 0.5) / n;
    const double ma = (double(a.sum[ch]) + na * 0.5) / na, mb = (double(b.sum[ch]) + nb * 0.5) / nb;
    ea += (m - ma) * (m - ma);
    eb += (m - mb) * (m - mb);
  }
  return na * ea + nb * eb;
}

TEST(Quantizer, OneCellTooManyMergesTheCheapestPair) {
  int32_t checked = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    const Picture p = RandomPicture(12, 1, seed);
    CQuantizer q(256, 8);
    q.InitTable(p.w, p.h);
    q.BuildTable(p.bytes.data(), p.w, p.h, 24, p.rowBytes);
    const int32_t n = q.colorCount();
    std::vector<CQuantizer::Cell> before(n);
    for (int32_t k = 0; k < n; ++k) before[k] = q.cell(k);
    double best = 1e300, second = 1e300;
    int32_t bi = -1, bj = -1;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j) {
        const double c = Cost(before[i], before[j]);
        if (c < best) {
          second = best;
          best = c;
          bi = i;
          bj = j;
        } else if (c < second) {
          second = c;
        }
      }
    if (second - best < 1.0 + 1e-4 * best) continue;  // ties aside (the quantiser works in floats)
    ++checked;
    q.ReduceTable(n - 1);
    ASSERT_EQ(q.colorCount(), n - 1);
    // The merged cluster holds both counts and sums.
    bool found = false;
    for (int32_t k = 0; k < n - 1; ++k)
      if (q.cell(k).count == before[bi].count + before[bj].count &&
          q.cell(k).sum[0] == before[bi].sum[0] + before[bj].sum[0] &&
          q.cell(k).sum[1] == before[bi].sum[1] + before[bj].sum[1])
        found = true;
    EXPECT_TRUE(found) << "pair " << bi << "," << bj;
  }
  EXPECT_GT(checked, 10);
}

// Colour errors of the quantised picture against its source, with the mapping of each pixel to
// its own nearest entry as the yardstick.
void ExpectSmallErrors(const Picture& p, const char* what) {
  SCOPED_TRACE(what);
  CQuantizer q(256, 8);
  ASSERT_TRUE(q.ProcessImage(p.w, p.h, 24, p.rowBytes, p.bytes.data()));
  EXPECT_LE(q.colorCount(), 256);
  int32_t worst = 0;
  double total = 0;
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      const int32_t i = q.indexImage()[y * p.w + x];
      ASSERT_LT(i, q.colorCount());
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t e = std::abs(q.palette(i, ch) - p.at(x, y)[ch]);
        worst = std::max(worst, e);
        total += e;
      }
    }
  // The same palette without diffusion: each pixel's own nearest entry.
  std::vector<uint8_t> nearest(static_cast<size_t>(p.w) * p.h);
  q.QuantizeImage(p.bytes.data(), nearest.data(), p.w, p.h, false, 24, p.rowBytes);
  int32_t worstNearest = 0;
  double totalNearest = 0;
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t e = std::abs(q.palette(nearest[y * p.w + x], ch) - p.at(x, y)[ch]);
        worstNearest = std::max(worstNearest, e);
        totalNearest += e;
      }
  const double mean = total / (3.0 * p.w * p.h), meanNearest = totalNearest / (3.0 * p.w * p.h);
  // A good palette: every colour of the picture lies near an entry.
  EXPECT_LE(worstNearest, 24);
  EXPECT_LE(meanNearest, 4.0);
  // Diffusion adds at most the passed-on error (20, and 1 of rounding), the width of a cell
  // whose first colour chose the entry (7), and the distance of colours pushed off the
  // picture's own to their entry (8); on the whole it stays near the nearest mapping.
  EXPECT_LE(worst, worstNearest + 36);
  EXPECT_LE(mean, 1.5 * meanNearest + 1.0);
}

TEST(Quantizer, ColourErrorsOnRealPicturesStaySmall) {
  // A smooth picture of many more colours than 256: two gradients and discs, as plots have.
  Picture smooth(400, 300);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      const int32_t dx = x - 150, dy = y - 120;
      const bool disc = dx * dx + dy * dy < 60 * 60;
      smooth.set(x, y, disc ? 255 - x * 255 / 400 : x * 255 / 400, disc ? 40 : y * 255 / 300,
                 (x + y) * 255 / 700);
    }
  ExpectSmallErrors(smooth, "gradients");
  // One of the program's own pictures, its alpha over white.
  const std::vector<uint8_t> bytes = ReadFileBytes(QUANTORA_SOURCE_DIR "/resources/pictures/3480-parentheses@2x.png");
  ASSERT_FALSE(bytes.empty());
  uint8_t* rgba = nullptr;
  int32_t w = 0, h = 0, rb = 0;
  std::string text;
  opngDecode(&rgba, &w, &h, &rb, bytes.data(), static_cast<int32_t>(bytes.size()), &text);
  Picture icon(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* px = rgba + y * rb + 4 * x;
      auto over = [&](int32_t c) { return (c * px[3] + 255 * (255 - px[3])) / 255; };
      icon.set(x, y, over(px[0]), over(px[1]), over(px[2]));
    }
  delete[] rgba;
  ExpectSmallErrors(icon, "icon");
}

TEST(Quantizer, TheColourTableFillsOnlyThePaletteEntries) {
  Picture p(2, 1);
  p.set(0, 0, 255, 0, 0);
  p.set(1, 0, 0, 0, 255);
  CQuantizer q(256, 8);
  ASSERT_TRUE(q.ProcessImage(2, 1, 24, p.rowBytes, p.bytes.data()));
  ColorMapObject* map = GifMakeMapObject(4, nullptr);
  map->Colors[2] = GifColorType{1, 2, 3};
  q.GetColorTable(map);
  EXPECT_TRUE((map->Colors[0] == GifColorType{0, 0, 255}));
  EXPECT_TRUE((map->Colors[1] == GifColorType{254, 0, 0}));
  EXPECT_TRUE((map->Colors[2] == GifColorType{1, 2, 3}));
  GifFreeMapObject(map);
}

}  // namespace
