// What the reader thread hands to the main thread: input events through a
// bounded queue, and one-shot signals. Both notify a shared Waker, so one
// thread can sleep on several sources at once.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vantrel::qtfb {

// One input event from the server, in panel pixels.
struct InputEvent {
  std::int32_t Type;   // 16/17/18 finger press/release/move, 32/33/34 pen, 48/49 key...
  std::int32_t DevID;  // the server's device id (unused here)
  std::int32_t X;      // panel pixels from the left, not clamped
  std::int32_t Y;      // panel pixels from the top, not clamped
  std::int32_t D;      // pen pressure x 100, or 0 (unused here)

  bool operator==(const InputEvent&) const = default;
};

// A waiter that sleeps until some condition over several sources holds. Each
// source changes its own state first and then calls Notify; the waiter checks
// its condition with the lock held, so a change between the check and the
// sleep cannot be missed.
class Waker {
 public:
  void Notify() {
    { std::lock_guard lock(mu); }
    cv.notify_all();
  }
  // Blocks until ready() is true. ready runs with the waker's lock held: it
  // may look at signals and queues but must not call Notify.
  template <class Ready>
  void Wait(Ready ready) {
    std::unique_lock lock(mu);
    cv.wait(lock, ready);
  }
  // As Wait, but gives up after timeout; returns ready()'s last answer.
  template <class Ready, class Duration>
  bool WaitFor(Duration timeout, Ready ready) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, timeout, ready);
  }

 private:
  std::mutex mu;
  std::condition_variable cv;
};

// A one-shot signal: raised once, seen raised by everyone from then on.
class Signal {
 public:
  explicit Signal(Waker& w) : waker(&w) {}
  // Raises the signal; true only for the call that raised it.
  bool Raise() {
    if (raised.exchange(true)) return false;
    waker->Notify();
    return true;
  }
  bool Raised() const { return raised.load(); }

 private:
  Waker* waker;
  std::atomic<bool> raised{false};
};

// A bounded FIFO of input events. A full queue refuses the new event, so the
// producer never blocks and the oldest unhandled taps are the ones kept.
class EventQueue {
 public:
  static constexpr std::size_t capacity = 64;

  explicit EventQueue(Waker& w) : waker(&w) {}
  // Adds e unless the queue is full; false when e was dropped.
  bool Offer(const InputEvent& e) {
    {
      std::lock_guard lock(mu);
      if (count == capacity) return false;
      ring[(head + count) % capacity] = e;
      ++count;
    }
    waker->Notify();
    return true;
  }
  // Takes the oldest event, if any.
  std::optional<InputEvent> Poll() {
    std::lock_guard lock(mu);
    if (count == 0) return std::nullopt;
    InputEvent e = ring[head];
    head = (head + 1) % capacity;
    --count;
    return e;
  }
  std::size_t Size() const {
    std::lock_guard lock(mu);
    return count;
  }

 private:
  Waker* waker;
  mutable std::mutex mu;
  std::array<InputEvent, capacity> ring{};
  std::size_t head = 0;   // index of the oldest event
  std::size_t count = 0;  // events held
};

}  // namespace vantrel::qtfb
