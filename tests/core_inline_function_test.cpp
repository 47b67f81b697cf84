// InlineFunction, the tweens' completion type: it calls what it holds, small or large, moves it
// without copying, destroys it exactly once, and stays empty when given nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "platform/inline_function.h"

using platform::InlineFunction;

namespace {

// Counts how many of its copies are alive, so that a leak or a double destroy shows.
struct Tracked {
  explicit Tracked(int& live) : live_(&live) { ++*live_; }
  Tracked(Tracked&& other) noexcept : live_(other.live_) { ++*live_; }
  Tracked(const Tracked& other) : live_(other.live_) { ++*live_; }
  ~Tracked() { --*live_; }
  int* live_;
};

TEST(CoreInlineFunction, SmallAndLargeCallablesRunMoveAndEndOnce) {
  int live = 0;
  int calls = 0;
  {
    Tracked small(live);
    std::array<double, 16> big{};  // far over the inline room: it goes to the heap
    big[15] = 2.0;
    InlineFunction a([t = std::move(small), &calls] { ++calls; });
    InlineFunction b([t = Tracked(live), big, &calls] { calls += static_cast<int>(big[15]); });
    EXPECT_EQ(live, 3) << "the moved-from local, and one inside each function";
    a();
    b();
    EXPECT_EQ(calls, 3);
    InlineFunction c(std::move(a));
    InlineFunction d;
    d = std::move(b);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    c();
    d();
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(live, 3) << "moving hands over what is held, copying nothing";
    c = nullptr;
    EXPECT_EQ(live, 2);
    d = std::move(c);  // an empty one replaces the large one
    EXPECT_FALSE(d);
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
}

TEST(CoreInlineFunction, NothingGivenStaysEmpty) {
  EXPECT_FALSE(InlineFunction());
  EXPECT_FALSE(InlineFunction(nullptr));
  EXPECT_FALSE(InlineFunction(std::function<void()>()));
  void (*none)() = nullptr;
  EXPECT_FALSE(InlineFunction(none));
  int calls = 0;
  InlineFunction f(std::function<void()>([&calls] { ++calls; }));
  ASSERT_TRUE(f);
  f();
  EXPECT_EQ(calls, 1);
}

TEST(CoreInlineFunction, AHandleCapturedIsReleasedWithTheFunction) {
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> seen = owner;
  {
    InlineFunction f([keep = owner] { (void)keep; });
    owner.reset();
    EXPECT_FALSE(seen.expired()) << "held by the function";
  }
  EXPECT_TRUE(seen.expired());
}

}  // namespace
