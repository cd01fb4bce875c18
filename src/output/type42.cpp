// TrueType to Type 42 conversion.
#include "output/type42.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/filename.h"
#include "core/temporary_file.h"
#include "core/trace_log.h"
#include "output/postscript_port.h"

namespace {

// Pieces of the sfnts array: below the PostScript string limit of 65,535 bytes, with the
// zero byte each string ends with.
inline constexpr size_t kPieceMax = 65534;

// Turns the bytes of a TrueType font into Type 42 PostScript text. oConvertTTtoPS reads the font
// file, calls oSfntToType42 and puts the text in place through a temporary file. The conversion
// first fills a Font through ReadFont, then writes the dictionary head from it, the whole font as
// hex strings through WriteData and the glyph names through WriteCharStrings. Table fields are
// read through Reader, which throws Malformed beyond its range; oSfntToType42 turns that into
// kMalformed, while CutPoints catches it and carries on with fewer cut points.
struct Malformed {};

// Big-endian reads within [begin, end) of the font's bytes.
class Reader {
 public:
  // Keeps only a pointer into bytes, so the string must outlive the reader. Checking the range
  // here keeps end_ - begin_ from wrapping in u8.
  Reader(const std::string& bytes, size_t begin, size_t end)
      : data_(reinterpret_cast<const uint8_t*>(bytes.data())), begin_(begin), end_(end) {
    if (begin > end || end > bytes.size()) throw Malformed{};
  }
  // The wider reads are all built on this one, so each byte they take is checked; at counts from
  // the start of the range.
  uint8_t u8(size_t at) const {
    if (at >= end_ - begin_) throw Malformed{};
    return data_[begin_ + at];
  }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) << 8 | u8(at + 1)); }
  int16_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(size_t at) const { return static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2); }
  size_t size() const { return end_ - begin_; }

 private:
  const uint8_t* data_;
  size_t begin_, end_;
};

struct TableEntry {
  uint32_t offset = 0, length = 0;
  bool present = false;
};

// The standard Macintosh glyph order as the converter names it (its first names and its last
// one differ from the port's glyph names).
const char* MacGlyphName(int32_t i) {
  if (i == 1) return ".NULL";
  if (i == 2) return "CR";
  if (i == 257) return "dmacron";
  return appleGlyphNames[i];
}

