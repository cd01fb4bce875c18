// Where the bytes of expression trees go: a walk of a tree that adds up, node by node, the
// record header, the slots, what follows the slots (kind data, and the slack of a block larger
// than its record), the laid-out box of a node that has one (kept in a table beside the
// records, with its 4-byte reference in the table beside the master pointers), the object
// heap's block header (none for a block of a slab) and the master pointer. The benchmarks that
// build large trees report these per statement or per term, so a change to the record shows
// part by part.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "expr/leaf_text.h"
#include "expr/obj.h"
#include "core/object_heap.h"
#include "core/object_slabs.h"

struct ObjCensus {
  struct Part {
    int64_t nodes = 0, header = 0, slots = 0, afterSlots = 0, kindData = 0, zones = 0, blockHeaders = 0;
  };

  // The bytes a record of this kind needs after its counted slots (kind data, and the slots a
  // derivative or a limit always has room for), rounded to the heap's 8 bytes; what a block
  // holds beyond that is slack. Kinds not listed count all of it as kind data.
  static int64_t KindDataNeed(uint8_t kind, int32_t count, int64_t afterSlots) {
    auto round8 = [](size_t n) { return static_cast<int64_t>((n + 7) / 8 * 8); };
    switch (static_cast<oKind>(kind)) {
      case oKind::Integer: case oKind::VarRef: case oKind::Wildcard:
        return 4;
      case oKind::Real: case oKind::Matrix:
        return 8;
      case oKind::Assumption: case oKind::Conclusion: return round8(sizeof(EquationData));
      case oKind::Rule: return round8(sizeof(RuleData));
      case oKind::Declaration: return round8(sizeof(VarDefData));
      case oKind::Independent: return round8(sizeof(IndepData));
      case oKind::MainTheory: case oKind::CaseTheory: return 0;  // what follows the statements is room to grow
      case oKind::Derivative: return count < 3 ? KindDataOffset(kind, 3) - KindDataOffset(kind, count) : 0;
      case oKind::Limit: return count < 4 ? KindDataOffset(kind, 4) - KindDataOffset(kind, count) : 0;
      default:
        return KindMap(kind) & (kMapUnary | kMapBinary | kMapTernary | kMapNary) ? 0 : afterSlots;
    }
  }
  std::map<uint8_t, Part> byKind;
  Part all;

  void Walk(Obj** root) {
    std::vector<Obj**> todo{root};
    while (!todo.empty()) {
      Obj** h = todo.back();
      todo.pop_back();
      const int32_t count = (*h)->count;
      const uint8_t kind = (*h)->type;
      const int64_t block = oGetObjBlockSize(*h);
      const int64_t after = block - KindDataOffset(kind, count);
      // A text leaf needs the bytes of its own text.
      const int64_t need = std::min(after, kind == oKind::Symbol || kind == oKind::NumberText
                                               ? LeafTextBytes(strnlen(LeafText(h), kLeafTextSize - 1))
                                               : KindDataNeed(kind, count, after));
      const int64_t blockHeader = oInSlabArea(*h) ? 0 : 8;
      Part& k = byKind[(*h)->type];
      for (Part* p : {&k, &all}) {
        p->nodes += 1;
        p->header += kObjHeaderSize;
        p->slots += KindDataOffset(kind, count) - kObjHeaderSize;  // payload words, child slots, padding
        p->afterSlots += after;
        p->kindData += need;
        p->blockHeaders += blockHeader;
        if (HasObjZone(h)) p->zones += static_cast<int64_t>(sizeof(oZone) + sizeof(uint32_t));
      }
      for (int32_t i = FirstSubObj(h); i < count; ++i)
        if (Obj** child = SubObj(h, i)) todo.push_back(child);
    }
  }

  // Counters per unit (a statement, a term): bytes of each part and nodes; the master pointer
  // is 8 bytes a node.
  void Report(benchmark::State& state, double units) const {
    const double n = static_cast<double>(all.nodes);
    state.counters["nodes"] = n / units;
    state.counters["B_header"] = static_cast<double>(all.header) / units;
    state.counters["B_slots"] = static_cast<double>(all.slots) / units;
    state.counters["B_kind_data"] = static_cast<double>(all.kindData) / units;
    state.counters["B_slack"] = static_cast<double>(all.afterSlots - all.kindData) / units;
    state.counters["B_block_hdr"] = static_cast<double>(all.blockHeaders) / units;
    state.counters["B_master"] = 8 * n / units;
    state.counters["B_zones"] = static_cast<double>(all.zones) / units;
    state.counters["B_total"] =
        static_cast<double>(all.header + all.slots + all.afterSlots + all.zones + all.blockHeaders) / units +
        8 * n / units;
  }

  // The kinds, one line each, on standard error.
  void Print(const char* title, double units) const {
    std::fprintf(stderr, "%s: per unit, by kind (nodes, header, slots, kind data, slack)\n", title);
    for (const auto& [kind, p] : byKind)
      std::fprintf(stderr, "  '%c' %8.3f %8.1f %8.1f %8.1f %8.1f\n", kind, static_cast<double>(p.nodes) / units,
                   static_cast<double>(p.header) / units, static_cast<double>(p.slots) / units,
                   static_cast<double>(p.kindData) / units,
                   static_cast<double>(p.afterSlots - p.kindData) / units);
  }
};
