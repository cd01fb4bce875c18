// Kind codes of expression records and the property tables derived from them.
//
// Every kind is listed once, in QUANTORA_OBJ_KINDS below; the byte tables ObjMap and xObjMap,
// the precedence tables and the description numbers are generated from that list at compile
// time. Tables are indexed by kind code minus 32 (96 entries, ' ' to the DEL position).
#pragma once

#include <array>
#include <cstdint>

struct Obj;

// ObjMap bits: what a kind is and how many children its operator takes.
enum : uint8_t {
  kMapStatement = 1 << 0,
  kMapTheory = 1 << 1,  // a container of statements ('G' 'Z' 'T' 'M')
  kMapExpr = 1 << 2,
  kMapLeaf = 1 << 3,
  kMapUnary = 1 << 4,
  kMapBinary = 1 << 5,
  kMapTernary = 1 << 6,
  kMapNary = 1 << 7,
};

// xObjMap bits: further properties.
enum : uint8_t {
  kXNumConst = 1 << 0,   // numeric constant leaf ('i' 'n' 'r')
  kXRelation = 1 << 1,   // < = > <= <> >=
  kXTextPayload = 1 << 3,
  kXLeftToRight = 1 << 4,
  kXTopToBottom = 1 << 5,
  kXCachedPict = 1 << 6,  // the statement keeps a cached picture of its drawing
};

inline constexpr uint8_t kNoPreced = 255;

// K(code, Name, ObjMap bits, xObjMap bits, precedence, description string number).
// Precedences are those in force for current files; 'c' and 'd' are 72 while an old file is
// read (precedtab150). Description 0: the kind has none.
#define QUANTORA_OBJ_KINDS(K)                                                                  \
  K('!', Factorial, kMapExpr | kMapUnary, 0, 80, 342)                                          \
  K('$', Root, kMapExpr, 0, 100, 344) /* radicand, index; built with NewBin */                 \
  K('%', SquareRoot, kMapExpr | kMapUnary, 0, 100, 343)                                        \
  K('\'', Symbol, kMapExpr | kMapLeaf, kXTextPayload, 100, 345)                                \
  K('(', Parens, kMapExpr | kMapUnary, 0, 10, 0)                                               \
  K(')', EvalAt, kMapExpr | kMapTernary, 0, 35, 346) /* expr, equation, optional equation */   \
  K('*', Product, kMapExpr | kMapNary, kXLeftToRight, 55, 347)                                 \
  K('+', Sum, kMapExpr | kMapNary, kXLeftToRight, 50, 348)                                     \
  K(',', OldList, kMapExpr, kXLeftToRight, kNoPreced, 0)                                       \
  K('-', Negate, kMapExpr | kMapUnary, 0, 52, 349)                                             \
  K('/', Quotient, kMapExpr | kMapBinary, kXTopToBottom, 65, 350)                              \
  K(':', Range, kMapExpr | kMapBinary, kXLeftToRight, 35, 351)                                 \
  K(';', Call, kMapExpr | kMapBinary, kXLeftToRight, 68, 352)                                  \
  K('<', Less, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 353)                     \
  K('=', Equal, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 354)                    \
  K('>', Greater, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 355)                  \
  K('?', Unknown, kMapExpr | kMapLeaf, 0, 100, 356)                                            \
  K('A', Assumption, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 357)              \
  K('B', PageBreak, kMapStatement, 0, kNoPreced, 368)                                          \
  K('C', Conclusion, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 358)              \
  K('D', SurfacePlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 359)             \
  K('F', FieldPlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 0)                 \
  K('G', Graph2D, kMapStatement | kMapTheory, kXCachedPict, kNoPreced, 360)                    \
  K('H', Rule, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 361)                    \
  K('I', Independent, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 362)             \
  K('L', CurvePlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 363)               \
  K('M', MainTheory, kMapStatement | kMapTheory, kXTopToBottom, kNoPreced, 364)                \
  K('N', Table, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 365)                   \
  K('O', ContourPlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 366)             \
  K('P', Picture, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 0)                   \
  K('Q', Comment, kMapStatement, 0, kNoPreced, 367)                                            \
  K('R', GridPlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 369)                \
  K('S', ScatterPlot, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 0)               \
  K('T', CaseTheory, kMapStatement | kMapTheory, kXTopToBottom, kNoPreced, 371)                \
  K('V', Declaration, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 372)             \
  K('X', Axis, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 373)                    \
  K('Y', Tag, kMapStatement, kXLeftToRight | kXCachedPict, kNoPreced, 0)                       \
  K('Z', Graph3D, kMapStatement | kMapTheory, kXCachedPict, kNoPreced, 374)                    \
  K('[', LessEqual, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 375)                \
  K('\\', NotEqual, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 376)                \
  K(']', GreaterEqual, kMapExpr | kMapBinary, kXRelation | kXLeftToRight, 30, 377)             \
  K('^', Power, kMapExpr | kMapBinary, 0, 80, 378)                                             \
  K('_', Subscript, kMapExpr | kMapBinary, kXLeftToRight, 90, 379)                             \
  K('`', Wildcard, kMapExpr | kMapLeaf, kXTextPayload, 100, 380)                               \
  K('a', Adjoint, kMapExpr | kMapUnary, 0, 80, 381)                                            \
  K('c', Cross, kMapExpr | kMapBinary, 0, 54, 382)                                             \
  K('d', Dot, kMapExpr | kMapBinary, 0, 54, 383)                                               \
  K('f', BareOperator, kMapExpr | kMapBinary, 0, 20, 0)                                        \
  K('i', Integer, kMapExpr | kMapLeaf, kXNumConst, 100, 385)                                   \
  K('j', Integral, kMapExpr | kMapUnary, 0, 35, 386)                                           \
  K('l', Limit, kMapExpr | kMapTernary, 0, 35, 384)                                            \
  K('m', Matrix, kMapExpr, 0, 40, 387) /* rows x cols children, dimensions word after */       \
  K('n', NumberText, kMapExpr | kMapLeaf, kXNumConst | kXTextPayload, 100, 388)                \
  K('p', Derivative, kMapExpr | kMapUnary, 0, 80, 389)                                         \
  K('r', Real, kMapExpr | kMapLeaf, kXNumConst, 100, 390)                                      \
  K('s', Summation, kMapExpr | kMapTernary, 0, 60, 391)                                        \
  K('v', VarRef, kMapExpr | kMapLeaf, 0, 100, 392)                                             \
  K('x', RangeProduct, kMapExpr | kMapTernary, 0, 35, 393) /* 4 child slots */                 \
  K('{', Conditional, kMapExpr | kMapUnary, 0, 35, 394) /* one k x 2 matrix child */           \
  K('|', Abs, kMapExpr | kMapUnary, 0, 100, 395)

