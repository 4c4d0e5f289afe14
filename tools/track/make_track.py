#!/usr/bin/env python3
"""Lays out the track on the platform of scenes/MainMenu.json.

The track is a ring of ROWS: each row is a wall across the platform, from the infield to the
rim, with one doorway (a gate: its checkpoint, posts and radar). The doorway moves from row to
row, so a car left alone meets a wall within a row or two, and the player must steer from one
doorway to the next; the turning platform brings the rows faster and faster. Between the rows
stand a few loose obstacles and harmless metal drums, and the coins lie on the risky lines: by a
doorway's post, or beside a drum.

Run it after changing the layout below; it rewrites the platform's track objects and the
steering's checkpoint list, sizes the gate template's doorway, and leaves every other object of
the scene as it is.

    tools/track/make_track.py [assets/scenes/MainMenu.json]
"""

import json
import math
import sys

# Platform-local angles, degrees about +y (0 is +z, 90 is +x). The platform turns +z towards +x
# and the car sits at 180 degrees, so rows reach the car in order of decreasing angle.
ROW_ANGLES = [150, 60, -30, -120]
# Radius of each row's doorway (its centre): never two alike in a row, so that a car held at
# one doorway's radius meets the next wall.
DOOR_RADII = [0.47, 0.66, 0.49, 0.69]
# Clear width of a doorway between its posts (world units); the gate template's checkpoint,
# finish line, posts and radar are sized from it too.
DOOR_WIDTH = 0.20
POST_RADIUS = 0.008
# The walls run from the infield's kerb to just inside the rim.
WALL_INNER = 0.30
WALL_OUTER = 0.995
BLOCK_LENGTH = 0.06
# Loose obstacles between the rows: (template, tag, angle, radius).
LOOSE = [
    ("Track/Cone", "Obstacle", 105, 0.87),
    ("Track/Barrel", "Obstacle", 15, 0.36),
    ("Track/Cone", "Obstacle", -75, 0.88),
    ("Track/Barrel", "Obstacle", -165, 0.37),
    ("Track/Drum", "MetalMade", 120, 0.80),
    ("Track/Drum", "MetalMade", 30, 0.78),
    ("Track/Drum", "MetalMade", -60, 0.37),
    ("Track/Drum", "MetalMade", -150, 0.79),
]
# Coins: (angle, radius). Two in doorways, on the line the autopilot takes; the rest on the
# risky lines: by a doorway's post, beside the drums, out in the run-off.
COINS = [
    (156, 0.47), (66, 0.74), (-24, 0.49), (-114, 0.77),
    (118, 0.75), (28, 0.83), (-62, 0.42), (-152, 0.84),
]


def at(angle, radius, y=0.0):
    a = math.radians(angle)
    return [round(radius * math.sin(a), 5), y, round(radius * math.cos(a), 5)]


def wall(row, angle, start, end):
    """Barrier blocks along the row's radial line from `start` to `end`."""
    blocks = []
    length = end - start
    count = max(1, round(length / BLOCK_LENGTH))
    each = length / count
    for i in range(count):
        centre = start + each * (i + 0.5)
        block = {
            "template": "Track/Barrier",
            "name": "Barrier",
            "position": at(angle, centre),
            "rotation": [0, angle, 0],
        }
        if abs(each - BLOCK_LENGTH) > 1e-6:
            block["scale"] = [1, 1, round(each / BLOCK_LENGTH, 4)]
        blocks.append(block)
    return blocks


def rows():
    objects = []
    for i, (angle, door) in enumerate(zip(ROW_ANGLES, DOOR_RADII), start=1):
        gate = {"template": "Track/Gate", "name": f"Gate{i}", "position": at(angle, door),
                "rotation": [0, angle, 0]}
        half = DOOR_WIDTH / 2 + 2 * POST_RADIUS
        walls = {"name": f"Wall{i}",
                 "children": wall(i, angle, WALL_INNER, door - half) +
                 wall(i, angle, door + half, WALL_OUTER)}
        objects += [gate, walls]
    return objects


def loose():
    objects = []
    for n, (template, tag, angle, radius) in enumerate(LOOSE, start=1):
        objects.append({"template": template, "name": template.split("/")[1] + str(n), "tag": tag,
                        "position": at(angle, radius, 0.02)})
    return objects


def coins():
    return {"name": "Coins", "children": [
        {"template": "Track/Coin", "name": "Coin", "position": at(angle, radius, 0.03)}
        for angle, radius in COINS]}


def size_gate(path):
    """Sizes the gate template's doorway: the checkpoint across it, the finish line's checks,
    the posts at its edges and the radar just outside the outer post."""
    with open(path) as f:
        gate = json.load(f)
    post = DOOR_WIDTH / 2 + POST_RADIUS
    for child in gate["children"]:
        if child["name"] == "Checkpoint":
            child["components"][0]["size"] = [0.03, 0.1, DOOR_WIDTH]
        elif child["name"] == "Radar":
            child["position"] = [0.04, 0, round(post + 0.03, 4)]
        elif child["name"] == "Posts":
            for side, z in zip(child["children"], (-post, post)):
                side["position"] = [0, 0, round(z, 4)]
        elif child["name"] == "Finish":
            line, checks = child["children"][0], child["children"][1:]
            line["components"][0]["size"][2] = DOOR_WIDTH
            each = DOOR_WIDTH / len(checks)
            for i, check in enumerate(checks):
                check["position"][2] = round(-DOOR_WIDTH / 2 + each * (i + 0.5), 4)
                check["components"][0]["size"][2] = round(each, 4)
    with open(path, "w") as f:
        json.dump(gate, f, indent=2)
        f.write("\n")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "assets/scenes/MainMenu.json"
    size_gate(path.replace("scenes/MainMenu.json", "templates/Track/Gate.json"))
    with open(path) as f:
        scene = json.load(f)
    base = next(o for o in scene["objects"] if o["name"] == "Base")
    platform = next(o for o in base["children"] if o["name"] == "Platform")
    kept = [c for c in platform["children"] if c["name"] in ("Deck", "Infield")]
    platform["children"] = kept + [coins()] + rows() + loose()
    steering = next(o for o in scene["objects"] if o["name"] == "Steering")
    component = next(c for c in steering["components"] if c["type"] == "Steering")
    component["checkPoints"] = [f"/Base/Platform/Gate{i}/Checkpoint"
                                for i in range(1, len(ROW_ANGLES) + 1)]
    with open(path, "w") as f:
        json.dump(scene, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
