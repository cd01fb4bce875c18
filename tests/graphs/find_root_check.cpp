// Reads the notebook a Find Root script saved and checks it by plain arithmetic. With a fixture:
// the original notebook is kept and, after its second graph, a case theory assumes x = r and
// sin(x) = v with r within 1e-9 of pi and v equal to sin r. With "contours": a case theory
// assumes x = r and y = s where the contours x^2 + y - 1 and x - y cross. Exit code 0 when all
// holds; otherwise what failed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number written after key, or NaN when key is missing.
double NumberAfter(const std::string& text, const std::string& key, size_t* at) {
  *at = text.find(key);
  if (*at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + *at + key.size(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: find_root_check FIXTURE|contours SAVED\n");
    return 2;
  }
  if (std::string(argv[1]) == "contours") {
    const std::string saved = ReadAll(argv[2]);
    size_t xAt = 0, yAt = 0;
    const double x = NumberAfter(saved, "~T~A(x=", &xAt);
    const double y = NumberAfter(saved, "~A(y=", &yAt);
    if (xAt == std::string::npos || yAt == std::string::npos || yAt < xAt) {
      fprintf(stderr, "no case theory of the crossing:\n%s\n", saved.c_str());
      return 1;
    }
    if (!(std::fabs(x * x + y - 1) < 1e-9) || !(std::fabs(x - y) < 1e-9)) {
      fprintf(stderr, "(%.17g, %.17g) is on neither contour's zero level\n", x, y);
      return 1;
    }
    return 0;
  }
  const std::string fixture = ReadAll(argv[1]), saved = ReadAll(argv[2]);
  const std::string end = "0 ~e";
  const size_t tail = fixture.rfind(end);
  if (tail == std::string::npos || saved.compare(0, tail, fixture, 0, tail) != 0) {
    fprintf(stderr, "the saved notebook does not keep the opened one:\n%s\n", saved.c_str());
    return 1;
  }
  size_t rootAt = 0, valueAt = 0;
  const double r = NumberAfter(saved, "~T~A(x=", &rootAt);
  const double v = NumberAfter(saved, "~A(sin(x)=", &valueAt);
  if (rootAt == std::string::npos || valueAt == std::string::npos || rootAt < tail || valueAt < rootAt) {
    fprintf(stderr, "no case theory after the second graph:\n%s\n", saved.c_str());
    return 1;
  }
  if (!(std::fabs(r - M_PI) < 1e-9) || !(std::fabs(v - std::sin(r)) < 1e-12)) {
    fprintf(stderr, "root %.17g with value %.17g: not a root of sin x near pi\n", r, v);
    return 1;
  }
  return 0;
}
