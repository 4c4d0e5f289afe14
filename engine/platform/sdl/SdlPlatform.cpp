#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <stb/stb_image.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/platform/DeviceBridge.h"
#include "engine/platform/sdl/WindowManager.h"
#include "engine/storage/FileOps.h"

// Contents: window.json, the key table, the platform's state, start and stop, events, frame
// timing, the event seam for tests.

namespace engine {

// ---- window.json -----------------------------------------------------------------------------

WindowPlacement FitOnDisplays(WindowPlacement placement, const std::vector<DisplayArea>& displays) {
  if (displays.empty() || !placement.x || !placement.y) return placement;
  // Enough of the window to grab it by: some of its title bar's strip on one display.
  constexpr int GripWidth = 96, GripHeight = 24;
  const int x = *placement.x, y = *placement.y;
  const DisplayArea* home = nullptr;
  for (const DisplayArea& area : displays) {
    const int overlapX = std::min(x + placement.width, area.x + area.width) - std::max(x, area.x);
    const int overlapY = std::min(y + GripHeight, area.y + area.height) - std::max(y, area.y);
    if (overlapX >= std::min(placement.width, GripWidth) / 2 && overlapY >= GripHeight / 2) {
      home = &area;
      break;
    }
  }
  const DisplayArea& area = home ? *home : displays.front();
  placement.width = std::clamp(placement.width, 1, std::max(area.width, 1));
  placement.height = std::clamp(placement.height, 1, std::max(area.height, 1));
  if (!home) {
    placement.x = area.x + (area.width - placement.width) / 2;
    placement.y = area.y + (area.height - placement.height) / 2;
  }
  return placement;
}

std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& file) {
  auto bad = [&](const std::string& why) -> std::optional<WindowPlacement> {
    Log::Warning("window", file.string() + ": " + why + "; using the default placement");
    return std::nullopt;
  };
  // Through the safe reader: a FIFO or device at the name is refused instead of blocking the
  // start; a few hundred bytes are all a placement takes.
  constexpr JsonLimits Limits{.maxBytes = 64 * 1024, .maxDepth = 4};
  FileRead text = ReadRegularFile(file, Limits.maxBytes);
  if (text.status == FileRead::Status::Missing) return std::nullopt;
  if (!text.Ok()) return bad(text.reason);
  JsonParse<nlohmann::json> read = ParseJsonText(text.bytes, Limits);
  if (!read.Ok()) return bad(read.error);
  const nlohmann::json& json = *read.document;
  if (!json.is_object()) return bad("expected an object");
  WindowPlacement placement;
  auto readSize = [&](const char* key, int& value) -> bool {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return false;
    const long long number = found->get<long long>();
    if (number < 1 || number > 16384) return false;
    value = static_cast<int>(number);
    return true;
  };
  if (!readSize("width", placement.width) || !readSize("height", placement.height))
    return bad("width and height must be whole numbers from 1 to 16384");
  const bool hasX = json.contains("x"), hasY = json.contains("y");
  if (hasX != hasY) return bad("x and y go together");
  if (hasX) {
    const nlohmann::json &x = json["x"], &y = json["y"];
    if (!x.is_number_integer() || !y.is_number_integer())
      return bad("x and y must be whole numbers");
    const long long px = x.get<long long>(), py = y.get<long long>();
    if (px < -100000 || px > 100000 || py < -100000 || py > 100000) return bad("x or y is far off");
    placement.x = static_cast<int>(px);
    placement.y = static_cast<int>(py);
  }
  if (json.contains("fullscreen")) {
    if (!json["fullscreen"].is_boolean()) return bad("fullscreen must be true or false");
    placement.fullscreen = json["fullscreen"].get<bool>();
  }
  return placement;
}

