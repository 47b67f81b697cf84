#include "platform/sequence.h"

#include <new>

namespace platform {

#if !defined(__SANITIZE_ADDRESS__)
namespace {
constexpr std::size_t kClassSize = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KB are kept

struct FreeFrame {
  FreeFrame* next;
};

// One list per size class and thread; a frame is only ever reused by a sequence of its class.
thread_local FreeFrame* freeFrames[kClasses] = {};

std::size_t sizeClass(std::size_t size) noexcept {
  return (size + kClassSize - 1) / kClassSize;
}
}  // namespace
#endif

// The sanitizer build hands every frame back to the heap, so that it still sees a frame used
// after its sequence ended.
#if defined(__SANITIZE_ADDRESS__)
void* SequenceFrames::take(std::size_t size) {
  return ::operator new(size);
}
void SequenceFrames::give(void* frame, std::size_t) noexcept {
  ::operator delete(frame);
}
#else
void* SequenceFrames::take(std::size_t size) {
  const std::size_t c = sizeClass(size);
  if (c >= kClasses) return ::operator new(size);
  if (FreeFrame* f = freeFrames[c]) {
    freeFrames[c] = f->next;
    return f;
  }
  return ::operator new(c* kClassSize);
}

void SequenceFrames::give(void* frame, std::size_t size) noexcept {
  const std::size_t c = sizeClass(size);
  if (c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = freeFrames[c];
  freeFrames[c] = f;
}
#endif

}  // namespace platform
