// The colour quantiser.
#include "output/quantizer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

// Maps pictures to palette indices, with a palette either computed from the picture or handed in.
// Both ways begin with InitTable, which sizes the index image and the lookup cache and empties the
// histogram. For a computed palette, BuildTable packs the used cells to the front, ReduceTable
// merges them, SetPalette averages them and QuantizeImage maps the pixels. The steps pass their
// results on only through the members, so their order matters: colorCount_ first counts clusters
// and then serves as the number of palette entries.
bool operator==(const GifColorType& a, const GifColorType& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

namespace {

// The cost at which CalcErr saturates, and the mark of a cluster with no neighbour above it.
constexpr uint32_t kNoCost = 4294967295u;
constexpr int32_t kCells = 32768;
// Marks a cell not looked up yet; palette indices end at 255, so none can equal it.
constexpr uint16_t kUnknown = 65535;
// Each pixel passes on at most this error per channel, so that diffusion cannot run away in
// flat areas the palette cannot match.
constexpr int32_t kErrorLimit = 20;

// Dropping three bits puts eight neighbouring values in one step: (255, 8, 0) gives 31 * 1024 + 1
// * 32 + 0 = 31776. Channels must lie in 0..255, or the index leaves the histogram.
int32_t CellOf(int32_t c0, int32_t c1, int32_t c2) {
  return (c0 >> 3) * 1024 + (c1 >> 3) * 32 + (c2 >> 3);
}

}  // namespace

CQuantizer::CQuantizer(int32_t targetCount, int32_t)
    : target_(std::clamp(targetCount, 1, 256)), histogram_(kCells, Cell{}), square_(squares_ + 255) {
  for (int32_t d = -255; d <= 255; ++d) squares_[d + 255] = d * d;
}

CQuantizer::~CQuantizer() = default;

const uint8_t* CQuantizer::PixelAt(const uint8_t* pixels, int32_t x, int32_t y, int32_t bpp,
                                   int32_t rowBytes) const {
  const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * rowBytes;
  return bpp == 24 ? row + 3 * static_cast<ptrdiff_t>(x) : row + 4 * static_cast<ptrdiff_t>(x) + 1;
}

// BuildTable adds to whatever the histogram holds, and QuantizeImage indexes nearest_ without
// sizing it, so this must run before either of them.
void CQuantizer::InitTable(int32_t width, int32_t height) {
  indexImage_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  nearest_.assign(65536, kUnknown);
  std::fill(histogram_.begin(), histogram_.end(), Cell{});
  for (int32_t d = -255; d <= 255; ++d) squares_[d + 255] = d * d;
  colorCount_ = 0;
}

void CQuantizer::BuildTable(const uint8_t* pixels, int32_t width, int32_t height,
                            int32_t bpp, int32_t rowBytes) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = PixelAt(pixels, x, y, bpp, rowBytes);
      Cell& c = histogram_[CellOf(p[0], p[1], p[2])];
      // The first channel counts 2.5 times in the merge costs; the palette divides it out.
      c.sum[0] += static_cast<uint32_t>(p[0] * 2.5);
      c.sum[1] += p[1];
      c.sum[2] += p[2];
      c.count += 1;
    }
  int32_t n = 0;
  // Packs the used cells in place. n never passes k, so no cell is overwritten before it has been
  // read.
  for (int32_t k = 0; k < kCells; ++k)
    if (histogram_[k].count != 0) histogram_[n++] = histogram_[k];
  std::fill(histogram_.begin() + n, histogram_.end(), Cell{});
  colorCount_ = n;
}