bool SaveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement) {
  nlohmann::ordered_json json;
  if (placement.x && placement.y) {
    json["x"] = *placement.x;
    json["y"] = *placement.y;
  }
  json["width"] = placement.width;
  json["height"] = placement.height;
  json["fullscreen"] = placement.fullscreen;
  // Beside the profile in the data folder: the player's alone (0600), and all or nothing;
  // window.json.tmp is made anew, never through a symbolic link, then renamed over the file.
  try {
    ReplaceOwnFile(file, json.dump(2) + "\n");
  } catch (const std::exception& error) {
    Log::Warning("window", std::string("cannot save the window's place: ") + error.what());
    return false;
  }
  return true;
}

namespace {

// ---- keys ------------------------------------------------------------------------------------

KeyCode KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return KeyCode::Shift;
    case SDLK_F11:
      return KeyCode::F11;
    case SDLK_F12:
      return KeyCode::F12;
    case SDLK_PAUSE:
      return KeyCode::Pause;
    default:
      break;
  }
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  return KeyCode::None;
}

// Drops the last UTF-8 character of `text`.
void EraseLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) return;
  }
}

// The window's icon from a PNG file (RGBA); a file that cannot be read is logged and skipped.
void SetIcon(SDL_Window* window, const std::filesystem::path& file) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    Log::Warning("window", "cannot read the icon " + file.string() + ": " + stbi_failure_reason());
    return;
  }
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(pixels);
}

