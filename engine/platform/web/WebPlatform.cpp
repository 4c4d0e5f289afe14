#include "engine/platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Collider.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/web/WebBrowser.h"

// Contents: the key table; the platform's state, with the on-screen keyboard's text field; the
// page's events (keys, mouse, fingers, focus, visibility); start and stop; each frame's polling;
// timing and the browser's services.

namespace engine {
namespace {

// ---- keys ------------------------------------------------------------------------------------

// The game's key for a KeyboardEvent: `key` is what the key means in the player's layout,
// `code` where it sits (a letter of a non-Latin layout is taken by its place).
KeyCode KeyOf(std::string_view key, std::string_view code) {
  struct Named {
    std::string_view key;
    KeyCode code;
  };
  static constexpr Named Keys[] = {
      {"ArrowLeft", KeyCode::LeftArrow}, {"ArrowRight", KeyCode::RightArrow},
      {"ArrowUp", KeyCode::UpArrow},     {"ArrowDown", KeyCode::DownArrow},
      {"Left", KeyCode::LeftArrow},      {"Right", KeyCode::RightArrow},
      {"Up", KeyCode::UpArrow},          {"Down", KeyCode::DownArrow},
      {"Escape", KeyCode::Escape},       {"Esc", KeyCode::Escape},
      {"Enter", KeyCode::Return},        {" ", KeyCode::Space},
      {"Spacebar", KeyCode::Space},      {"Tab", KeyCode::Tab},
      {"Shift", KeyCode::Shift},
  };
  for (const Named& named : Keys) {
    if (named.key == key) return named.code;
  }
  auto letter = [](char c) -> KeyCode {
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
    return KeyCode::None;
  };
  if (key.size() == 1 && letter(key[0]) != KeyCode::None) return letter(key[0]);
  if (code.size() == 4 && code.starts_with("Key")) return letter(code[3]);
  return KeyCode::None;
}

// One character (a single UTF-8 code point): what a key types, as opposed to a named key.
bool IsOneCharacter(std::string_view key) {
  if (key.empty()) return false;
  const unsigned char lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 0;
  return length == key.size() && lead >= 0x20 && lead != 0x7F;
}

// Drops the last UTF-8 character of `text`.
void EraseLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) return;
  }
}

}  // namespace

// ---- state -----------------------------------------------------------------------------------

struct WebPlatform::State {
  explicit State(WebPlatformSettings settings)
      : fixedFrames(settings.fixedFrames),
        keepDrawingBuffer(settings.keepDrawingBuffer),
        scripted(settings.script.LastFrame().has_value()),
        script(std::move(settings.script)) {}

  bool fixedFrames;
  bool keepDrawingBuffer;
  bool scripted;
  HeadlessPlatform script;
  std::string canvas;  // "#id", as the HTML5 calls name it
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  // Set at the first frame: the page's pause and resume reach the engine at once, as a hidden
  // page gets no animation frames to carry them.
  Engine* engine = nullptr;
  bool hidden = false;
  std::optional<bool> pauseBeforeStart;
  int width = 1, height = 1;
  double cssWidth = 1, cssHeight = 1;
  double lastFrame = 0;
  // The page's events since the last frame, applied at its start (Input's per-frame flags are
  // fresh only then).
  std::vector<std::function<void(Engine&, Input&)>> queued;
  // The finger that acts as the pointer, while one is down.
  std::optional<long> pointerFinger;
  FingerNumbers fingers;
  bool backHeld = false;

  // The on-screen keyboard's text field (library.js; docs/web-platform.md). A phone raises its
  // keyboard only for a field focused inside the player's own tap, and the game opens its
  // keyboard a frame after the tap: so a press and release on a control that opens the keyboard
  // (Component::OpensKeyboardOnTap) focus the field in the release's event, and the frames that
  // follow fill it once the game's keyboard is open.
  Ref<Collider> pressedOpener;
  // The field is showing the game's open keyboard, whose text it last had or gave.
  bool fieldOpen = false;
  std::string fieldText;
  // Frames left for the game to open its keyboard after a tap focused the field; then it hides.
  int focusFrames = 0;
  // Where that tap landed, CSS pixels from the canvas's top left (negative: none yet).
  double tapX = -1, tapY = -1;

