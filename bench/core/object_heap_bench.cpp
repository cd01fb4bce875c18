// Small-block churn: the allocation pattern of copying a tree of n nodes and disposing the
// original, on the object heap, on the object heap with its slabs off (every block carved from
// chunks, with a header) and on malloc, for trees of 10,000 and 100,000 nodes. Items are blocks,
// so the per-block cost of the allocators reads side by side; mem_bytes is what the heap took
// from the memory policy for the two trees.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/object_heap.h"

namespace {

// Node sizes of a typical tree: mostly records of one to four slots, a few long rows.
std::vector<int32_t> nodeSizes(int32_t n) {
  std::mt19937 random(7);
  std::vector<int32_t> sizes(static_cast<size_t>(n));
  for (int32_t& s : sizes) s = random() % 20 == 0 ? 16 + 8 * static_cast<int32_t>(random() % 30)
                                                  : 16 + 8 * static_cast<int32_t>(random() % 4);
  return sizes;
}

struct ObjectHeapAllocator {
  static constexpr bool kSlabs = true;
  static void* get(int32_t size) { return oAllocObjBlock(size); }
  static void put(void* p) { oDisposeObjBlock(p); }
};
struct ChunksOnlyAllocator : ObjectHeapAllocator {
  static constexpr bool kSlabs = false;
};
struct MallocAllocator {
  static constexpr bool kSlabs = true;
  static void* get(int32_t size) { return malloc(static_cast<size_t>(size)); }
  static void put(void* p) { free(p); }
};

// Each round copies the tree node by node (depth-first order) and then disposes the original in
// the same order, as a manipulation does with the part it replaces. Every case starts from a
// fresh heap, so that no case measures what an earlier one left behind.
template <class Allocator>
void TreeChurn(benchmark::State& state) {
  mResetMemory();
  mInitMemory();
  oObjHeapSlabs(Allocator::kSlabs);
  const int64_t before = mAllocatedBytes();
  const auto n = static_cast<int32_t>(state.range(0));
  const std::vector<int32_t> sizes = nodeSizes(n);
  std::vector<void*> tree(static_cast<size_t>(n)), copy(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) tree[i] = Allocator::get(sizes[i]);
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      copy[i] = Allocator::get(sizes[i]);
      memcpy(copy[i], tree[i], static_cast<size_t>(sizes[i]));
    }
    for (int32_t i = 0; i < n; ++i) Allocator::put(tree[i]);
    tree.swap(copy);
    benchmark::ClobberMemory();
  }
  state.counters["mem_bytes"] = static_cast<double>(mAllocatedBytes() - before);
  for (void* p : tree) Allocator::put(p);
  oObjHeapSlabs(true);
  mResetMemory();
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(TreeChurn, ObjectHeapAllocator)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(TreeChurn, ChunksOnlyAllocator)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(TreeChurn, MallocAllocator)->Arg(10000)->Arg(100000);

}  // namespace