uint32_t CQuantizer::CalcErr(int32_t a, int32_t b) const {
  // Single precision, as the costs were tuned with it.
  const Cell& ca = histogram_[a];
  const Cell& cb = histogram_[b];
  const float na = static_cast<float>(ca.count), nb = static_cast<float>(cb.count);
  const float n = na + nb;
  const float inv = 1.0f / n, invA = 1.0f / na, invB = 1.0f / nb;
  float ea = 0, eb = 0;
  for (int32_t ch = 0; ch < 3; ++ch) {
    const float sa = static_cast<float>(ca.sum[ch]), sb = static_cast<float>(cb.sum[ch]);
    // The added half shifts all three means by the same 0.5, so it drops out of the differences
    // apart from float rounding.
    const float m = (sa + sb + n * 0.5f) * inv;
    const float ma = (sa + na * 0.5f) * invA;
    const float mb = (sb + nb * 0.5f) * invB;
    ea += (m - ma) * (m - ma);
    eb += (m - mb) * (m - mb);
  }
  // One pixel of 100 and three of 104 in a single channel have the mean 103: 1 * 9 + 3 * 1 = 12.
  // Both counts must be above zero, which holds for clusters below colorCount_ after BuildTable.
  const float cost = na * ea + nb * eb;
  if (!(cost > 0)) return 0;
  // Converting a float beyond the range of uint32_t is undefined, so large costs stop here.
  if (cost >= 4294967295.0f) return kNoCost;
  return static_cast<uint32_t>(cost);
}

// Cluster k's nearest cluster above it. Among saturated costs the next cluster stands as the
// neighbour, so that a pick among them still finds a pair to merge.
void CQuantizer::Search(int32_t k) {
  Cell& c = histogram_[k];
  c.cost = kNoCost;
  c.neighbor = k + 1 < colorCount_ ? static_cast<uint32_t>(k + 1) : static_cast<uint32_t>(colorCount_);
  for (int32_t j = k + 1; j < colorCount_; ++j) {
    const uint32_t e = CalcErr(k, j);
    if (e < c.cost) {
      c.cost = e;
      c.neighbor = static_cast<uint32_t>(j);
    }
  }
}

// Each pair is recorded once, at its lower index, so every merge must repair the entries below the
// two slots it changes. With five clusters, merging 1 into 3 moves cluster 4 into slot 1 and
// leaves four; slots 1 and 3 then both hold something new.
bool CQuantizer::ReduceTable(int32_t target) {
  if (target < 1) target = 1;
  // A reference, so that Search and its loop bound follow each merge at once.
  int32_t& n = colorCount_;
  for (int32_t k = 0; k < n; ++k) Search(k);
  while (n > target) {
    int32_t i = 0;
    // The last cluster is left out because it has no neighbour above it. The target is at least 1,
    // so two clusters or more remain here and slot 0 is a valid start.
    for (int32_t k = 1; k < n - 1; ++k)
      if (histogram_[k].cost < histogram_[i].cost) i = k;
    const int32_t j = static_cast<int32_t>(histogram_[i].neighbor);
    for (int32_t ch = 0; ch < 3; ++ch) histogram_[j].sum[ch] += histogram_[i].sum[ch];
    histogram_[j].count += histogram_[i].count;
    --n;
    const int32_t moved = n;  // the old last cluster, now in slot i
    histogram_[i] = histogram_[moved];
    histogram_[moved] = Cell{};
    histogram_[n - 1].cost = kNoCost;
    histogram_[n - 1].neighbor = static_cast<uint32_t>(n);
    // The moved cluster still lies above these, so a new index is enough.
    for (int32_t k = 0; k < i; ++k)
      if (histogram_[k].neighbor == static_cast<uint32_t>(moved)) histogram_[k].neighbor = i;
    // For these the moved cluster now lies below, where Search does not look, so they need another
    // neighbour.
    for (int32_t k = i + 1; k < n; ++k)
      if (histogram_[k].neighbor == static_cast<uint32_t>(moved)) Search(k);
    Search(i);
    // Catches those that pointed at the cluster merged away, and those just redirected, whose cost
    // is out of date if the merged cluster itself was moved.
    for (int32_t k = 0; k < i; ++k)
      if (histogram_[k].neighbor == static_cast<uint32_t>(i)) Search(k);
    for (int32_t k = 0; k < i; ++k) {
      const uint32_t e = CalcErr(k, i);
      if (e < histogram_[k].cost) {
        histogram_[k].cost = e;
        histogram_[k].neighbor = static_cast<uint32_t>(i);
      }
    }
    // The merge went into the last cluster, which now sits in slot i and has been handled; slot j
    // is past the end.
    if (j == moved) continue;
    Search(j);
    for (int32_t k = 0; k < j; ++k)
      if (histogram_[k].neighbor == static_cast<uint32_t>(j)) Search(k);
    // The merge shifted the mean of cluster j, so it may now be the cheapest partner of a cluster
    // that had chosen another.
    for (int32_t k = 0; k < j; ++k) {
      const uint32_t e = CalcErr(k, j);
      if (e < histogram_[k].cost) {
        histogram_[k].cost = e;
        histogram_[k].neighbor = static_cast<uint32_t>(j);
      }
    }
  }
  return true;
}

