// The queue of conclusions waiting to be replayed: an ordered list that holds each statement at
// most once, with a lookup by statement so that asking, adding and removing do not search it.
// It also keeps the last walk the replay driver made from a queued conclusion up through its
// out-of-date sources, so that the next turn goes on from where that walk stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Obj;

// A walk from `from` up the chain of out-of-date sources: path[0] is `from`, path[i + 1] the
// dependency found at position at[i] of path[i]'s list; the walk goes on by scanning the list of
// path.back() from `resume`. `beyond` holds the path's entries deeper than the depth at which
// circular derivations are looked for. Good while `changes` equals DerivationChanges.
struct ReplayWalk {
  Obj** from = nullptr;
  std::vector<Obj**> path;
  std::vector<int32_t> at;
  int32_t resume = 0;
  std::unordered_set<Obj**> beyond;
  uint32_t changes = 0;
  bool kept = false;
};

class ReplayQueue {
 public:
  using const_iterator = std::list<Obj**>::const_iterator;

  bool contains(Obj** c) const { return where_.count(c) != 0; }
  // Adds c at the front (or the back) unless it is queued already; true when it was added.
  bool push_front(Obj** c) { return add(order_.begin(), c); }
  bool push_back(Obj** c) { return add(order_.end(), c); }
  // Takes c out of the queue; true when it was there.
  bool remove(Obj** c) {
    if (c == asking) asking = nullptr;
    auto it = where_.find(c);
    if (it == where_.end()) return false;
    order_.erase(it->second);
    where_.erase(it);
    return true;
  }
  void clear() {
    order_.clear();
    where_.clear();
    walk = ReplayWalk{};
    asking = nullptr;
  }
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }
  Obj** front() const { return order_.front(); }
  Obj** back() const { return order_.back(); }
  const_iterator begin() const { return order_.begin(); }
  const_iterator end() const { return order_.end(); }

  ReplayWalk walk;
  // The queued conclusion the user clicked to answer the question its replay stopped at: its
  // next replay shows its questions.
  Obj** asking = nullptr;

 private:
  bool add(std::list<Obj**>::iterator at, Obj** c) {
    if (contains(c)) return false;
    where_.emplace(c, order_.insert(at, c));
    return true;
  }

  std::list<Obj**> order_;
  std::unordered_map<Obj**, std::list<Obj**>::iterator> where_;
};