// Named kind codes, for code that prefers a name to the character.
enum class oKind : uint8_t {
#define QUANTORA_KIND_ENUM(code, name, map, xmap, preced, desc) name = (code),
  QUANTORA_OBJ_KINDS(QUANTORA_KIND_ENUM)
#undef QUANTORA_KIND_ENUM
};
// A record's kind byte against a named kind: (*obj)->type == oKind::Graph2D.
constexpr bool operator==(uint8_t code, oKind kind) { return code == static_cast<uint8_t>(kind); }
constexpr uint8_t KindCode(oKind kind) { return static_cast<uint8_t>(kind); }

inline constexpr uint8_t kWildcardKind = 0x60;
// Highest kind code a record may carry.
inline constexpr uint8_t OBJ_LASTTYPE = '~';
inline constexpr int32_t kKindTableSize = 96;

// Number of kinds in use.
inline constexpr int32_t kKindCount = 0
#define QUANTORA_KIND_COUNT(code, name, map, xmap, preced, desc) +1
    QUANTORA_OBJ_KINDS(QUANTORA_KIND_COUNT)
#undef QUANTORA_KIND_COUNT
    ;

namespace kinds_detail {
template <class T, class F>
constexpr std::array<T, kKindTableSize> build(T fill, F field) {
  std::array<T, kKindTableSize> t{};
  for (auto& e : t) e = fill;
  struct Row {
    uint8_t code, map, xmap, preced;
    int32_t desc;
  };
  constexpr Row rows[] = {
#define QUANTORA_KIND_ROW(code, name, map, xmap, preced, desc) \
  {static_cast<uint8_t>(code), static_cast<uint8_t>(map), static_cast<uint8_t>(xmap), preced, desc},
      QUANTORA_OBJ_KINDS(QUANTORA_KIND_ROW)
#undef QUANTORA_KIND_ROW
  };
  for (const Row& r : rows) t[r.code - 32] = field(r.code, r.map, r.xmap, r.preced, r.desc);
  return t;
}
}  // namespace kinds_detail

