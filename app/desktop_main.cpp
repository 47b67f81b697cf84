// insect-desktop: the game in a GLFW window with OpenGL ES 3.0, or rendered off screen into a
// PNG for docs and tests. Everything it does lives in app/desktop; `--help` lists the options.
#include <iostream>
#include <string>
#include <vector>

#include "app/desktop/options.h"
#include "app/desktop/run.h"
#include "app/desktop/session.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const desktop::ParsedOptions parsed = desktop::parseOptions(args);
  if (!parsed.options) {
    std::cerr << "insect-desktop: " << parsed.error << "\n";
    return desktop::kExitRefused;
  }
  switch (parsed.options->mode) {
    case desktop::Mode::Help:
      std::cout << desktop::usageText();
      return desktop::kExitOk;
    case desktop::Mode::Screenshot:
      return desktop::runScreenshot(*parsed.options, std::cout, std::cerr);
    case desktop::Mode::Window:
      break;
  }
  return desktop::runWindow(*parsed.options, std::cout, std::cerr);
}