// Name bytes for a PostScript string: everything outside printable ASCII, the parentheses and
// the backslash as octal escapes.
std::string PSS(const std::string& s) {
  std::string out;
  char buf[8];
  // Unsigned, so that byte 0xA9 becomes \251; a negative char would be widened and print many more
  // than three octal digits.
  for (unsigned char c : s) {
    if (c < 32 || c >= 128 || c == '(' || c == ')' || c == '\\') {
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Whether a text can stand as a PostScript name token.
bool NameToken(const std::string& s) {
  // Guards the font's own PostScript name and the format 2 glyph names, which are written bare
  // after a slash, where a space or delimiter would end the token early.
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 || std::string("()<>[]{}/%").find(static_cast<char>(c)) != std::string::npos)
      return false;
  return true;
}

// Whole 2 with fraction 0x8000 gives "2.5".
std::string Decimal(int16_t whole, uint16_t fraction) {
  // The revision is a 16.16 fixed-point number: written to three decimals, trailing zeros gone.
  const double v = whole + fraction / 65536.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", std::round(v * 1000) / 1000);
  // The decimal sign follows the C locale and may be a comma, which PostScript would not read as a
  // number.
  std::string s = buf;
  for (char& c : s)
    if (c == ',') c = '.';
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Stripping zeros stops at the point, so 10.000 becomes "10." and then "10", not "1".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// What ReadFont gathers for the writers. A font without a post or name table keeps the defaults
// here, which stand for no names.
struct Font {
  std::map<uint32_t, TableEntry> tables;
  uint16_t numGlyphs = 0;
  int16_t revWhole = 0;
  uint16_t revFraction = 0;
  uint16_t unitsPerEm = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int16_t indexToLocFormat = 0;
  uint32_t postFormat = 0;  // 1, 2 or 3; 0 for another format or no table
  int16_t underlinePosition = 0, underlineThickness = 0;
  uint32_t isFixedPitch = 0, minMem42 = 0, maxMem42 = 0;
  std::vector<std::string> glyphNames;  // format 2: the name of each glyph ("" for none)
  // Indexed by name id: 0 is the notice, 1 the family, 4 the full name and 6 the PostScript name.
  // hasName tells an empty name from an absent one.
  std::string names[8];
  bool hasName[8] = {};
};

// Packs four characters big-endian, as the table directory stores them: "maxp" gives 0x6D617870.
// The text must have at least four characters.
uint32_t Tag(const char* t) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

// A missing table throws, so ReadFont tests the map first for the tables it treats as optional.
Reader TableReader(const std::string& sfnt, const Font& f, const char* tag) {
  const auto it = f.tables.find(Tag(tag));
  if (it == f.tables.end()) throw Malformed{};
  const TableEntry& e = it->second;
  if (static_cast<size_t>(e.offset) + e.length > sfnt.size()) throw Malformed{};
  return Reader(sfnt, e.offset, static_cast<size_t>(e.offset) + e.length);
}

void ReadFont(const std::string& sfnt, Font& f) {
  const Reader file(sfnt, 0, sfnt.size());
  const uint16_t count = file.u16(4);
    for (uint16_t i = 0; i < count; ++i) {
    // The directory has a 12-byte header and 16-byte records with the offset at 8 and the length
    // at 12; record 2 starts at 44, so its offset is at 52.
    const size_t at = 12 + 16 * static_cast<size_t>(i);
    TableEntry e{file.u32(at + 8), file.u32(at + 12), true};
    // One record reaching past the end of the file rejects the font. For a repeated tag the last
    // record wins.
    if (static_cast<size_t>(e.offset) + e.length > sfnt.size()) throw Malformed{};
    f.tables[file.u32(at)] = e;
  }
  oTakeABreath();
  oTrace("Processing `maxp' table");
  // maxp and head are required, even when only the name is wanted: without either the font counts
  // as malformed.
  const Reader maxp = TableReader(sfnt, f, "maxp");
  f.numGlyphs = maxp.u16(4);
  oTrace("  %d glyphs", f.numGlyphs);
  oTrace("Processing `head' table");
  const Reader head = TableReader(sfnt, f, "head");
  f.revWhole = head.s16(4);
  f.revFraction = head.u16(6);
  f.unitsPerEm = head.u16(18);
  f.xMin = head.s16(36);
  f.yMin = head.s16(38);
  f.xMax = head.s16(40);
  f.yMax = head.s16(42);
  f.indexToLocFormat = head.s16(50);
  oTakeABreath();
  if (f.tables.count(Tag("post"))) {
    oTrace("Processing `post' table");
    const Reader post = TableReader(sfnt, f, "post");
    // Only the whole half of the 16.16 version is read: 0x00020000 gives 2, and a version 4 table
    // ends up as postFormat 0.
    const uint16_t format = post.u16(0);
    f.underlinePosition = post.s16(8);
    f.underlineThickness = post.s16(10);
    f.isFixedPitch = post.u32(12);
    f.minMem42 = post.u32(16);
    f.maxMem42 = post.u32(20);
    f.postFormat = (format == 1 || format == 2 || format == 3) ? format : 0;
    if (format == 2) {
      // The table's own glyph count gives the index words; glyphs past them have no names.
      const uint16_t n = post.u16(32);
      std::vector<uint16_t> index(n);
      uint16_t largest = 0;
      bool stored = false;
      for (uint16_t g = 0; g < n; ++g) {
        index[g] = post.u16(34 + 2 * static_cast<size_t>(g));
        // Indexes below 258 mean the standard Macintosh names; from there on they count into the
        // table's own strings, so 260 is stored name 2.
        if (index[g] >= 258) {
          stored = true;
          largest = std::max<uint16_t>(largest, static_cast<uint16_t>(index[g] - 258));
        }
      }
      std::vector<std::string> storedNames;
      size_t at = 34 + 2 * static_cast<size_t>(n);
      // Strings are length-prefixed and can only be walked in order, as far as the largest index
      // used. stored is needed because largest is 0 both for "only the first" and for "none".
      for (uint32_t k = 0; stored && k <= largest; ++k) {
        const uint8_t len = post.u8(at);
        std::string name;
        for (uint8_t c = 0; c < len; ++c) name.push_back(static_cast<char>(post.u8(at + 1 + c)));
        storedNames.push_back(name);
        at += 1 + static_cast<size_t>(len);
      }
      f.glyphNames.assign(f.numGlyphs, "");
      // The table's glyph count and that of maxp may differ, so only the shared range is filled
      // and later glyphs keep an empty name. Index 0 also gives an empty name.
      for (uint16_t g = 0; g < std::min(n, f.numGlyphs); ++g)
        f.glyphNames[g] = index[g] >= 258 ? storedNames[index[g] - 258]
                          : index[g] > 0   ? std::string(MacGlyphName(index[g]))
                                           : std::string();
    }
  }
  oTakeABreath();
  if (f.tables.count(Tag("name"))) {
    oTrace("Processing `name' table");
    const Reader name = TableReader(sfnt, f, "name");
    const uint16_t n = name.u16(2);
    const uint16_t storage = name.u16(4);
    for (uint16_t r = 0; r < n; ++r) {
      const size_t at = 6 + 12 * static_cast<size_t>(r);
      const uint16_t platform = name.u16(at), encoding = name.u16(at + 2), language = name.u16(at + 4),
                     id = name.u16(at + 6), length = name.u16(at + 8), offset = name.u16(at + 10);
      // Keeps the Windows records in Unicode and US English. The test on id also keeps the index
      // within names and hasName.
      if (platform != 3 || encoding != 1 || language != 1033 || id >= 8) continue;
      std::string text;
      // UTF-16 units with a high byte of zero keep their low byte; others are dropped.
      for (size_t k = 0; k + 1 < length; k += 2) {
        // String offsets count from the storage area. U+00E9 is kept as byte E9 while U+2122 is
        // dropped, and an odd last byte is ignored.
        const size_t p = static_cast<size_t>(storage) + offset + k;
        if (name.u8(p) == 0) text.push_back(static_cast<char>(name.u8(p + 1)));
      }
      f.names[id] = text;
      f.hasName[id] = true;
    }
  }
}

// Where the sfnts strings may end: table starts and glyph starts, all even.
std::vector<size_t> CutPoints(const std::string& sfnt, const Font& f) {
  // The set sorts the points and merges repeats, such as the equal offsets of empty glyphs; the
  // binary search in WriteData relies on that order.
  std::set<size_t> points;
  for (const auto& [tag, e] : f.tables) points.insert(e.offset);
  try {
    const Reader loca = TableReader(sfnt, f, "loca");
    const Reader glyf = TableReader(sfnt, f, "glyf");
    const size_t base = f.tables.at(Tag("glyf")).offset;
    // Runs one past the last glyph because loca has an extra entry, the end of the last glyph.
    for (uint32_t g = 0; g <= f.numGlyphs; ++g) {
      // The short format stores half the offset: an entry of 150 means byte 300.
      const size_t off = f.indexToLocFormat == 0 ? 2 * static_cast<size_t>(loca.u16(2 * g))
                                                 : static_cast<size_t>(loca.u32(4 * static_cast<size_t>(g)));
      if (off <= glyf.size()) points.insert(base + off);
    }
  } catch (const Malformed&) {
    // Without glyph locations the strings end at table starts only.
  }
  std::vector<size_t> out;
  for (size_t p : points)
    if (p % 2 == 0 && p > 0 && p < sfnt.size()) out.push_back(p);
  return out;
}

void WriteData(const std::string& sfnt, const Font& f, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::vector<size_t> cuts = CutPoints(sfnt, f);
  *out += "/sfnts [";
  size_t pos = 0;
  while (pos < sfnt.size()) {
    size_t end = sfnt.size();
    if (end - pos > kPieceMax) {
      // The farthest table or glyph start that keeps the string within the limit.
      auto it = std::upper_bound(cuts.begin(), cuts.end(), pos + kPieceMax);
      // With cuts at 40000, 65000 and 70000 and pos 0, the limit is 65534, the search lands on
      // 70000 and the one before, 65000, is taken. If no cut lies between pos and the limit, the
      // string is cut at the limit, which is even and so keeps later pieces on even starts.
      end = pos + kPieceMax;
      if (it != cuts.begin() && *(it - 1) > pos) end = *(it - 1);
    }
    *out += "\n<";
    for (size_t i = pos; i < end; ++i) {
      // 36 bytes make lines of 72 hex digits.
      if (i > pos && (i - pos) % 36 == 0) *out += '\n';
      const uint8_t b = static_cast<uint8_t>(sfnt[i]);
      *out += kHex[b >> 4];
      *out += kHex[b & 15];
    }
    *out += "00>";
    pos = end;
    oTakeABreath();
  }
  *out += "\n] def\n";
}

void WriteCharStrings(const Font& f, std::string* out) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "/CharStrings %d dict dup begin\n", f.numGlyphs);
  *out += buf;
  if (f.postFormat == 2) {
    int32_t written = 0;
    for (uint32_t g = 0; g < f.numGlyphs; ++g) {
      // Glyph 0 is written as .notdef whatever the table calls it.
      const std::string name = g == 0 ? std::string(".notdef") : f.glyphNames[g];
      // Glyphs without a usable name are left out, so the dictionary may hold fewer entries than
      // the numGlyphs it was sized for.
      if (NameToken(name)) {
        *out += "/" + name + " " + std::to_string(g) + " def ";
        ++written;
      }
      if (written > 0 && written % 4 == 0) *out += '\n';
    }
  } else {
    // For the other formats, or no post table, glyphs take the standard Macintosh names in order;
    // there are 258 of these, so later glyphs get no entry.
    const uint32_t n = std::min<uint32_t>(f.numGlyphs, 258);
    for (uint32_t g = 0; g < n; ++g) {
      *out += "/" + std::string(MacGlyphName(static_cast<int32_t>(g))) + " " + std::to_string(g) + " def ";
      if (g > 0 && g % 4 == 0) *out += '\n';
    }
  }
  *out += "end readonly def\n";
  *out += "FontName currentdict end definefont pop\n";
}

}  // namespace

