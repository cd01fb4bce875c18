// Text-generation descriptions: default contents, copies, the template file loader and the
// rectified form of template text.
#include "editor/cat_description.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/file_streams.h"
#include "core/input_streams.h"
#include "core/line_reader.h"
#include "editor/ematrix.h"
#include "core/memory.h"
#include "core/messages.h"
#include "editor/enode.h"

CatDescription* DefaultCAT = nullptr;
CatDescription* CurrentCAT = nullptr;
oFilename CATFilename;
eExpr* (*CatReadMatrix)(oIStream* stream) = nullptr;

// The largest band a file may declare: 256 strings of a few kilobytes each is far beyond any
// real template, and the size comes from outside.
static constexpr int32_t kMaxBandSize = 1 << 24;

static int32_t* NewBand(int32_t size) {
  auto* b = static_cast<int32_t*>(oAllocMem(static_cast<size_t>(size)));
  memset(b, 0, static_cast<size_t>(size));
  b[1] = size;
  return b;
}

void CalcBand(int32_t* band) {
  const char* base = reinterpret_cast<const char*>(band);
  int32_t at = kCatStringsStart;
  for (int32_t i = 0; i < kCatStrings; i++) {
    band[i + 2] = at;
    at += static_cast<int32_t>(strlen(base + at)) + 1;
  }
  band[kCatStrings + 2] = at;
  band[0] = at;
}

// A band block holding the given strings.
static int32_t* BandOf(const char* const* strings) {
  int32_t size = kCatStringsStart;
  for (int32_t i = 0; i < kCatStrings; i++) size += static_cast<int32_t>(strlen(strings[i])) + 1;
  int32_t* b = NewBand(size);
  char* at = reinterpret_cast<char*>(b) + kCatStringsStart;
  for (int32_t i = 0; i < kCatStrings; i++) {
    size_t n = strlen(strings[i]) + 1;
    memcpy(at, strings[i], n);
    at += n;
  }
  CalcBand(b);
  return b;
}

CatDescription::CatDescription() {
  for (int32_t*& b : bands) b = nullptr;
  memset(styles, 0, sizeof styles);
  defaultMatrix = nullptr;
  defaultBands();
  defaultMatrixMake();
}

CatDescription::~CatDescription() {
  for (int32_t*& b : bands) {
    if (b) _oDisposeMem(b);
    b = nullptr;
  }
  delete defaultMatrix;
}

void CatDescription::defaultBands() {
  static char texts[kCatStrings][5];
  const char* strings[kCatStrings];
  for (int32_t i = 0; i < kCatStrings; i++) strings[i] = "";
  strings[127] = "?a?b";  // the generated text, then the encoding
  for (int32_t*& b : bands)
    if (b) _oDisposeMem(b);
  bands[0] = BandOf(strings);
  for (int32_t c = 0; c < kCatStrings; c++) {
    char in[2] = {static_cast<char>(c), 0};
    CATRectify(texts[c], in);
    if (c == 0) strcpy(texts[c], "?");  // the character table's entry for no character
    strings[c] = texts[c];
  }
  for (int32_t k = 1; k < kCatBands; k++) bands[k] = BandOf(strings);
}

void CatDescription::defaultMatrixMake() {
  delete defaultMatrix;
  defaultMatrix = eNewFilledMatrix(1, 2);
}

void CatDescription::copyFrom(const CatDescription* other) {
  for (int32_t k = 0; k < kCatBands; k++) {
    if (bands[k]) _oDisposeMem(bands[k]);
    bands[k] = nullptr;
    if (!other->bands[k]) continue;
    bands[k] = NewBand(other->bands[k][1]);
    memcpy(bands[k], other->bands[k], static_cast<size_t>(other->bands[k][0]));
    bands[k][1] = other->bands[k][1];
  }
  memcpy(styles, other->styles, sizeof styles);
}

const char* CatDescription::string(int32_t band, int32_t i) const {
  if (band < 0 || band >= kCatBands || !bands[band] || i < 0 || i >= kCatStrings) return "";
  return reinterpret_cast<const char*>(bands[band]) + bands[band][i + 2];
}

// ---- the loader ------------------------------------------------------------------------------
// State of the one load in progress: the description, the band being read (a new block that
// replaces the old one only when its closing record arrives) and where its next string goes.

static CatDescription* readingCAT = nullptr;
static int32_t TheBandNo = -1;
static int32_t* TheBand = nullptr;
static int32_t TheStringNo = 0;
static int32_t curloc = 0;
// The size the band being read declared: its block grows toward it as strings arrive, so a
// declared size never decides an allocation by itself.
static int32_t TheBandLimit = 0;
static constexpr int32_t kBandStartRoom = kCatStringsStart + 4096;

static void DropPendingBand() {
  if (TheBand) _oDisposeMem(TheBand);
  TheBand = nullptr;
  TheBandNo = -1;
  TheStringNo = 0;
}

