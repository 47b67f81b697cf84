#include "app/desktop/window.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <utility>

namespace desktop {

namespace {
std::string lastGlfwError;

void rememberError(int /*code*/, const char* description) {
  lastGlfwError = description != nullptr ? description : "unknown GLFW error";
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

Window::~Window() {
  if (window_ != nullptr) glfwDestroyWindow(window_);
  if (initialised_) glfwTerminate();
}

bool Window::open(const WindowRequest& request, std::string* error) {
  glfwSetErrorCallback(rememberError);
  lastGlfwError.clear();
  if (glfwInit() != GLFW_TRUE) {
    if (error != nullptr) *error = lastGlfwError.empty() ? "GLFW cannot start" : lastGlfwError;
    return false;
  }
  initialised_ = true;
  // GLX first (what an X desktop and Xvfb offer), then EGL (Wayland, some drivers).
  // Smooth edges when the driver has them; a plain framebuffer otherwise.
  for (const auto& [api, samples] :
       {std::pair{GLFW_NATIVE_CONTEXT_API, 4}, std::pair{GLFW_NATIVE_CONTEXT_API, 0},
        std::pair{GLFW_EGL_CONTEXT_API, 4}, std::pair{GLFW_EGL_CONTEXT_API, 0}}) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_SAMPLES, samples);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, api);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, request.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window_ =
        glfwCreateWindow(request.width, request.height, request.title.c_str(), nullptr, nullptr);
    if (window_ != nullptr) break;
  }
  if (window_ == nullptr) {
    if (error != nullptr) {
      *error = "no OpenGL ES 3.0 window: " +
               (lastGlfwError.empty() ? std::string("GLFW gave no reason") : lastGlfwError);
    }
    return false;
  }
  glfwMakeContextCurrent(window_);
  return true;
}

bool displayNamed() {
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::string noWindowLine(const std::string& reason) {
  return "insect-desktop: cannot open a window (" + reason +
         "); play in a browser with ./play --web, or headless with ./play --sim";
}

}  // namespace desktop
