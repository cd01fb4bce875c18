// Reads a notebook saved with its plot caches after the program drew the complex surface of
// y = x^2 over x = Re + Im i, Re and Im in -3..3, and checks the colour of every pane of the
// saved sheet by plain arithmetic: the pane at rows i..i+1, columns j..j+1 is coloured at its
// centre, Re = -3 + (i + 0.5001) step, Im = -3 + (j + 0.5001) step; its hue comes from the direction of
// (re y, 0.6 im y), and it is darkened toward black by |y| below 1 and lightened toward white by
// 1/|y| above. Usage: complex_colour_check FIXTURE SAVED (the fixture is not read). Exit code 0
// when every pane is within one unit per channel.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

int Byte(double v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(std::trunc(v), 0.0, 255.0)); }

// The saturated hue of a direction: positive real yellow, positive imaginary red to magenta,
// negative real blue, negative imaginary green to cyan, the sectors joined linearly.
Rgb Hue(double x, double im) {
  const double s = 0.6 * im;
  if (s <= 0) {
    if (x > -s) return {Byte(255 * (1 + s / x)), 255, 0};
    if (s <= x) return {0, 255, Byte(127.5 * (1 + (s == 0 ? 0 : x / s)))};
    return {0, Byte(255 * s / x), 255};
  }
  if (x > s) return {255, Byte(255 * (1 - s / x)), 0};
  if (x >= -s) return {255, 0, Byte(127.5 * (1 - x / s))};
  return {Byte(-255 * s / x), 0, 255};
}

Rgb Expected(std::complex<double> y) {
  const Rgb hue = Hue(y.real(), y.imag());
  const double r = std::abs(y);
  const int base = r < 1 ? 0 : 255;
  const double t = r < 1 ? r : 1 / r;
  const int k = t > 1 ? 255 : static_cast<int>(t * 255.99);
  auto mix = [&](int c) { return (base * (255 - k) + c * k) / 255; };
  return {mix(hue.r), mix(hue.g), mix(hue.b)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: complex_colour_check FIXTURE SAVED\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  std::stringstream text;
  text << in.rdbuf();
  const std::string saved = text.str();
  const size_t at = saved.find("~gs");
  if (at == std::string::npos) {
    fprintf(stderr, "no sheet saved in %s\n", argv[2]);
    return 1;
  }
  std::istringstream sheet(saved.substr(at + 3));
  int rows = 0, columns = 0;
  std::string level, step, reserved;
  sheet >> rows >> columns >> level >> step >> reserved;
  if (!sheet || rows < 2 || columns != rows || reserved != "?") {
    fprintf(stderr, "bad sheet head: %s\n", saved.substr(at, 40).c_str());
    return 1;
  }
  std::vector<Rgb> colours;
  for (int n = 0; n < rows * columns; ++n) {
    long packed = 0;
    int x = 0, y = 0, z = 0;
    if (!(sheet >> packed >> x >> y >> z)) {
      fprintf(stderr, "the sheet ends after %d of %d records\n", n, rows * columns);
      return 1;
    }
    const unsigned long c = static_cast<unsigned long>(packed) & 0xFFFFFF;
    colours.push_back({static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)});
  }
  const double h = 6.0 / (rows - 1);
  int failures = 0;
  for (int i = 0; i + 1 < rows; ++i)
    for (int j = 0; j + 1 < columns; ++j) {
      const std::complex<double> x(-3 + (i + 0.5001) * h, -3 + (j + 0.5001) * h);
      const Rgb want = Expected(x * x);
      const Rgb got = colours[static_cast<size_t>(i * columns + j)];
      if (std::abs(got.r - want.r) > 1 || std::abs(got.g - want.g) > 1 || std::abs(got.b - want.b) > 1) {
        if (failures++ < 10)
          fprintf(stderr, "pane %d,%d at x = %g%+gi: colour %d,%d,%d, expected %d,%d,%d\n", i, j, x.real(), x.imag(),
                  got.r, got.g, got.b, want.r, want.g, want.b);
      }
    }
  if (failures > 0) fprintf(stderr, "%d of %d panes coloured otherwise\n", failures, (rows - 1) * (columns - 1));
  return failures == 0 ? 0 : 1;
}
