// The desktop window on a real X server (Xvfb) with no window manager, where SDL's fullscreen
// would only be believed by SDL: the window must really cover the display, and come back to its
// windowed frame afterwards.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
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
    // The server writes its display number and then, in a second write, a newline: the pipe
    // stays open until that newline has come, for a server whose newline finds the pipe closed
    // stops at once ("Cannot write display number"), before anything could connect to it.
    std::string text;
    char chunk[16];
    while (pid > 0 && text.find('\n') == std::string::npos) {
      const ssize_t got = read(fds[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (text.find('\n') != std::string::npos) name = ":" + std::to_string(std::atoi(text.c_str()));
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
  // The server names its display once it listens.
  Display* display = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(display, nullptr) << "cannot connect to Xvfb on " << server.Name();
  engine::SdlPlatformSettings window;
  window.width = 640;
  window.height = 480;
  window.sizeGiven = true;
  window.dataDir = dataDir.Path();
  auto owned = std::make_unique<engine::SdlPlatform>(window);
  engine::SdlPlatform& platform = *owned;
  game->SetPlatform(std::move(owned));
  // The window's changes reach the server as the platform polls: polled until the server shows
  // what `done` waits for. The deadline only bounds a change that never comes, which the
  // expectations after it then report.
  auto settle = [&](const std::function<bool(const Geometry&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      game->Input().BeginFrame();
      platform.PollEvents(*game);
      if (done(TopLevelWindow(display))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
  };
  settle([](const Geometry& shown) { return shown.width == 640 && shown.height == 480; });
  const Geometry windowed = TopLevelWindow(display);
  EXPECT_EQ(windowed.width, 640u);
  EXPECT_EQ(windowed.height, 480u);

  platform.SetFullscreen(true);
  settle([&](const Geometry& shown) {
    return shown.x == 0 && shown.y == 0 && shown.width == 1920 && shown.height == 1080 &&
           platform.DrawableWidth() == 1920 && platform.DrawableHeight() == 1080;
  });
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
  settle([&](const Geometry& shown) {
    return shown.x == windowed.x && shown.y == windowed.y && shown.width == 640 &&
           shown.height == 480 && platform.Placement().width == 640;
  });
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
