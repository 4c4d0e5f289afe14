/*
 * Turns key, pointer, finger and text entry reports from the platform into state that is read once
 * per frame. BeginFrame has to run before a frame's reports: it clears the marks of the last
 * frame, and SetKey, SetPointer, SetFinger and the keyboard calls then set new ones. Input's own
 * getters answer through KeyReaches or PointerReaches, while UnheldInput reads the same arrays
 * without that test. Hold and Cover register owners that take input away from the game, and
 * BeginFrame decides when it comes back.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>

namespace engine {

// Letters match in either case, the longer names only as spelled here. A letter becomes an offset
// from KeyCode::A ("c" gives A + 2), so the letter codes must stay contiguous and in order.
KeyCode KeyFromName(std::string_view name) {
  if (name == "Left") return KeyCode::LeftArrow;
  if (name == "Right") return KeyCode::RightArrow;
  if (name == "Up") return KeyCode::UpArrow;
  if (name == "Down") return KeyCode::DownArrow;
  if (name == "Escape") return KeyCode::Escape;
  if (name == "Return") return KeyCode::Return;
  if (name == "Space") return KeyCode::Space;
  if (name == "Tab") return KeyCode::Tab;
  if (name == "Shift") return KeyCode::Shift;
  if (name == "Pause") return KeyCode::Pause;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    int letter = std::tolower(static_cast<unsigned char>(name[0])) - 'a';
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + letter);
  }
  return KeyCode::None;
}

std::string_view KeyName(KeyCode key) {
  switch (key) {
    case KeyCode::None: return "None";
    case KeyCode::LeftArrow: return "Left";
    case KeyCode::RightArrow: return "Right";
    case KeyCode::UpArrow: return "Up";
    case KeyCode::DownArrow: return "Down";
    case KeyCode::Escape: return "Escape";
    case KeyCode::Return: return "Return";
    case KeyCode::Space: return "Space";
    case KeyCode::Tab: return "Tab";
    case KeyCode::Shift: return "Shift";
    case KeyCode::F11: return "F11";
    case KeyCode::F12: return "F12";
    case KeyCode::Pause: return "Pause";
    default: break;
  }
  static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Whatever has no case above is taken for a letter, so a new KeyCode that is not one needs its
  // own case. The view points into static storage and stays valid.
  return Letters.substr(static_cast<std::size_t>(static_cast<int>(key) - static_cast<int>(KeyCode::A)), 1);
}

// Gives a held finger the smallest free number from 1 and keeps it until the finger lifts. With
// ids 70 and 90 down as 1 and 2, lifting 70 answers 1 and frees it, and the next new finger gets 1
// while 90 stays 2. Lifting an unknown id answers 0, which SetFinger ignores.
int FingerNumbers::Of(long long platformId, bool held) {
  auto found = std::find_if(numbers.begin(), numbers.end(),
                            [&](const auto& entry) { return entry.first == platformId; });
  int number = 0;
  if (found != numbers.end()) {
    number = found->second;
    if (!held) numbers.erase(found);
  } else if (held) {
    number = 1;
    while (std::any_of(numbers.begin(), numbers.end(), [&](const auto& e) { return e.second == number; }))
      ++number;
    numbers.emplace_back(platformId, number);
  }
  return number;
}

// ---- what the game reads ---------------------------------------------------------------------

bool Input::GetKey(KeyCode key) const { return KeyReaches(key) && held[static_cast<int>(key)]; }
bool Input::GetKeyDown(KeyCode key) const { return KeyReaches(key) && down[static_cast<int>(key)]; }
bool Input::GetKeyUp(KeyCode key) const { return KeyReaches(key) && up[static_cast<int>(key)]; }

bool Input::AnyKey() const {
  for (int i = 1; i < KeyCount; ++i) {
    if (held[i] && KeyReaches(static_cast<KeyCode>(i))) return true;
  }
  return false;
}

// Answers a reference, so the empty case needs a vector that outlives the call.
const std::vector<Touch>& Input::Touches() const {
  // The touches are the pointer's.
  static const std::vector<Touch> none;
  return PointerReaches() ? touches : none;
}

// ---- what the platform reports ---------------------------------------------------------------

bool UnheldInput::GetKey(KeyCode key) const { return input.held[static_cast<int>(key)]; }
bool UnheldInput::GetKeyDown(KeyCode key) const { return input.down[static_cast<int>(key)]; }
bool UnheldInput::GetKeyUp(KeyCode key) const { return input.up[static_cast<int>(key)]; }
bool UnheldInput::AnyKey() const {
  const bool* end = input.held + Input::KeyCount;
  return std::find(input.held + 1, end, true) != end;
}
bool UnheldInput::GetMouseButton() const { return input.mouseHeld; }
bool UnheldInput::GetMouseButtonDown() const { return input.mouseDown; }
bool UnheldInput::GetMouseButtonUp() const { return input.mouseUp; }
const std::vector<Touch>& UnheldInput::Touches() const { return input.touches; }

// ---- holding ---------------------------------------------------------------------------------

void Input::Hold(const void* owner) {
  // An owner is listed once however often it holds, so one Release is enough to end it.
  if (std::find(holders.begin(), holders.end(), owner) == holders.end()) holders.push_back(owner);
  hidden = true;
}

void Input::Release(const void* owner) {
  // The hidden flag is left set here; BeginFrame drops it once no holder remains, so the rest of
  // this frame still counts as held.
  std::erase(holders, owner);
  std::erase_if(heldWhile, [owner](const HeldWhile& hold) { return hold.owner == owner; });
}

void Input::HoldWhile(const void* owner, std::function<bool()> up) {
  // Without this, an owner could have two conditions, and the first to turn false would end the
  // hold for both. The new condition is asked in BeginFrame and kept until the release, so what it
  // captures must live that long.
  Release(owner);
  Hold(owner);
  heldWhile.push_back({owner, std::move(up)});
}

// ---- views over the game ---------------------------------------------------------------------

void Input::Cover(const void* owner, std::function<bool(Vector2)> covers) {
  // A second call replaces the owner's earlier area, and an empty function only removes it.
  Uncover(owner);
  if (covers) views.push_back({owner, std::move(covers)});
}

void Input::Uncover(const void* owner) {
  std::erase_if(views, [owner](const View& view) { return view.owner == owner; });
}

bool Input::Covered(Vector2 bottomLeftPixels) const {
  return std::any_of(views.begin(), views.end(),
                     [&](const View& view) { return view.covers(bottomLeftPixels); });
}

// ---- fed by the platform layer ---------------------------------------------------------------

void Input::BeginFrame() {
  // Pages that closed during the last frame let go now (by index: Release edits the list).
  for (std::size_t i = heldWhile.size(); i-- > 0;) {
    // Going down from the end, an erase at i shifts only entries that were already asked.
    if (!heldWhile[i].up()) Release(heldWhile[i].owner);
  }
  // What the holder kept is the game's again once it has been let go (its Up was the holder's).
  for (int i = 0; i < KeyCount; ++i) kept[i] = kept[i] && held[i];
  pointerKept = pointerKept && mouseHeld;
  // The last frame of a hold is over: what is still pressed stays the holder's.
  if (hidden && holders.empty()) {
    hidden = false;
    // If a key closes a page in frame 1 and is let go in frame 3, it is marked kept in frame 2 and
    // freed at the start of frame 4, after its Up has passed.
    std::copy(held, held + KeyCount, kept);
    pointerKept = mouseHeld;
  }
  for (int i = 0; i < KeyCount; ++i) down[i] = up[i] = false;
  mouseDown = mouseUp = false;
  // An ended touch stays listed for the rest of its frame, so readers can see the Ended phase
  // before it goes.
  std::erase_if(touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& touch : touches) touch.phase = TouchPhase::Stationary;
  keyboardDone = keyboardCanceled = false;
}

void Input::SetKey(KeyCode key, bool isHeld) {
  int index = static_cast<int>(key);
  if (key == KeyCode::None || held[index] == isHeld) return;
  // An open keyboard takes Return (done) and Escape (cancel) for itself: closing the keyboard
  // must not also close the screen behind it, as the back key would.
  if (isHeld && keyboardOpen && (key == KeyCode::Return || key == KeyCode::Escape)) {
    // Returning before held changes means that no down mark is set for this press.
    key == KeyCode::Return ? FinishKeyboard() : CancelKeyboard();
    return;
  }
  // A press and release within one frame leave held false but both down and up set, so a quick tap
  // is not lost.
  held[index] = isHeld;
  (isHeld ? down : up)[index] = true;
}

void Input::SetPointer(Vector2 topLeftPixels, bool isHeld) {
  // The platform counts y from the top, the game from the bottom: with a height of 720, y = 20
  // becomes 700. SetScreenSize must therefore come first.
  mousePosition = {topLeftPixels.x, static_cast<float>(screenHeight) - topLeftPixels.y};
  // A press that begins on a view over the game is the view's until it is let go.
  if (isHeld && !mouseHeld && Covered(mousePosition)) pointerKept = true;
  // This test and the one above need the previous mouseHeld, so it is updated after them. A plain
  // move sets neither mark.
  if (isHeld != mouseHeld) (isHeld ? mouseDown : mouseUp) = true;
  mouseHeld = isHeld;
  // The pointer doubles as the first touch, so touch-driven code runs under a mouse or script.
  if (isHeld || mouseUp) MoveTouch(0, mousePosition, isHeld);
}

void Input::SetFinger(int fingerId, Vector2 topLeftPixels, bool isHeld) {
  // Touch 0 belongs to the pointer, so fingers start at 1.
  if (fingerId <= 0) return;
  MoveTouch(fingerId, {topLeftPixels.x, static_cast<float>(screenHeight) - topLeftPixels.y}, isHeld);
}

void Input::MoveTouch(int fingerId, Vector2 position, bool isHeld) {
  auto touch = std::find_if(touches.begin(), touches.end(),
                            [&](const Touch& t) { return t.fingerId == fingerId; });
  if (touch == touches.end()) {
    // A release for a touch that is not listed adds nothing.
    if (isHeld) touches.push_back({fingerId, position, TouchPhase::Began});
    return;
  }
  // A finger that moves in the frame it landed keeps Began, so code waiting for new touches does
  // not miss it.
  touch->phase = isHeld ? (touch->phase == TouchPhase::Began ? TouchPhase::Began : TouchPhase::Moved)
                        : TouchPhase::Ended;
  touch->position = position;
}

void Input::SetScreenSize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}

void Input::SetPadSteering(bool left, bool right) {
  padLeft = left;
  padRight = right;
}

void Input::OpenKeyboard(std::string text) {
  keyboardText = std::move(text);
  keyboardOpen = true;
  // Clears the result of an earlier entry, so that it is not taken for the answer to this one.
  keyboardDone = keyboardCanceled = false;
}

void Input::TypeText(std::string_view text) {
  // The text given replaces the whole entry rather than being appended.
  if (keyboardOpen) keyboardText = std::string(text);
}

void Input::FinishKeyboard() {
  // Once closed, a further finish or cancel does nothing, so one entry cannot end up both done and
  // canceled. The done mark lasts until the next BeginFrame, while the text remains.
  if (!keyboardOpen) return;
  keyboardOpen = false;
  keyboardDone = true;
}

void Input::CancelKeyboard() {
  if (!keyboardOpen) return;
  keyboardOpen = false;
  keyboardCanceled = true;
}

}  // namespace engine