  Vector2 CanvasPixels(double cssX, double cssY) const {
    return {static_cast<float>(cssX * width / cssWidth),
            static_cast<float>(cssY * height / cssHeight)};
  }
  void Queue(std::function<void(Engine&, Input&)> event) { queued.push_back(std::move(event)); }
  void SetPaused(bool paused) {
    if (!engine) {
      pauseBeforeStart = paused;
      return;
    }
    // The time spent away is no frame's time: the next frame starts from now.
    if (!paused && engine->Paused()) lastFrame = emscripten_get_now();
    engine->SetPaused(paused);
  }
  // Follows the canvas's CSS size: its drawing buffer is that many device pixels.
  void FollowCanvasSize() {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size(canvas.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS ||
        w <= 0 || h <= 0)
      return;
    const double ratio = whirlix_web_device_pixel_ratio();
    const int pixelsWide = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int pixelsHigh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    cssWidth = w;
    cssHeight = h;
    if (pixelsWide == width && pixelsHigh == height) return;
    width = pixelsWide;
    height = pixelsHigh;
    emscripten_set_canvas_element_size(canvas.c_str(), width, height);
  }

  // ---- the safe area ----
  // The page's safe-area insets in canvas pixels, read through library.js's probe. A run given
  // its own through "screen.safe_insets" (a test's ?arg=) keeps those.
  void FollowSafeInsets(Engine& engine, Input& input) const {
    double css[4] = {};
    whirlix_web_safe_insets(css);
    if (engine.Config().GetString("screen.safe_insets", "0,0,0,0") != "0,0,0,0") return;
    const double across = width / cssWidth, down = height / cssHeight;
    auto pixels = [](double value, double scale) {
      return static_cast<int>(std::lround(std::max(0.0, value) * scale));
    };
    input.SetSafeInsets({pixels(css[0], down), pixels(css[1], across), pixels(css[2], down),
                         pixels(css[3], across)});
  }

  // ---- the keyboard's text field ----
  // The collider under a point (canvas pixels from the top left) if a tap on it would open the
  // keyboard now; the frame loop is between frames, so the world is only read.
  Collider* KeyboardOpenerAt(Vector2 point) const {
    TapRouter* taps = engine ? engine->GetModule<TapRouter>() : nullptr;
    if (!taps) return nullptr;
    Collider* collider = taps->Pick(*engine, {point.x, static_cast<float>(height) - point.y});
    if (!collider) return nullptr;
    for (const auto& component : collider->GameObject().Components()) {
      if (component->IsActiveAndEnabled() && component->OpensKeyboardOnTap()) return collider;
    }
    return nullptr;
  }
  // The pointer went down: a press on a control that opens the keyboard waits for its release;
  // a press anywhere else takes the focus from the field, which finishes the keyboard.
  void PointerPressed(Vector2 point) {
    pressedOpener = KeyboardOpenerAt(point);
    if (!pressedOpener) whirlix_web_field_blur();
  }
  // Released over the control it went down on: that is the tap that opens the keyboard.
  void PointerReleased(Vector2 point, double cssX, double cssY) {
    Collider* opener = pressedOpener.Get();
    pressedOpener.Reset();
    if (!opener || KeyboardOpenerAt(point) != opener) return;
    tapX = cssX;
    tapY = cssY;
    whirlix_web_field_focus(cssX, cssY);
    // The tap reaches the game in the next frame, which opens its keyboard; the one after sees
    // it open. A spare frame, then a tap the game did not take hides the field.
    focusFrames = 3;
  }
  // What the player did in the field, in order: its whole text, Enter or the lost focus, Escape.
  void TakeFieldEvents(Input& input) {
    for (;;) {
      const int event = whirlix_web_field_take();
      if (event == 0) return;
      if (event == 2) input.FinishKeyboard();
      if (event == 3) input.CancelKeyboard();
      if (event != 1) continue;
      std::string text(static_cast<std::size_t>(whirlix_web_field_text_size()), '\0');
      whirlix_web_field_text(text.data(), static_cast<int>(text.size()) + 1);
      input.TypeText(text);
      if (input.KeyboardOpen()) fieldText = text;
    }
  }
  // The field follows the game's keyboard: shown with its text while it is open, blurred and
  // hidden once it closes.
  void FollowKeyboard(const Input& input) {
    if (input.KeyboardOpen()) {
      focusFrames = 0;
      if (!fieldOpen) {
        whirlix_web_field_open(input.KeyboardText().c_str(), tapX, tapY);
        fieldOpen = true;
      } else if (input.KeyboardText() != fieldText) {
        whirlix_web_field_set(input.KeyboardText().c_str());
      }
      fieldText = input.KeyboardText();
      return;
    }
    if (fieldOpen || (focusFrames > 0 && --focusFrames == 0)) {
      whirlix_web_field_close();
      fieldOpen = false;
      focusFrames = 0;
      tapX = tapY = -1;
    }
  }
};

