// Window: a GLFW window with a current OpenGL ES 3.0 context, made through GLX or, failing that,
// EGL. One at a time; closing it (or destroying this) also shuts GLFW down.
#pragma once

#include <string>

struct GLFWwindow;

namespace desktop {

struct WindowRequest {
  int width = 540;
  int height = 960;
  bool visible = true;
  std::string title = "Insect Runner";
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  // False with the reason (GLFW's own words) when no window or context can be had.
  [[nodiscard]] bool open(const WindowRequest& request, std::string* error);
  [[nodiscard]] GLFWwindow* handle() const noexcept { return window_; }

 private:
  GLFWwindow* window_ = nullptr;
  bool initialised_ = false;
};

// Whether the environment names a display to open a window on (X11 or Wayland).
[[nodiscard]] bool displayNamed();

// The one line said when there is no window to be had, naming the other ways to play.
[[nodiscard]] std::string noWindowLine(const std::string& reason);

}  // namespace desktop
