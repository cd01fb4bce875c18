// The queue of conclusions waiting to be replayed: an ordered list that holds each statement at
// most once, with a lookup by statement so that asking, adding and removing do not search it.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>

struct Obj;

class ReplayQueue {
 public:
  using const_iterator = std::list<Obj**>::const_iterator;

  bool contains(Obj** c) const { return where_.count(c) != 0; }
  // Adds c at the front (or the back) unless it is queued already; true when it was added.
  bool push_front(Obj** c) { return add(order_.begin(), c); }
  bool push_back(Obj** c) { return add(order_.end(), c); }
  // Takes c out of the queue; true when it was there.
  bool remove(Obj** c) {
    auto it = where_.find(c);
    if (it == where_.end()) return false;
    order_.erase(it->second);
    where_.erase(it);
    return true;
  }
  void clear() {
    order_.clear();
    where_.clear();
  }
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }
  Obj** front() const { return order_.front(); }
  Obj** back() const { return order_.back(); }
  const_iterator begin() const { return order_.begin(); }
  const_iterator end() const { return order_.end(); }

 private:
  bool add(std::list<Obj**>::iterator at, Obj** c) {
    if (contains(c)) return false;
    where_.emplace(c, order_.insert(at, c));
    return true;
  }

  std::list<Obj**> order_;
  std::unordered_map<Obj**, std::list<Obj**>::iterator> where_;
};