static void SkipLine(oIStream* s) {
  for (int c = s->getChar(); c >= 0 && c != '\n'; c = s->getChar()) {
  }
}

static void CbHandle(oIStream* s) {
  int32_t band = s->getInt();
  int32_t size = s->getInt();
  if (TheBand) {
    _oAssertionFailure(__FILE__, __LINE__, "Cb inside a band");
    DropPendingBand();
  }
  if (band < 0 || band >= kCatBands || size < kCatStringsStart - 518 || size > kMaxBandSize)
    oError(kErrBadData);
  TheBandLimit = size + 518;
  TheBand = NewBand(std::min(TheBandLimit, kBandStartRoom));
  TheBandNo = band;
  TheStringNo = 0;
  curloc = kCatStringsStart;
  SkipLine(s);
}

// Doubles the pending band's block, up to the size it declared.
static void GrowBand() {
  int32_t room = std::min(TheBandLimit, 2 * TheBand[1]);
  int32_t* grown = NewBand(room);
  memcpy(grown, TheBand, static_cast<size_t>(curloc));
  grown[1] = room;
  _oDisposeMem(TheBand);
  TheBand = grown;
}

static void CsHandle(oIStream* s) {
  if (!TheBand || TheStringNo >= kCatStrings) oError(kErrBadData);
  for (int c = s->getChar(); c >= 0 && c != '\n'; c = s->getChar()) {
    if (curloc >= TheBand[1] - 1 && TheBand[1] < TheBandLimit) GrowBand();
    if (curloc >= TheBand[1] - 1) oError(kErrBadData);  // beyond the size the band declared
    reinterpret_cast<char*>(TheBand)[curloc++] = static_cast<char>(c);
  }
  if (curloc >= TheBand[1] && TheBand[1] < TheBandLimit) GrowBand();
  if (curloc >= TheBand[1]) oError(kErrBadData);
  char* base = reinterpret_cast<char*>(TheBand);
  base[curloc++] = 0;
  TheStringNo++;
}

static void CeHandle(oIStream* s) {
  if (!TheBand || TheStringNo != kCatStrings) oError(kErrBadData);
  CalcBand(TheBand);
  int32_t*& slot = readingCAT->bands[TheBandNo];
  if (slot) _oDisposeMem(slot);
  slot = TheBand;
  TheBand = nullptr;
  DropPendingBand();
  SkipLine(s);
}

static void CfHandle(oIStream* s) {
  int32_t n = s->getInt();
  if (n < 0 || n >= kCatStyles) oError(kErrBadData);
  tsts style{};
  ReadATypeStyle(s, &style);
  readingCAT->styles[n] = style;
}

static void CpHandle(oIStream* s) {
  if (!CatReadMatrix) oMissingHook("CatReadMatrix");
  eExpr* m = CatReadMatrix(s);
  delete readingCAT->defaultMatrix;
  readingCAT->defaultMatrix = m;
  SkipLine(s);
}

void CatDescription::loadCATFile(oIStream* stream) {
  DropPendingBand();
  readingCAT = this;
  oResetReader();
  delete defaultMatrix;
  defaultMatrix = nullptr;
  oInstallReaderHandler("Cb", CbHandle);
  oInstallReaderHandler("Ce", CeHandle);
  oInstallReaderHandler("Cs", CsHandle);
  oInstallReaderHandler("Cf", CfHandle);
  oInstallReaderHandler("Cp", CpHandle);
  int16_t err = oCatchError([&] { oUseReader(stream); });
  // A band left open at the end of the file never replaces the one the description holds.
  DropPendingBand();
  readingCAT = nullptr;
  oResetReader();
  if (err) oError(err);
}

void ReadCATFile() {
  auto* d = new CatDescription();
  if (DefaultCAT && DefaultCAT != d) delete DefaultCAT;
  DefaultCAT = CurrentCAT = d;
  if (CATFilename.get_CFname().empty()) {
    CATFilename.set_name("MathML.cat");
    oInfoDialog(13168);
  }
  int16_t err = oCatchError([&] { d->loadCATFile(oNewIFileStream(CATFilename)); });
  if (err) {
    oErrorDialog(err);
    oInfoDialog(13168);
  }
}

// ---- rectified text --------------------------------------------------------------------------

void CATRectify(char* out, const char* in) {
  for (; *in; in++) {
    auto c = static_cast<uint8_t>(*in);
    if (c >= 0x20 && c <= 0x7E) {
      *out++ = static_cast<char>(c);
    } else {
      snprintf(out, 5, "?%03u", static_cast<unsigned>(c));
      out += 4;
    }
  }
  *out = 0;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CATDeRectify(char* out, const char* in) {
  while (*in) {
    if (in[0] == '?' && IsDigit(in[1]) && IsDigit(in[2]) && IsDigit(in[3])) {
      *out++ = static_cast<char>(((in[1] - '0') * 100 + (in[2] - '0') * 10 + (in[3] - '0')) % 256);
      in += 4;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}
