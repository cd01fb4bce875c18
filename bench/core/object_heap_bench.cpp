// Small-block churn: the allocation pattern of copying a tree of 10,000 nodes and disposing the
// original, on the object heap and on malloc.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/object_heap.h"

namespace {

constexpr int kNodes = 10000;

// Node sizes of a typical tree: mostly records of one to four slots, a few long rows.
std::vector<int32_t> nodeSizes() {
  std::mt19937 random(7);
  std::vector<int32_t> sizes(kNodes);
  for (int32_t& s : sizes) s = random() % 20 == 0 ? 16 + 8 * static_cast<int32_t>(random() % 30)
                                                  : 16 + 8 * static_cast<int32_t>(random() % 4);
  return sizes;
}

struct ObjectHeapAllocator {
  static void* get(int32_t size) { return oAllocObjBlock(size); }
  static void put(void* p) { oDisposeObjBlock(p); }
};
struct MallocAllocator {
  static void* get(int32_t size) { return malloc(static_cast<size_t>(size)); }
  static void put(void* p) { free(p); }
};

// Each round copies the tree node by node (depth-first order) and then disposes the original in
// the same order, as a manipulation does with the part it replaces.
template <class Allocator>
void TreeChurn(benchmark::State& state) {
  mInitMemory();
  const std::vector<int32_t> sizes = nodeSizes();
  std::vector<void*> tree(kNodes), copy(kNodes);
  for (int i = 0; i < kNodes; ++i) tree[i] = Allocator::get(sizes[i]);
  for (auto _ : state) {
    for (int i = 0; i < kNodes; ++i) {
      copy[i] = Allocator::get(sizes[i]);
      memcpy(copy[i], tree[i], static_cast<size_t>(sizes[i]));
    }
    for (int i = 0; i < kNodes; ++i) Allocator::put(tree[i]);
    tree.swap(copy);
    benchmark::ClobberMemory();
  }
  for (void* p : tree) Allocator::put(p);
  state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK_TEMPLATE(TreeChurn, ObjectHeapAllocator);
BENCHMARK_TEMPLATE(TreeChurn, MallocAllocator);

}  // namespace
