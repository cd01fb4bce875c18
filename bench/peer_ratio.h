// Our time beside a peer's, measured in one benchmark case: every iteration times our side and
// then the peer's on the same input, so both see the same machine load, and the case prints
// the peer's time and the ratio (ours / peer's) beside its own time.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

class PeerRatio {
 public:
  // Times f as our side of the current iteration.
  template <class F>
  void Ours(F&& f) {
    ours_ += Seconds(std::forward<F>(f));
  }
  // Times f as the peer's side of the current iteration.
  template <class F>
  void Peer(F&& f) {
    peer_ += Seconds(std::forward<F>(f));
  }
  // Adds times measured otherwise (by another process, say) to either side.
  void AddOurs(double seconds) { ours_ += seconds; }
  void AddPeer(double seconds) { peer_ += seconds; }
  // Ends an iteration: the benchmark's own time is our side's (the case must UseManualTime).
  void Next(benchmark::State& state) {
    state.SetIterationTime(ours_ - reported_);
    reported_ = ours_;
    ++iterations_;
  }
  // The counters: the peer's mean time in milliseconds and the ratio.
  void Report(benchmark::State& state) const {
    if (iterations_ == 0 || peer_ <= 0) return;
    state.counters["peer_ms"] = 1e3 * peer_ / static_cast<double>(iterations_);
    state.counters["ratio"] = ours_ / peer_;
  }

 private:
  template <class F>
  static double Seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double ours_ = 0, peer_ = 0, reported_ = 0;
  int64_t iterations_ = 0;
};