std::runtime_error SdlFailure(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

// ---- state -----------------------------------------------------------------------------------

// Milliseconds a hidden or paused window sleeps at most between two frames, waiting for events.
constexpr int PausedWaitMs = 100;

struct SdlPlatform::State {
  SDL_Window* window = nullptr;
  // The window's OpenGL 3.3 core context; null where the video driver offers none (the window
  // then runs the game without drawing).
  SDL_GLContext glContext = nullptr;
  std::filesystem::path placementFile;
  // The last windowed placement: what a fullscreen window goes back to, and what is remembered.
  WindowPlacement windowed;
  bool placementChanged = false;
  bool textInput = false;
  // The finger that acts as the pointer, while one is down.
  std::optional<SDL_FingerID> pointerFinger;
  FingerNumbers fingers;
  Uint64 lastFrame = 0;
  // Minimised or hidden: nothing is drawn and the loop waits on events instead.
  bool hidden = false;
  // Gamepads, opened as they are plugged in. The arrows held on the keyboard and on the pads
  // are kept apart and joined, so that letting go of one does not cancel the other.
  bool gamepads = false;
  std::vector<SDL_GameController*> pads;
  bool keyboardLeft = false, keyboardRight = false;
  bool padLeft = false, padRight = false;  // the pads' steering of the last frame
  SDL_Joystick* testPad = nullptr;
  Uint64 frameEnd = 0;
  // Fullscreen without a window manager: the window itself covers its display, frameless.
  bool covering = false;

  Uint32 WindowId() const { return SDL_GetWindowID(window); }
  bool IsFullscreen() const {
    return covering || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  // Makes the window cover the display it is on, or gives it back its windowed frame.
  void Cover(bool cover) {
    SDL_Rect bounds{0, 0, windowed.width, windowed.height};
    if (cover && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0)
      return;
    covering = cover;
    SDL_SetWindowBordered(window, cover ? SDL_FALSE : SDL_TRUE);
    if (cover) {
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
    } else {
      SDL_SetWindowPosition(window, windowed.x.value_or(static_cast<int>(SDL_WINDOWPOS_CENTERED)),
                            windowed.y.value_or(static_cast<int>(SDL_WINDOWPOS_CENTERED)));
      SDL_SetWindowSize(window, windowed.width, windowed.height);
    }
  }
  // Window points to drawable pixels.
  Vector2 Scale() const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (w <= 0 || h <= 0) return {1, 1};
    return {static_cast<float>(pw) / static_cast<float>(w),
            static_cast<float>(ph) / static_cast<float>(h)};
  }
  // The window's frame: SDL reports where the drawing area is, but a window is placed by its
  // frame, so remembering the drawing area would move it down by the title bar every launch.
  void RecordWindowed() {
    if (IsFullscreen()) return;
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    SDL_GetWindowSize(window, &windowed.width, &windowed.height);
    windowed.x = x - left;
    windowed.y = y - top;
    placementChanged = true;
  }
};

// ---- start and stop --------------------------------------------------------------------------

SdlPlatform::SdlPlatform(SdlPlatformSettings settings) : state(std::make_unique<State>()) {
  // The game handles Ctrl-C itself; a fullscreen window stays up when another one takes focus.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw SdlFailure("cannot start SDL video");
  // With no display SDL falls back to a driver that shows nothing; a window nobody can see
  // would run at full speed for ever. A driver chosen on purpose (SDL_VIDEODRIVER) is kept.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      !(chosen && *chosen)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error(
        "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set): start the "
        "game from a desktop session, or run it with --headless or --render-offscreen");
  }

  WindowPlacement placement;
  placement.width = settings.width;
  placement.height = settings.height;
  if (!settings.dataDir.empty()) {
    state->placementFile = settings.dataDir / "window.json";
    if (auto remembered = LoadWindowPlacement(state->placementFile)) {
      placement = *remembered;
      // A size asked for on the command line wins over the remembered one.
      if (settings.sizeGiven) {
        placement.width = settings.width;
        placement.height = settings.height;
      }
    }
  }
  placement.fullscreen = placement.fullscreen || settings.fullscreen;
  std::vector<DisplayArea> displays;
  for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(i, &bounds) == 0) {
      displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
  }
  placement = FitOnDisplays(placement, displays);
  state->windowed = placement;

  // The window opens hidden, so that it can be made fullscreen in the way its display allows
  // before it is first seen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const int x = placement.x.value_or(static_cast<int>(SDL_WINDOWPOS_CENTERED));
  const int y = placement.y.value_or(static_cast<int>(SDL_WINDOWPOS_CENTERED));
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  state->window = SDL_CreateWindow("Whirlix", x, y, placement.width, placement.height,
                                   flags | SDL_WINDOW_OPENGL);
  // A driver without OpenGL still gets a window: the game runs in it, undrawn.
  if (!state->window) {
    state->window = SDL_CreateWindow("Whirlix", x, y, placement.width, placement.height, flags);
  }
  if (state->window && (SDL_GetWindowFlags(state->window) & SDL_WINDOW_OPENGL)) {
    state->glContext = SDL_GL_CreateContext(state->window);
    if (state->glContext) {
      // Software GL (llvmpipe) runs several times slower when glibc trims its heap after every
      // frame's large buffers; keep up to 256 MiB of freed memory instead.
      mallopt(M_TRIM_THRESHOLD, 256 << 20);
      SDL_GL_MakeCurrent(state->window, state->glContext);
      SDL_GL_SetSwapInterval(1);
    } else {
      Log::Warning("window", std::string("no OpenGL context: ") + SDL_GetError());
    }
  }
  if (!state->window) {
    std::runtime_error failure = SdlFailure("cannot open the window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw failure;
  }
  state->RecordWindowed();
  if (placement.fullscreen) SetFullscreen(true);
  SDL_ShowWindow(state->window);
  state->placementChanged = false;
  if (!settings.iconFile.empty()) SetIcon(state->window, settings.iconFile);
  // Text input runs only while the game's keyboard is open.
  SDL_StopTextInput();
  // Gamepads through SDL's game controller layer and the mappings SDL carries; a missing
  // subsystem only means no gamepads.
  state->gamepads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!state->gamepads) Log::Warning("input", std::string("no gamepads: ") + SDL_GetError());
  state->lastFrame = state->frameEnd = SDL_GetPerformanceCounter();
}