void CQuantizer::SetPalette() {
  for (int32_t k = 0; k < colorCount_ && k < 256; ++k) {
    const Cell& c = histogram_[k];
    const uint64_t n = c.count, half = n / 2;
    // The factor 0.4 undoes the 2.5: values 100 and 102 were summed as 250 + 255 = 505, so (202 +
    // 1) / 2 = 101.5 is stored as 101.
    palette_[0][k] = static_cast<uint8_t>(static_cast<int32_t>((0.4 * static_cast<double>(c.sum[0]) +
                                                               static_cast<double>(half)) *
                                                              (1.0 / static_cast<double>(n))));
    palette_[1][k] = static_cast<uint8_t>((half + c.sum[1]) / n);
    palette_[2][k] = static_cast<uint8_t>((half + c.sum[2]) / n);
  }
}

// Plain distance, without the 2.5 weight of the merge costs. An empty palette gives 0.
int32_t CQuantizer::BestColor(int32_t c0, int32_t c1, int32_t c2) const {
  int32_t best = 0, bestDistance = 200000;  // more than any distance (195,075)
  for (int32_t k = 0; k < colorCount_; ++k) {
    const int32_t d = square_[palette_[0][k] - c0] + square_[palette_[1][k] - c1] +
                      square_[palette_[2][k] - c2];
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

void CQuantizer::QuantizeImage(const uint8_t* pixels, uint8_t* indexImage, int32_t width,
                               int32_t height, bool dither, int32_t bpp, int32_t rowBytes) {
  if (!dither) {
    std::fill(nearest_.begin(), nearest_.end(), kUnknown);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = PixelAt(pixels, x, y, bpp, rowBytes);
        // Every pixel is searched with its full colour, not through the cell cache, so two colours
        // of one cell can get different entries.
        indexImage[static_cast<ptrdiff_t>(y) * width + x] =
            static_cast<uint8_t>(BestColor(p[0], p[1], p[2]));
      }
    return;
  }
  // Shifted by 256, the table clamps sums from -256 to 511. The errors a pixel receives add up to
  // at most 16 * 20 = 320 sixteenths, so a sum stays within -20..275.
  clamp_.assign(768, 0);
  for (int32_t i = 256; i < 512; ++i) clamp_[i] = static_cast<uint8_t>(i - 256);
  for (int32_t i = 512; i < 768; ++i) clamp_[i] = 255;
  limit_.assign(512, 0);
  for (int32_t d = -256; d < 256; ++d)
    limit_[d + 256] = static_cast<int8_t>(std::clamp(d, -kErrorLimit, kErrorLimit));
  // The cached entries belong to the palette of an earlier run and must not outlive it.
  std::fill(nearest_.begin(), nearest_.end(), kUnknown);
  // Errors in sixteenths, three per pixel, with one spare pixel at each end of the row; index
  // 3 * (x + 1) + channel for pixel x.
  const size_t rowLength = 3 * static_cast<size_t>(width) + 6;
  errors_[0].assign(rowLength, 0);
  errors_[1].assign(rowLength, 0);
  int16_t* cur = errors_[0].data();
  int16_t* next = errors_[1].data();
  for (int32_t y = 0; y < height; ++y) {
    const bool forward = (y & 1) == 0;
    const int32_t dir = forward ? 1 : -1;
    const int32_t first = forward ? 0 : width - 1;
    // The overwriting further down never reaches the first pixel of the row, so its old error is
    // cleared here.
    for (int32_t ch = 0; ch < 3; ++ch) next[3 * (first + 1) + ch] = 0;
    for (int32_t step = 0, x = first; step < width; ++step, x += dir) {
      const uint8_t* p = PixelAt(pixels, x, y, bpp, rowBytes);
      int32_t adjusted[3];
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t e = cur[3 * (x + 1) + ch];
        // Adding 8 before the shift rounds to the nearest whole step: 140 sixteenths give 148 >> 4
        // = 9.
        adjusted[ch] = clamp_[p[ch] + ((e + 8) >> 4) + 256];
      }
      const int32_t cell = CellOf(adjusted[0], adjusted[1], adjusted[2]);
      // The first colour to fall in a cell picks the entry for all later ones in it, so the result
      // depends on the scan order.
      if (nearest_[cell] == kUnknown)
        nearest_[cell] = static_cast<uint16_t>(BestColor(adjusted[0], adjusted[1], adjusted[2]));
      const int32_t index = nearest_[cell];
      indexImage[static_cast<ptrdiff_t>(y) * width + x] = static_cast<uint8_t>(index);
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t err = limit_[adjusted[ch] - palette_[ch][index] + 256];
        // The shares 7, 1, 5 and 3 make up 16, so the limited error is passed on whole: 20 becomes
        // 140 ahead, then 20, 100 and 60 in the next row. What runs off the row lands in the spare
        // pixels, which no pixel reads.
        cur[3 * (x + dir + 1) + ch] = static_cast<int16_t>(cur[3 * (x + dir + 1) + ch] + 7 * err);
        // The entry ahead is overwritten: that also clears what two rows before left there.
        next[3 * (x + dir + 1) + ch] = static_cast<int16_t>(err);
        next[3 * (x + 1) + ch] = static_cast<int16_t>(next[3 * (x + 1) + ch] + 5 * err);
        next[3 * (x - dir + 1) + ch] = static_cast<int16_t>(next[3 * (x - dir + 1) + ch] + 3 * err);
      }
    }
    std::swap(cur, next);
  }
}

