/*
 * Builds a full-screen card of text rows out of ordinary world objects, shown by a camera of its
 * own. Open closes any overlay already showing, assembles the tree under one root and puts the
 * GamesOverlay component on that root last. While the component lives it holds the engine's input.
 * Escape and a tap on the close control both end in Close, which marks the overlay and asks the
 * world to destroy the root; the input is released on destruction.
 */
#include "engine/services/GamesOverlay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {
namespace {

constexpr Color Backdrop{0.063f, 0.09f, 0.173f, 1};  // the screen behind the card
constexpr Color Card{0.09f, 0.129f, 0.239f, 1};
constexpr Color Header{0.17f, 0.42f, 0.93f, 1};
constexpr Color Muted{0.66f, 0.74f, 0.9f, 1};
constexpr Color CloseFace{1, 0.54f, 0.12f, 1};
// World units between two lines, the first one's height, and the text size.
constexpr float LineSpacing = 0.55f;
constexpr float FirstLineY = 2.3f;
constexpr float LineTextSize = 0.38f;

GameObject& Child(World& world, GameObject& parent, const char* name, Vector3 position) {
  GameObject& child = world.CreateObject(name, &parent.Transform());
  child.Transform().SetLocalPosition(position);
  return child;
}

void Quad(GameObject& object, Color color, Vector3 size) {
  auto& quad = object.AddComponent<MeshRenderer>();
  quad.mesh = "Quad";
  quad.size = size;
  Material& look = quad.OwnMaterial();
  look.mainColor = color;
  look.unlit = true;
}

// Returns the mesh so that a caller can still change its face, as the middle column and the empty
// text do.
TextMesh& Text(GameObject& object, std::string text, float size, Color color, const char* anchor) {
  auto& mesh = object.AddComponent<TextMesh>();
  mesh.SetText(std::move(text));
  mesh.characterSize = size;
  mesh.SetColor(color);
  mesh.anchor = anchor;
  return mesh;
}

void AddLine(World& world, GameObject& list, int index, const GamesOverlay::Line& line) {
  // Names count from 1 and heights go down from the first line: index 0 is "Line1" at 2.3, index 3
  // is "Line4" at 2.3 - 3 * 0.55 = 0.65.
  GameObject& row = Child(world, list, ("Line" + std::to_string(index + 1)).c_str(),
                          {0, FirstLineY - LineSpacing * static_cast<float>(index), 0});
  Color color = line.highlighted ? GamesOverlay::HighlightColor : Color::White();
  Text(Child(world, row, "Left", {-3.6f, 0, 0}), line.left, LineTextSize, color, "MiddleRight");
  // Names of players, boards and achievements: data, drawn as written.
  Text(Child(world, row, "Middle", {-3.3f, 0, 0}), line.middle, LineTextSize, color, "MiddleLeft")
      .face = TextMesh::TextFace;
  Text(Child(world, row, "Right", {4.2f, 0, 0}), line.right, LineTextSize, color, "MiddleRight");
}

}  // namespace