oType42Result oSfntToType42(const std::string& sfnt, const std::string& fontName, bool nameOnly,
                            std::string* out, std::string* psName) {
  Font f;
  try {
    ReadFont(sfnt, f);
  } catch (const Malformed&) {
    return oType42Result::kMalformed;
  }
  const bool hasPSName = f.hasName[6] && NameToken(f.names[6]);
  // Returns before any text is generated, leaving out untouched.
  if (nameOnly) {
    if (!hasPSName) return oType42Result::kUnknownName;
    if (psName) *psName = f.names[6];
    return oType42Result::kConverted;
  }
  oTrace("Generating PS file");
  // The caller's name wins, then the font's own. With neither, the text is still produced under
  // "Unknown", but the result is kUnknownName.
  std::string name = !fontName.empty() ? fontName : hasPSName ? f.names[6] : std::string("Unknown");
  const bool unknown = fontName.empty() && !hasPSName;
  std::string s = "%!PS-TrueTypeFont\n";
  char buf[256];
  if (f.maxMem42 != 0) {
    std::snprintf(buf, sizeof buf, "%%%%VMUsage: %u %u\n", f.minMem42, f.maxMem42);
    s += buf;
  }
  s += "11 dict begin\n";
  s += "/FontName /" + name + " def\n";
  s += "/Encoding StandardEncoding def\n";
  s += "/PaintType 0 def\n/FontMatrix [1 0 0 1 0 0] def\n";
  // Converts font units to thousandths of the em, truncating toward zero: 1536 at 2048 units per
  // em gives 750. A 16-bit value times 1000 fits int32_t. Callers must test unitsPerEm first, as
  // zero would divide by zero.
  auto scaled = [&](int32_t v) { return v * 1000 / static_cast<int32_t>(f.unitsPerEm); };
  if (f.unitsPerEm != 0) {
    std::snprintf(buf, sizeof buf, "/FontBBox [%d %d %d %d] def\n", scaled(f.xMin), scaled(f.yMin),
                  scaled(f.xMax), scaled(f.yMax));
    s += buf;
  }
  s += "/FontType 42 def\n";
  s += "/FontInfo 8 dict dup begin\n";
  s += "/version (" + Decimal(f.revWhole, f.revFraction) + ") def\n";
  if (f.hasName[0]) s += "/Notice (" + PSS(f.names[0]) + ") def\n";
  if (f.hasName[4]) s += "/FullName (" + PSS(f.names[4]) + ") def\n";
  if (f.hasName[1]) s += "/FamilyName (" + PSS(f.names[1]) + ") def\n";
  s += f.isFixedPitch ? "/isFixedPitch true def\n" : "/isFixedPitch false def\n";
  if (f.unitsPerEm != 0) {
    std::snprintf(buf, sizeof buf, "/UnderlinePosition %d def\n/UnderlineThickness %d def\n",
                  scaled(f.underlinePosition), scaled(f.underlineThickness));
    s += buf;
  }
  s += "end readonly def\n";
  oTakeABreath();
  WriteData(sfnt, f, &s);
  WriteCharStrings(f, &s);
  oTrace("Done.");
  *out = std::move(s);
  return unknown ? oType42Result::kUnknownName : oType42Result::kConverted;
}