bool CQuantizer::ProcessImage(int32_t width, int32_t height, int32_t bpp, int32_t rowBytes,
                              const uint8_t* pixels, void*) {
  if ((bpp != 24 && bpp != 32) || width < 1 || height < 1 || !pixels) return false;
  InitTable(width, height);
  BuildTable(pixels, width, height, bpp, rowBytes);
  ReduceTable(target_);
  SetPalette();
  QuantizeImage(pixels, indexImage_.data(), width, height, true, bpp, rowBytes);
  return true;
}

bool CQuantizer::MapToColors(int32_t width, int32_t height, int32_t bpp, int32_t rowBytes,
                             const uint8_t* pixels, const uint8_t* colors, int32_t count) {
  if ((bpp != 24 && bpp != 32) || width < 1 || height < 1 || !pixels || count < 1) return false;
  InitTable(width, height);
  // The histogram stays empty, since this palette is given and not averaged from clusters. Colours
  // after the 256th are ignored.
  colorCount_ = std::min(count, 256);
  for (int32_t k = 0; k < colorCount_; ++k)
    for (int32_t ch = 0; ch < 3; ++ch) palette_[ch][k] = colors[3 * k + ch];
  QuantizeImage(pixels, indexImage_.data(), width, height, false, bpp, rowBytes);
  return true;
}

void CQuantizer::GetColorTable(ColorMapObject* map) const {
  for (int32_t k = 0; k < colorCount_ && k < map->ColorCount; ++k) {
    map->Colors[k].Red = palette_[0][k];
    map->Colors[k].Green = palette_[1][k];
    map->Colors[k].Blue = palette_[2][k];
  }
}