namespace {

// ---- the page's events -----------------------------------------------------------------------
// Each answers true where the page's own action (scrolling, a focus move, a mouse event made
// from a touch) is prevented.

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* data) {
  auto* state = static_cast<WebPlatform::State*>(data);
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  // The browser's own shortcuts (reload, copy, the developer tools) stay the browser's.
  if (event->ctrlKey || event->metaKey || event->altKey) return EM_FALSE;
  const std::string key = event->key;
  const KeyCode code = KeyOf(key, event->code);
  const bool types = down && IsOneCharacter(key);
  const bool erases = down && key == "Backspace";
  if (code == KeyCode::None && !types && !erases) return EM_FALSE;
  // With the keyboard's text field focused the field types (its input events carry the text)
  // and takes Enter and Escape; the game still hears the other keys, as the desktop's window
  // reports keys while it types, and the field keeps every default (a space, the caret moves).
  const bool toField = whirlix_web_field_focused() != 0;
  if (toField && (code == KeyCode::Return || code == KeyCode::Escape)) return EM_FALSE;
  const bool repeat = event->repeat;
  state->Queue([=](Engine&, Input& input) {
    if (toField) {
      // typed by the field
    } else if (input.KeyboardOpen() && erases) {
      std::string text = input.KeyboardText();
      EraseLastCharacter(text);
      input.TypeText(text);
    } else if (input.KeyboardOpen() && types) {
      input.TypeText(input.KeyboardText() + key);
    }
    // A held key repeats its keydown: the game sees one press.
    if (repeat || code == KeyCode::None) return;
    if (down) input.ReportDevice(InputDevice::Keyboard);
    input.SetKey(code, down);
  });
  // Letters and Backspace keep their default (a text field may want them); the game's other
  // keys would scroll, move the focus or leave full screen.
  return !toField && code != KeyCode::None && !(code >= KeyCode::A && code <= KeyCode::Z);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* data) {
  auto* state = static_cast<WebPlatform::State*>(data);
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && event->button != 0) return EM_FALSE;
  const Vector2 point = state->CanvasPixels(event->targetX, event->targetY);
  state->Queue([=](Engine&, Input& input) {
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      input.SetPointer(point, input.Unheld().GetMouseButton());
      return;
    }
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down) input.ReportDevice(InputDevice::Mouse);
    input.SetPointer(point, down);
  });
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) state->PointerPressed(point);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP)
    state->PointerReleased(point, event->targetX, event->targetY);
  return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* data) {
  auto* state = static_cast<WebPlatform::State*>(data);
  const bool ends = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (!touch.isChanged) continue;
    const long finger = touch.identifier;
    // The first finger down is the pointer; the others are touches of their own.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && !state->pointerFinger) state->pointerFinger = finger;
    const Vector2 point = state->CanvasPixels(touch.targetX, touch.targetY);
    const bool starts = type == EMSCRIPTEN_EVENT_TOUCHSTART;
    if (state->pointerFinger != finger) {
      const int number = state->fingers.Of(finger, !ends);
      state->Queue([=](Engine&, Input& input) {
        if (starts) input.ReportDevice(InputDevice::Touch);
        input.SetFinger(number, point, !ends);
      });
      continue;
    }
    if (ends) state->pointerFinger.reset();
    state->Queue([=](Engine&, Input& input) {
      if (starts) input.ReportDevice(InputDevice::Touch);
      input.SetPointer(point, !ends);
    });
    if (starts) state->PointerPressed(point);
    if (type == EMSCRIPTEN_EVENT_TOUCHEND)
      state->PointerReleased(point, touch.targetX, touch.targetY);
  }
  // No mouse events made from the touch, no scrolling, no zoom.
  return EM_TRUE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* data) {
  // The keys let go while the page had no focus are never reported: let go of them all now.
  static_cast<WebPlatform::State*>(data)->Queue([](Engine&, Input& input) {
    for (int key = static_cast<int>(KeyCode::LeftArrow); key <= static_cast<int>(KeyCode::Z); ++key)
      input.SetKey(static_cast<KeyCode>(key), false);
  });
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
  auto* state = static_cast<WebPlatform::State*>(data);
  state->hidden = event->hidden;
  state->SetPaused(event->hidden);
  return EM_FALSE;
}

// Puts the page's event handlers on the canvas and the window, or with no `data` takes them off.
void Listen(const char* canvas, WebPlatform::State* data) {
  const bool on = data != nullptr;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, data, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_keyup_callback(window, data, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_mousedown_callback(canvas, data, EM_TRUE, on ? OnMouse : nullptr);
  // Up and moves on the whole page: a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(window, data, EM_TRUE, on ? OnMouse : nullptr);
  emscripten_set_mousemove_callback(canvas, data, EM_TRUE, on ? OnMouse : nullptr);
  emscripten_set_touchstart_callback(canvas, data, EM_TRUE, on ? OnTouch : nullptr);
  emscripten_set_touchmove_callback(canvas, data, EM_TRUE, on ? OnTouch : nullptr);
  emscripten_set_touchend_callback(canvas, data, EM_TRUE, on ? OnTouch : nullptr);
  emscripten_set_touchcancel_callback(canvas, data, EM_TRUE, on ? OnTouch : nullptr);
  emscripten_set_blur_callback(window, data, EM_TRUE, on ? OnBlur : nullptr);
  emscripten_set_visibilitychange_callback(data, EM_TRUE, on ? OnVisibility : nullptr);
}

}  // namespace