SdlPlatform::~SdlPlatform() {
  for (SDL_GameController* pad : state->pads) SDL_GameControllerClose(pad);
  if (state->testPad) SDL_JoystickClose(state->testPad);
  if (state->gamepads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  state->RecordWindowed();
  if (!state->placementFile.empty()) SaveWindowPlacement(state->placementFile, Placement());
  if (state->glContext) SDL_GL_DeleteContext(state->glContext);
  SDL_DestroyWindow(state->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlPlatform::HasGl() const { return state->glContext != nullptr; }

bool SdlPlatform::Fullscreen() const {
  return state->IsFullscreen();
}

void SdlPlatform::SetFullscreen(bool fullscreen) {
  if (fullscreen == Fullscreen()) return;
  if (fullscreen) state->RecordWindowed();
  if (state->covering || (fullscreen && !WindowManagerRuns(state->window))) {
    state->Cover(fullscreen);
    if (!fullscreen) state->RecordWindowed();
    state->placementChanged = true;
    return;
  }
  if (SDL_SetWindowFullscreen(state->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("window", std::string("cannot change fullscreen: ") + SDL_GetError());
    return;
  }
  // Back in a window, the window gets its windowed size again: without a window manager SDL
  // keeps believing in the fullscreen size, which would then be drawn into and remembered.
  if (!fullscreen) {
    SDL_SetWindowSize(state->window, state->windowed.width, state->windowed.height);
    state->RecordWindowed();
  }
  state->placementChanged = true;
}

WindowPlacement SdlPlatform::Placement() const {
  WindowPlacement placement = state->windowed;
  placement.fullscreen = Fullscreen();
  return placement;
}

std::filesystem::path SdlPlatform::PlacementFile() const {
  return state->placementFile;
}

int SdlPlatform::DrawableWidth() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(state->window, &w, &h);
  return w;
}

int SdlPlatform::DrawableHeight() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(state->window, &w, &h);
  return h;
}

// ---- events ----------------------------------------------------------------------------------

void SdlPlatform::PollEvents(Engine& engine) {
  Input& input = engine.Input();
  input.SetScreenSize(DrawableWidth(), DrawableHeight());
  // SDL's text input follows the game's keyboard.
  if (input.KeyboardOpen() != state->textInput) {
    state->textInput = input.KeyboardOpen();
    state->textInput ? SDL_StartTextInput() : SDL_StopTextInput();
  }

  // A wait for events between frames (EndFrame) marks the end of its poll on SDL's queue; the
  // events that came during the wait lie behind that mark and would wait a frame more.
  SDL_FlushEvent(SDL_POLLSENTINEL);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        engine.RequestQuit();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Keycode key = event.key.keysym.sym;
        if (down && key == SDLK_BACKSPACE && input.KeyboardOpen()) {
          std::string text = input.KeyboardText();
          EraseLastCharacter(text);
          input.TypeText(text);
          break;
        }
        if (down && key == SDLK_F11 && event.key.repeat == 0) SetFullscreen(!Fullscreen());
        // The screenshot key is read by the renderer as it draws: a paused window draws for it.
        if (down && key == SDLK_F12) engine.RequestRedraw();
        const KeyCode code = KeyOf(key);
        if (down && code != KeyCode::None) input.ReportDevice(InputDevice::Keyboard);
        if (code == KeyCode::LeftArrow) state->keyboardLeft = down;
        if (code == KeyCode::RightArrow) state->keyboardRight = down;
        input.SetKey(code, down);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
          state->pads.push_back(pad);
          Log::Info("input", std::string("gamepad connected: ") +
                                 (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(state->pads, [&](SDL_GameController* pad) {
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != event.cdevice.which)
            return false;
          Log::Info("input", "gamepad disconnected");
          SDL_GameControllerClose(pad);
          return true;
        });
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        // South presses the screen's control (as Return does), east is the back key, the d-pad's
        // up and down are the arrow keys' (left and right steer, below), start is the Pause key
        // (the game decides where it pauses).
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        if (down) input.ReportDevice(InputDevice::Gamepad);
        switch (event.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_A: input.SetKey(KeyCode::Return, down); break;
          case SDL_CONTROLLER_BUTTON_B: input.SetKey(KeyCode::Escape, down); break;
          case SDL_CONTROLLER_BUTTON_DPAD_UP: input.SetKey(KeyCode::UpArrow, down); break;
          case SDL_CONTROLLER_BUTTON_DPAD_DOWN: input.SetKey(KeyCode::DownArrow, down); break;
          case SDL_CONTROLLER_BUTTON_START: input.SetKey(KeyCode::Pause, down); break;
          default: break;
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (input.KeyboardOpen()) input.TypeText(input.KeyboardText() + event.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Touches come as finger events; SDL's copies of them as mouse events are dropped.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
          break;
        if (event.type == SDL_MOUSEBUTTONDOWN) input.ReportDevice(InputDevice::Mouse);
        const Vector2 scale = state->Scale();
        input.SetPointer({static_cast<float>(event.button.x) * scale.x,
                          static_cast<float>(event.button.y) * scale.y},
                         event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vector2 scale = state->Scale();
        input.SetPointer({static_cast<float>(event.motion.x) * scale.x,
                          static_cast<float>(event.motion.y) * scale.y},
                         input.Unheld().GetMouseButton());
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down is the pointer; the others are touches of their own.
        const SDL_FingerID finger = event.tfinger.fingerId;
        if (event.type == SDL_FINGERDOWN) input.ReportDevice(InputDevice::Touch);
        if (event.type == SDL_FINGERDOWN && !state->pointerFinger) state->pointerFinger = finger;
        const bool held = event.type != SDL_FINGERUP;
        const Vector2 point{event.tfinger.x * static_cast<float>(DrawableWidth()),
                            event.tfinger.y * static_cast<float>(DrawableHeight())};
        if (state->pointerFinger != finger) {
          input.SetFinger(state->fingers.Of(finger, held), point, held);
          break;
        }
        if (!held) state->pointerFinger.reset();
        input.SetPointer(point, held);
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.windowID != state->WindowId()) break;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            state->hidden = true;
            engine.SetPaused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            engine.SetPaused(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            state->hidden = false;
            engine.RequestRedraw();
            [[fallthrough]];
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The time spent away is no frame's time: the next frame starts from now.
            if (engine.Paused()) state->lastFrame = SDL_GetPerformanceCounter();
            engine.SetPaused(false);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            engine.RequestQuit();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            // Uncovered: a paused game draws its still picture again.
            engine.RequestRedraw();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            engine.RequestRedraw();
            [[fallthrough]];
          case SDL_WINDOWEVENT_MOVED:
            state->RecordWindowed();
            input.SetScreenSize(DrawableWidth(), DrawableHeight());
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  // Steering from the pads: the d-pad, or the left stick past its dead zone.
  constexpr int DeadZone = 32767 * 3 / 10;
  bool padLeft = false, padRight = false;
  for (SDL_GameController* pad : state->pads) {
    const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    padLeft = padLeft || x < -DeadZone ||
              SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    padRight = padRight || x > DeadZone ||
               SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  }
  // The d-pad stays the arrow keys (menus move their focus on them), and steers on its own too,
  // whatever keys the game binds to steering.
  if (input.Unheld().GetKey(KeyCode::LeftArrow) != (state->keyboardLeft || padLeft))
    input.SetKey(KeyCode::LeftArrow, state->keyboardLeft || padLeft);
  if (input.Unheld().GetKey(KeyCode::RightArrow) != (state->keyboardRight || padRight))
    input.SetKey(KeyCode::RightArrow, state->keyboardRight || padRight);
  if ((padLeft && !state->padLeft) || (padRight && !state->padRight))
    input.ReportDevice(InputDevice::Gamepad);
  state->padLeft = padLeft;
  state->padRight = padRight;
  input.SetPadSteering(padLeft, padRight);
  input.SetTouchScreen(SDL_GetNumTouchDevices() > 0);

  if (state->placementChanged && !state->placementFile.empty()) {
    state->placementChanged = false;
    SaveWindowPlacement(state->placementFile, Placement());
  }
}

void SdlPlatform::OpenURL(std::string_view url) {
  if (!IsOpenableAddress(url)) {
    Log::Warning("window", "not opening " + std::string(url) +
                               ": only http, https and mailto addresses are opened");
    return;
  }
  if (SDL_OpenURL(std::string(url).c_str()) != 0)
    Log::Warning("window", "cannot open " + std::string(url) + ": " + SDL_GetError());
}

void SdlPlatform::ShowOwnFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    Log::Warning("window", "not showing " + file.string() + ": it is not a regular file");
    return;
  }
  const std::string uri = FileUri(std::filesystem::absolute(file, error).string());
  if (SDL_OpenURL(uri.c_str()) != 0) Log::Warning("window", "cannot show " + uri + ": " + SDL_GetError());
}

bool SdlPlatform::SetClipboardText(std::string_view text) {
  if (SDL_SetClipboardText(std::string(text).c_str()) == 0) return true;
  Log::Warning("window", std::string("cannot use the clipboard: ") + SDL_GetError());
  return false;
}

std::string SdlPlatform::ClipboardText() const {
  char* text = SDL_GetClipboardText();
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

// ---- frame timing ----------------------------------------------------------------------------

float SdlPlatform::FrameDuration(Engine&) {
  const Uint64 now = SDL_GetPerformanceCounter();
  const double seconds = static_cast<double>(now - state->lastFrame) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  state->lastFrame = now;
  return static_cast<float>(seconds);
}

bool SdlPlatform::Visible() const { return !state->hidden; }

void SdlPlatform::EndFrame(Engine& engine) {
  if (state->glContext && engine.FrameDrawn()) SDL_GL_SwapWindow(state->window);
  if (state->hidden || engine.Paused()) {
    // Hidden, or paused in view: the picture changes only when something happens (an expose, a
    // resize, a key, the pause screen's countdown), so sleep until an event comes, or at most a
    // tenth of a second, so that a quit request, a script or the countdown still gets its turn.
    // A paused frame draws only when asked to (Engine::RequestRedraw): near 0 % CPU.
    SDL_WaitEventTimeout(nullptr, PausedWaitMs);
    state->frameEnd = SDL_GetPerformanceCounter();
    return;
  }
  const int rate = engine.Application().TargetFrameRate();
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 now = SDL_GetPerformanceCounter();
  if (rate <= 0) {
    state->frameEnd = now;
    return;
  }
  const Uint64 period = frequency / static_cast<Uint64>(rate);
  Uint64 deadline = state->frameEnd + period;
  // Far behind (a breakpoint, a slow load): start counting again from now.
  if (now > deadline + period) deadline = now;
  while (now < deadline) {
    const Uint64 leftMs = (deadline - now) * 1000 / frequency;
    // The bulk asleep; the last millisecond or two by watching the counter.
    if (leftMs > 2) SDL_Delay(static_cast<Uint32>(leftMs - 1));
    now = SDL_GetPerformanceCounter();
  }
  state->frameEnd = deadline;
}

// ---- events pushed by tests ------------------------------------------------------------------

namespace {

void Push(SDL_Event& event) {
  if (SDL_PushEvent(&event) < 0) throw SdlFailure("cannot push an SDL event");
}

}  // namespace

void SdlPlatform::PushKey(std::string_view keyName, bool down) const {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = state->WindowId();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = SDL_GetKeyFromName(std::string(keyName).c_str());
  event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
  if (event.key.keysym.sym == SDLK_UNKNOWN)
    throw std::invalid_argument("SDL knows no key \"" + std::string(keyName) + "\"");
  Push(event);
}

void SdlPlatform::AttachTestGamepad() {
  if (state->testPad) return;
  // A test's window never has the focus, and SDL drops a gamepad's input without it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) throw SdlFailure("cannot attach a virtual gamepad");
  state->testPad = SDL_JoystickOpen(index);
  if (!state->testPad) throw SdlFailure("cannot open the virtual gamepad");
}

void SdlPlatform::SetTestGamepadButton(std::string_view button, bool down) {
  struct Name {
    std::string_view name;
    SDL_GameControllerButton id;
  };
  static constexpr std::array<Name, 7> Names = {{{"south", SDL_CONTROLLER_BUTTON_A},
                                                 {"east", SDL_CONTROLLER_BUTTON_B},
                                                 {"start", SDL_CONTROLLER_BUTTON_START},
                                                 {"dpad-left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                                                 {"dpad-right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                                                 {"dpad-up", SDL_CONTROLLER_BUTTON_DPAD_UP},
                                                 {"dpad-down", SDL_CONTROLLER_BUTTON_DPAD_DOWN}}};
  auto found = std::find_if(Names.begin(), Names.end(), [&](const Name& n) { return n.name == button; });
  if (found == Names.end()) throw std::invalid_argument("gamepad button \"" + std::string(button) + "\"");
  if (!state->testPad) return;
  SDL_JoystickSetVirtualButton(state->testPad, found->id, down ? SDL_PRESSED : SDL_RELEASED);
  SDL_JoystickUpdate();
}

void SdlPlatform::SetTestGamepadStick(float x) {
  if (!state->testPad) return;
  SDL_JoystickSetVirtualAxis(state->testPad, SDL_CONTROLLER_AXIS_LEFTX,
                             static_cast<Sint16>(std::clamp(x, -1.0f, 1.0f) * 32767));
  SDL_JoystickUpdate();
}

void SdlPlatform::DetachTestGamepad() {
  if (!state->testPad) return;
  const int instance = SDL_JoystickInstanceID(state->testPad);
  SDL_JoystickClose(state->testPad);
  state->testPad = nullptr;
  for (int i = 0, count = SDL_NumJoysticks(); i < count; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
  }
}

void SdlPlatform::PushMouseButton(Vector2 windowPoints, bool down) const {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = state->WindowId();
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = static_cast<Sint32>(windowPoints.x);
  event.button.y = static_cast<Sint32>(windowPoints.y);
  Push(event);
}

void SdlPlatform::PushMouseMotion(Vector2 windowPoints) const {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = state->WindowId();
  event.motion.x = static_cast<Sint32>(windowPoints.x);
  event.motion.y = static_cast<Sint32>(windowPoints.y);
  Push(event);
}

void SdlPlatform::PushFinger(std::int64_t finger, Vector2 normalised,
                             std::string_view phase) const {
  SDL_Event event{};
  if (phase == "down")
    event.type = SDL_FINGERDOWN;
  else if (phase == "motion")
    event.type = SDL_FINGERMOTION;
  else if (phase == "up")
    event.type = SDL_FINGERUP;
  else
    throw std::invalid_argument("finger phase \"" + std::string(phase) + "\"");
  event.tfinger.fingerId = finger;
  event.tfinger.x = normalised.x;
  event.tfinger.y = normalised.y;
  event.tfinger.windowID = state->WindowId();
  Push(event);
}

void SdlPlatform::PushTextInput(std::string_view text) const {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = state->WindowId();
  const std::size_t count = std::min(text.size(), sizeof event.text.text - 1);
  text.copy(event.text.text, count);
  Push(event);
}

void SdlPlatform::PushWindowEvent(std::string_view what, int data1, int data2) const {
  struct Name {
    std::string_view name;
    SDL_WindowEventID id;
  };
  static constexpr std::array<Name, 9> Names = {{{"focus-lost", SDL_WINDOWEVENT_FOCUS_LOST},
                                                 {"focus-gained", SDL_WINDOWEVENT_FOCUS_GAINED},
                                                 {"minimized", SDL_WINDOWEVENT_MINIMIZED},
                                                 {"restored", SDL_WINDOWEVENT_RESTORED},
                                                 {"hidden", SDL_WINDOWEVENT_HIDDEN},
                                                 {"shown", SDL_WINDOWEVENT_SHOWN},
                                                 {"close", SDL_WINDOWEVENT_CLOSE},
                                                 {"exposed", SDL_WINDOWEVENT_EXPOSED},
                                                 {"resized", SDL_WINDOWEVENT_SIZE_CHANGED}}};
  auto found =
      std::find_if(Names.begin(), Names.end(), [&](const Name& n) { return n.name == what; });
  if (found == Names.end())
    throw std::invalid_argument("window event \"" + std::string(what) + "\"");
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = state->WindowId();
  event.window.event = static_cast<Uint8>(found->id);
  event.window.data1 = data1;
  event.window.data2 = data2;
  Push(event);
}

void SdlPlatform::PushQuit() const {
  SDL_Event event{};
  event.type = SDL_QUIT;
  Push(event);
}

}  // namespace engine
