// The desktop window on a real X server (Xvfb) with no window manager, where SDL's fullscreen
// would only be believed by SDL: the window must really cover the display, and come back to its
// windowed frame afterwards.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "support/TestEngine.h"

// Last: Xlib's macros (None, Status ...) would rename the engine's words.
#include <X11/Xlib.h>

namespace whirlix::enginetest {
namespace {

// An Xvfb of its own, on the first free display, for the test's lifetime.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      // The server is the system's: not run under the sanitizer build's preloaded runtime.
      unsetenv("LD_PRELOAD");
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char text[16] = {};
    const ssize_t got = pid > 0 ? read(fds[0], text, sizeof text - 1) : -1;
    close(fds[0]);
    if (got > 0) name = ":" + std::to_string(std::atoi(text));
  }
  ~VirtualDisplay() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  const std::string& Name() const { return name; }

 private:
  pid_t pid = -1;
  std::string name;
};

struct Geometry {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

// The one mapped top-level window on `display`, as the X server has it.
Geometry TopLevelWindow(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Geometry found;
  XSync(display, False);
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      found = {attributes.x, attributes.y, static_cast<unsigned>(attributes.width),
               static_cast<unsigned>(attributes.height)};
  }
  if (children) XFree(children);
  return found;
}

TEST(SdlX11Test, FullscreenWithoutAWindowManagerCoversTheDisplayAndGivesTheFrameBack) {
  VirtualDisplay server;
  if (server.Name().empty()) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", server.Name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  testing::TempDir dataDir;
  engine::EngineSettings settings;
  settings.dataDir = dataDir.Path();
  settings.assetRoots = {testing::TestData("engine-world")};
  auto game = std::make_unique<engine::Engine>(std::move(settings));
  // The server names its display once it listens, but may still refuse the first connections
  // of a busy machine for a moment.
  Display* display = nullptr;
  for (int attempt = 0; attempt < 100 && !display; ++attempt) {
    display = XOpenDisplay(server.Name().c_str());
    if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(display, nullptr) << "cannot connect to Xvfb on " << server.Name();
  engine::SdlPlatformSettings window;
  window.width = 640;
  window.height = 480;
  window.sizeGiven = true;
  window.dataDir = dataDir.Path();
  auto owned = std::make_unique<engine::SdlPlatform>(window);
  engine::SdlPlatform& platform = *owned;
  game->SetPlatform(std::move(owned));
  // The window's changes reach the server as the platform polls.
  auto settle = [&] {
    for (int i = 0; i < 10; ++i) {
      game->Input().BeginFrame();
      platform.PollEvents(*game);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  settle();
  const Geometry windowed = TopLevelWindow(display);
  EXPECT_EQ(windowed.width, 640u);
  EXPECT_EQ(windowed.height, 480u);

  platform.SetFullscreen(true);
  settle();
  EXPECT_TRUE(platform.Fullscreen());
  const Geometry full = TopLevelWindow(display);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, 1920u);
  EXPECT_EQ(full.height, 1080u);
  // What the game draws is what the server shows.
  EXPECT_EQ(platform.DrawableWidth(), 1920);
  EXPECT_EQ(platform.DrawableHeight(), 1080);

  platform.SetFullscreen(false);
  settle();
  EXPECT_FALSE(platform.Fullscreen());
  const Geometry back = TopLevelWindow(display);
  EXPECT_EQ(back.x, windowed.x);
  EXPECT_EQ(back.y, windowed.y);
  EXPECT_EQ(back.width, 640u);
  EXPECT_EQ(back.height, 480u);
  EXPECT_EQ(platform.Placement().width, 640);
  EXPECT_EQ(platform.Placement().height, 480);
  XCloseDisplay(display);
  game.reset();
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace whirlix::enginetest