// ObjMap[kind - 32]: kMap* bits; 0 for codes that are not kinds.
inline constexpr std::array<uint8_t, kKindTableSize> ObjMap = kinds_detail::build<uint8_t>(
    0, [](uint8_t, uint8_t map, uint8_t, uint8_t, int32_t) { return map; });
// xObjMap[kind - 32]: kX* bits.
inline constexpr std::array<uint8_t, kKindTableSize> xObjMap = kinds_detail::build<uint8_t>(
    0, [](uint8_t, uint8_t, uint8_t xmap, uint8_t, int32_t) { return xmap; });
// desctab[kind - 32]: the string number (program messages, base 256) Get Info shows; 0 none.
inline constexpr std::array<int32_t, kKindTableSize> desctab = kinds_detail::build<int32_t>(
    0, [](uint8_t, uint8_t, uint8_t, uint8_t, int32_t desc) { return desc; });
// Precedences of the current notation.
inline constexpr std::array<uint8_t, kKindTableSize> precedtabcurrent =
    kinds_detail::build<uint8_t>(kNoPreced,
                                 [](uint8_t, uint8_t, uint8_t, uint8_t preced, int32_t) { return preced; });
// Precedences while a notebook older than 1.51 is read: cross and dot product bind tighter than
// quotient and function call there.
inline constexpr std::array<uint8_t, kKindTableSize> precedtab150 = kinds_detail::build<uint8_t>(
    kNoPreced, [](uint8_t code, uint8_t, uint8_t, uint8_t preced, int32_t) -> uint8_t {
      return code == 'c' || code == 'd' ? 72 : preced;
    });

// Menu item codes (menu 196, items 1..5) of the five algebraic classes, indexed by class - 1.
inline constexpr std::array<int32_t, 5> classtab = {0xC401, 0xC402, 0xC403, 0xC404, 0xC405};

// The precedence table in force (precedtabcurrent unless an old file is being read).
extern const std::array<uint8_t, kKindTableSize>* precedtab;
// Precedence of kind; 255 for what is not an operator. Inline: typing and sizing ask for it
// for every operator and its parent.
inline uint8_t GetPreced(uint8_t kind) {
  return kind >= 32 && kind < 128 ? (*precedtab)[kind - 32] : kNoPreced;
}
// Selects precedtab150 when old is non-zero, else precedtabcurrent.
void RetroGradePrecedence(int32_t old);

// True when kind is a code in use.
constexpr bool IsKind(uint8_t kind) {
  return kind >= 32 && kind < 128 && (ObjMap[kind - 32] & (kMapStatement | kMapExpr)) != 0;
}
constexpr uint8_t KindMap(uint8_t kind) { return kind >= 32 && kind < 128 ? ObjMap[kind - 32] : 0; }
constexpr uint8_t KindXMap(uint8_t kind) { return kind >= 32 && kind < 128 ? xObjMap[kind - 32] : 0; }
constexpr bool IsUnaryType(uint8_t kind) { return (KindMap(kind) & kMapUnary) != 0; }

// Predicates on a node's kind. None accepts a null handle except IsTheory.
bool IsProp(Obj** obj);
bool IsTheory(Obj** obj);
bool IsGraph(Obj** obj);
bool IsEquation(Obj** obj);
bool HasContings(Obj** obj);
bool IsPlot(Obj** obj);
bool IsLeaf(Obj** obj);
bool IsUnary(Obj** obj);
bool IsBin(Obj** obj);
bool IsNary(Obj** obj);
bool IsCon(Obj** obj);
bool IsStrVal(Obj** obj);
bool IsRelational(Obj** obj);
bool DrawsLeftToRight(Obj** obj);
bool DrawsTopToBottom(Obj** obj);
bool IsCached(Obj** obj);