bool oConvertTTtoPS(const char* ttPath, const char* outPath, std::string* fontName, bool nameOnly) {
  std::ifstream in(ttPath, std::ios::binary);
  if (!in) return false;
  const std::string sfnt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::string text, found;
  // A name passed in through fontName is used for the output; with nameOnly it is ignored, since
  // fontName then receives the result.
  const oType42Result r = oSfntToType42(sfnt, nameOnly || !fontName ? std::string() : *fontName, nameOnly,
                                        &text, &found);
  if (r == oType42Result::kMalformed) return false;
  if (nameOnly) {
    if (r == oType42Result::kConverted && fontName) *fontName = found;
    return r == oType42Result::kConverted;
  }
  const std::string path = outPath;
  const size_t slash = path.rfind('/');
  // "a.ps" goes to folder ".", "/a.ps" to "/" and "out/a.ps" to "out".
  const oFilename target = slash == std::string::npos ? oFilename(".", path)
                                                      : oFilename(slash == 0 ? "/" : path.substr(0, slash),
                                                                  path.substr(slash + 1));
  TemporaryFile file(target);
  const int fd = file.openForWriting();
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // simply repeated.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // A delayed write error may show up only at close, so the result is checked before the file is
  // committed.
  if (close(fd) != 0) return false;
  // An error raised by commit is caught and dropped, so the caller learns of it only through the
  // false result.
  if (oCatchError([&] { file.commit(); }) != 0) {
    oDropError();
    return false;
  }
  // A font without a usable name has been written by now, yet the result is false.
  return r == oType42Result::kConverted;
}