GamesOverlay& GamesOverlay::Open(engine::Engine& engine, std::string title, std::vector<Line> lines,
                                 std::string emptyText) {
  ComponentRegistry::Register<GamesOverlay>("GamesOverlay");
  ComponentRegistry::Register<GamesOverlayClose>("GamesOverlayClose");
  // Close sets the old overlay's closing flag at once, so Find passes over it even if its root is
  // still in the world.
  if (GamesOverlay* open = Find(engine)) open->Close();
  if (lines.size() > MaxLines) lines.resize(MaxLines);

  engine::World& world = engine.World();
  engine::GameObject& root = world.CreateObject(ObjectName);
  root.Transform().SetPosition({0, WorldY, 0});
  // The overlay outlives a scene change. Find looks through top-level objects only, so the root
  // must stay one.
  world.DontDestroyOnLoad(root);

  auto& camera = Child(world, root, "Camera", {0, 0, -10}).AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 5;
  // The card is 10.4 wide, 5.2 to each side, so 1.2 units stay free beside it at the narrowest.
  camera.minHalfWidth = 6.4f;
  camera.fitSafeArea = true;
  // Over every camera of the game, and clearing the whole screen.
  camera.depth = 1000;
  camera.clearColor = Backdrop;

  // Takes the taps that miss the close control, so that nothing beneath the overlay is tapped.
  engine::GameObject& backdrop = Child(world, root, "Backdrop", {0, 0, 1});
  backdrop.AddComponent<engine::BoxCollider>().size = {100, 100, 0.1f};

  engine::GameObject& card = Child(world, root, "Card", {0, -0.2f, 0.6f});
  Quad(card, Card, {10.4f, 8.2f, 1});
  // Placed relative to the card: y is -0.2 + 3.55 = 3.35, the title's height, and z is 0.6 - 0.05
  // = 0.55, between the card and the title's text at 0.
  Quad(Child(world, card, "Header", {0, 3.55f, -0.05f}), Header, {10.4f, 1.1f, 1});
  // Copies the title, which is still needed when it is moved into the overlay below.
  Text(Child(world, root, "Title", {0, 3.35f, 0}), title, 0.6f, Color::White(), "MiddleCenter");

  engine::GameObject& list = Child(world, root, "Lines", {0, 0, 0});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    AddLine(world, list, static_cast<int>(i), lines[i]);
  }
  if (lines.empty()) {
    Text(Child(world, list, "Empty", {0, 0.5f, 0}), emptyText, 0.45f, Muted, "MiddleCenter").face =
        TextMesh::TextFace;
  }

  engine::GameObject& close = Child(world, root, "Close", {0, -3.75f, 0});
  Text(close, "CLoSE", 0.45f, Color::White(), "MiddleCenter");
  // Lies at z 0, nearer the camera than the backdrop's collider at 1, so a tap here reaches the
  // control first.
  close.AddComponent<engine::BoxCollider>().size = {3.2f, 0.9f, 0.1f};
  close.AddComponent<GamesOverlayClose>();
  Quad(Child(world, close, "Face", {0, 0, 0.2f}), CloseFace, {3.2f, 0.8f, 1});

  auto& overlay = root.AddComponent<GamesOverlay>();
  overlay.title = std::move(title);
  overlay.lines = std::move(lines);
  return overlay;
}

GamesOverlay* GamesOverlay::Find(engine::Engine& engine) {
  for (engine::Transform* top : engine.World().TopLevelTransforms()) {
    engine::GameObject& root = top->GameObject();
    // The name alone is not enough: an object counts only if it also carries the component and is
    // not on its way out.
    if (root.Name() != ObjectName || root.DestroyRequested()) continue;
    if (auto* overlay = root.GetComponent<GamesOverlay>(); overlay && !overlay->closing)
      return overlay;
  }
  return nullptr;
}

void GamesOverlay::Awake() { Engine().Input().Hold(this); }

void GamesOverlay::Update() {
  // Reads the keys through Unheld because this overlay is itself holding the input.
  if (Engine().Input().Unheld().GetKeyDown(KeyCode::Escape)) Close();
}

void GamesOverlay::OnDestroy() { Engine().Input().Release(this); }

void GamesOverlay::Close() {
  // A second call does nothing, so Escape and a tap in the same frame request one destruction.
  if (closing) return;
  closing = true;
  World().Destroy(GameObject());
}

void GamesOverlayClose::OnTapReleased() {
  // The control must stay a direct child of the root, where the overlay component sits; nested
  // deeper, its tap would find nothing to close.
  engine::Transform* parent = Transform().Parent();
  if (!parent) return;
  if (auto* overlay = parent->GameObject().GetComponent<GamesOverlay>()) overlay->Close();
}

}  // namespace engine
