// The game in a window: the mouse button's release is the finger lift, the game steps at a fixed
// 1/60 s against the real clock, and Esc or closing the window quits. Progress and analytics go
// to the user's data folder.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/desktop/analytics_log.h"
#include "app/desktop/data_folder.h"
#include "app/desktop/run.h"
#include "app/desktop/session.h"
#include "app/desktop/window.h"
#include "platform/int_store.h"
#include "render/gl.h"

namespace desktop {

namespace {

// A long stall (a breakpoint, a dragged window) is not caught up frame by frame afterwards.
constexpr double kMaxCatchUp = 0.25;

struct WindowState {
  Session* session = nullptr;
  int framebufferWidth = 0;
  int framebufferHeight = 0;
};

WindowState& stateOf(GLFWwindow* window) {
  return *static_cast<WindowState*>(glfwGetWindowUserPointer(window));
}

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
  if (button != GLFW_MOUSE_BUTTON_LEFT || action != GLFW_RELEASE) return;
  double x = 0.0, y = 0.0;
  glfwGetCursorPos(window, &x, &y);
  int windowWidth = 0, windowHeight = 0;
  glfwGetWindowSize(window, &windowWidth, &windowHeight);
  if (windowWidth <= 0 || windowHeight <= 0) return;
  WindowState& state = stateOf(window);
  // The cursor is in screen coordinates; the game's screen is the framebuffer's pixels.
  const double sx = static_cast<double>(state.framebufferWidth) / windowWidth;
  const double sy = static_cast<double>(state.framebufferHeight) / windowHeight;
  state.session->world().input().pushRelease(
      platform::Vec2(static_cast<float>(x * sx), static_cast<float>(y * sy)));
}

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
  if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void onFramebufferSize(GLFWwindow* window, int width, int height) {
  WindowState& state = stateOf(window);
  state.framebufferWidth = width;
  state.framebufferHeight = height;
  // A minimised window has no pixels; the game keeps the last real size.
  if (width > 0 && height > 0) {
    state.session->world().setScreenSize(
        platform::Vec2(static_cast<float>(width), static_cast<float>(height)));
  }
}

// Where the counters and the analytics log go: the data folder, or beside --settings.
struct Storage {
  std::string settings;   // empty: in memory only
  std::string analytics;  // empty: not logged
};

Storage storageFor(const Options& o, std::ostream& err) {
  if (o.settings) {
    const auto folder = std::filesystem::path(*o.settings).parent_path();
    return {*o.settings,
            (folder.empty() ? std::filesystem::path(".") : folder).string() + "/analytics.jsonl"};
  }
  std::string error;
  const std::string folder = userDataFolder(&error);
  if (folder.empty()) {
    err << "warning: " << error << "; progress is kept only until the window closes\n";
    return {};
  }
  return {folder + "/settings.json", folder + "/analytics.jsonl"};
}

}  // namespace

int runWindow(const Options& o, std::ostream& /*out*/, std::ostream& err) {
  Session session;
  if (!session.read(o, err)) return kExitRefused;
  if (!displayNamed()) {
    err << noWindowLine("no display: DISPLAY and WAYLAND_DISPLAY are unset") << "\n";
    return kExitFailed;
  }
  std::string error;
  Window window;
  if (!window.open(WindowRequest{o.width, o.height, true, "Insect Runner"}, &error)) {
    err << noWindowLine(error) << "\n";
    return kExitFailed;
  }
  WindowState state{&session, 0, 0};
  glfwGetFramebufferSize(window.handle(), &state.framebufferWidth, &state.framebufferHeight);

  const Storage storage = storageFor(o, err);
  platform::WorldOptions w =
      worldOptions(o,
                   platform::Vec2(static_cast<float>(std::max(state.framebufferWidth, 1)),
                                  static_cast<float>(std::max(state.framebufferHeight, 1))),
                   err);
  if (!storage.settings.empty()) {
    w.store = std::make_shared<platform::FileIntStore>(storage.settings);
  }
  AnalyticsLog log;
  if (!storage.analytics.empty() && !log.open(storage.analytics, &error)) {
    err << "warning: " << error << "; analytics calls are not logged\n";
  }
  const bool started = session.start(
      std::move(w),
      [&log](platform::World& world) {
        world.analytics().addSink([&log](const platform::Analytics::Call& c) { log.write(c); });
      },
      &error);
  if (!started) {
    err << "insect-desktop: " << error << "\n";
    return kExitFailed;
  }

  glfwSetWindowUserPointer(window.handle(), &state);
  glfwSetMouseButtonCallback(window.handle(), onMouseButton);
  glfwSetKeyCallback(window.handle(), onKey);
  glfwSetFramebufferSizeCallback(window.handle(), onFramebufferSize);
  glfwSwapInterval(1);

  const double step = session.world().deltaTime();
  double last = glfwGetTime();
  double owed = 0.0;
  int frames = 0;
  while (glfwWindowShouldClose(window.handle()) == GLFW_FALSE) {
    glfwPollEvents();
    const double now = glfwGetTime();
    owed = std::min(owed + (now - last), kMaxCatchUp);
    last = now;
    while (owed >= step) {
      session.step();
      owed -= step;
    }
    if (state.framebufferWidth > 0 && state.framebufferHeight > 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, state.framebufferWidth, state.framebufferHeight);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      session.draw(state.framebufferWidth, state.framebufferHeight);
    }
    glfwSwapBuffers(window.handle());
    if (o.frames && ++frames >= *o.frames) break;
  }
  return kExitOk;
}

}  // namespace desktop
