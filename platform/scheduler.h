// Scheduler: resumes timed sequences and runs delayed calls by name, in the game loop's
// "sequences and delayed calls" phase. Entries due in the same frame run in order of due time,
// then of scheduling. Nothing here is ever run from inside another callback's step.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ref.h"
#include "platform/sequence.h"

namespace platform {

class Component;
class GameObject;
class Recorder;
struct MethodInfo;

class Scheduler {
 public:
  Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Where delayed calls are recorded ("invoke" and "invoke.run" events, when asked for).
  void setRecorder(Recorder& recorder) noexcept { recorder_ = &recorder; }

  void setClock(double now, std::uint64_t frame) noexcept {
    now_ = now;
    frame_ = frame;
  }

  // Runs the sequence at once up to its first wait; it belongs to `owner`.
  SequenceHandle start(Component& owner, Sequence sequence);
  void cancel(SequenceHandle handle) noexcept;
  [[nodiscard]] bool running(SequenceHandle handle) const noexcept;
  // Ends every sequence owned by a component of this object (deactivation, destruction).
  void cancelOwnedBy(const GameObject& object) noexcept;

  // Calls `method` on `target` after `seconds`; dropped if the target is destroyed by then.
  void invoke(Component& target, const MethodInfo& method, double seconds);

  // Resumes and calls everything due now.
  void run();
  // Drops everything (scene reload).
  void clear() noexcept;

  [[nodiscard]] std::size_t pendingCount() const noexcept;

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::uint64_t order = 0;
    double due = 0.0;
    std::uint64_t minFrame = 0;
    bool cancelled = false;
    bool running = false;
    // A sequence...
    coro::coroutine_handle<Sequence::promise_type> coroutine;
    const GameObject* owner = nullptr;
    // ...or a delayed call.
    Ref<Component> target;
    const MethodInfo* method = nullptr;
  };

  void resume(std::size_t index);
  void dropEnded();
  void scheduleWait(Entry& e);
  Entry* findEntry(std::uint64_t id) noexcept;

  Recorder* recorder_ = nullptr;
  double now_ = 0.0;
  std::uint64_t frame_ = 0;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextOrder_ = 1;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> dueIds_;
  std::vector<coro::coroutine_handle<Sequence::promise_type>> ended_;
};

}  // namespace platform