// ---- start and stop --------------------------------------------------------------------------

WebPlatform::WebPlatform(WebPlatformSettings settings)
    : state(std::make_unique<State>(std::move(settings))) {
  char id[128] = {};
  whirlix_web_canvas_id(id, sizeof id);
  state->canvas = std::string("#") + id;
  state->FollowCanvasSize();

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // As the desktop's window: an opaque picture with a depth buffer and no multisampling. The
  // buffer is kept after it is shown only when a screenshot is to be read after the last frame
  // (a script's screenshots read it within the frame that drew it).
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = state->keepDrawingBuffer ? EM_TRUE : EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
  state->gl = emscripten_webgl_create_context(state->canvas.c_str(), &attributes);
  if (state->gl <= 0 ||
      emscripten_webgl_make_context_current(state->gl) != EMSCRIPTEN_RESULT_SUCCESS) {
    Log::Error("web",
               "no WebGL 2 on the canvas " + state->canvas + ": the game runs without drawing");
    state->gl = 0;
  } else {
    Log::Info("web", "WebGL 2 on the canvas " + state->canvas + " at " +
                         std::to_string(state->width) + "x" + std::to_string(state->height) +
                         " pixels");
  }

  Listen(state->canvas.c_str(), state.get());
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
    state->hidden = visibility.hidden;
  whirlix_web_watch_back();
  state->lastFrame = emscripten_get_now();
}

WebPlatform::~WebPlatform() {
  Listen(state->canvas.c_str(), nullptr);
  whirlix_web_field_close();
  if (state->gl) emscripten_webgl_destroy_context(state->gl);
}

bool WebPlatform::HasGl() const {
  return state->gl != 0;
}

int WebPlatform::Width() const {
  return state->width;
}
int WebPlatform::Height() const {
  return state->height;
}

// ---- each frame ------------------------------------------------------------------------------

void WebPlatform::PollEvents(Engine& engine) {
  Input& input = engine.Input();
  if (!state->engine) {
    state->engine = &engine;
    if (state->pauseBeforeStart) state->SetPaused(*state->pauseBeforeStart);
    if (state->hidden) state->SetPaused(true);
  }
  state->FollowCanvasSize();
  input.SetScreenSize(state->width, state->height);
  state->FollowSafeInsets(engine, input);
  input.SetTouchScreen(whirlix_web_touch_screen() != 0);

  std::vector<std::function<void(Engine&, Input&)>> events;
  events.swap(state->queued);
  for (auto& event : events) event(engine, input);
  state->TakeFieldEvents(input);

  // The back gesture is the back key: pressed in one frame, let go in the next.
  if (state->backHeld) {
    input.SetKey(KeyCode::Escape, false);
    state->backHeld = false;
  }
  if (whirlix_web_take_back_presses() > 0) {
    input.ReportDevice(input.TouchScreen() ? InputDevice::Touch : InputDevice::Keyboard);
    input.SetKey(KeyCode::Escape, true);
    state->backHeld = true;
  }
  if (state->scripted) state->script.PollEvents(engine);
  state->FollowKeyboard(input);
}

float WebPlatform::FrameDuration(Engine&) {
  const double now = emscripten_get_now();
  const double seconds = (now - state->lastFrame) / 1000.0;
  state->lastFrame = now;
  return static_cast<float>(seconds);
}

bool WebPlatform::FixedFrames() const {
  return state->fixedFrames;
}

bool WebPlatform::Visible() const {
  return !state->hidden;
}

// ---- the browser's services ------------------------------------------------------------------

void WebPlatform::OpenURL(std::string_view url) {
  if (!IsOpenableAddress(url)) {
    Log::Warning("web", "not opening " + std::string(url) +
                            ": only http, https and mailto addresses are opened");
    return;
  }
  whirlix_web_open_url(std::string(url).c_str());
}

bool WebPlatform::SetClipboardText(std::string_view text) {
  if (whirlix_web_copy_text(std::string(text).c_str()) != 0) return true;
  Log::Warning("web", "this browser offers no clipboard to write to");
  return false;
}

}  // namespace engine
