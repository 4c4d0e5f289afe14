#!/usr/bin/env python3
"""Lays out the track on the platform of scenes/MainMenu.json.

The track is a ring of ROWS: each row is a wall across the platform, from the infield to the
rim, with one doorway (a gate: its checkpoint, posts and radar). The doorway moves from row to
row, so the player steers from one doorway to the next while the turning platform brings the rows
faster and faster.

Every run starts the same way: the platform at its starting angle and the car on the start line,
at the radius of the first row's doorway (the start gate), just past it. The doorways of the
first rows it meets are wide and take in the start line, so a car left alone drives a few
seconds before it meets a wall; what makes the later laps harder comes into play with the run's tickets, in STAGES: barriers that
narrow the doorways, loose obstacles between the rows, and bonus coins on the risky lines. Each
stage is a group of the platform with a `RampStage` component, which brings its objects into play
out of the player's sight once the run has that many tickets.

Run it after changing the layout below; it rewrites the platform's track objects and the
steering's checkpoint list, sizes the gate template's doorway, and leaves every other object of
the scene as it is.

    tools/track/make_track.py [assets/scenes/MainMenu.json]
"""

import json
import math
import sys

# Platform-local angles, degrees about +y (0 is +z, 90 is +x). The platform turns +z towards +x
# and the car sits at 180 degrees when the platform is at its starting angle, so rows reach the
# car in order of decreasing angle; the first row is the start gate, 15 degrees behind the car at
# the start, so the first wall comes 105 degrees (about 2 s) after the start. Each row: its
# angle, its doorway's centre radius and its doorway's clear width from each stage on:
# [(tickets, width), ...], widest first.
ROWS = [
    (-165, 0.55, [(0, 0.36), (8, 0.30), (20, 0.26)]),
    (75, 0.65, [(0, 0.36), (8, 0.30), (20, 0.26)]),
    (-15, 0.79, [(0, 0.32), (8, 0.28), (20, 0.25)]),
    (-105, 0.64, [(0, 0.32), (8, 0.28), (20, 0.25)]),
]
# The widest doorway: the gate template's checkpoint, finish line, posts and radar are sized to
# it; the narrower stages add barriers inside its posts.
DOOR_WIDTH = max(width for _, _, stages in ROWS for _, width in stages)
POST_RADIUS = 0.008
# The walls run from the infield's kerb to just inside the rim.
WALL_INNER = 0.30
WALL_OUTER = 0.995
BLOCK_LENGTH = 0.06
# Loose obstacles: (tickets, template, tag, angle, radius). Tickets 0: on the track from the start.
LOOSE = [
    (0, "Track/Drum", "MetalMade", 135, 0.87),
    (0, "Track/Drum", "MetalMade", -60, 0.38),
    (4, "Track/Cone", "Obstacle", 30, 0.91),
    (4, "Track/Barrel", "Obstacle", -135, 0.36),
    (12, "Track/Barrel", "Obstacle", 120, 0.43),
    (12, "Track/Cone", "Obstacle", 30, 0.50),
    (12, "Track/Drum", "MetalMade", -60, 0.93),
]
# Coins that come back every tenth try (and with the scene at each launch): three, off the middle
# of the doorways the autopilot threads, so a run that steers takes them and the menu takes few.
COINS = [(75, 0.73), (-15, 0.69), (-135, 0.63)]
# Bonus coins, back in every run that reaches their stage: (tickets, angle, radius), on the
# risky lines (far off the line between two doorways, by the kerb).
BONUS = [(12, 130, 0.76), (40, -105, 0.64), (70, 75, 0.65)]


def at(angle, radius, y=0.0):
    a = math.radians(angle)
    return [round(radius * math.sin(a), 5), y, round(radius * math.cos(a), 5)]


def wall(angle, start, end):
    """Barrier blocks along the row's radial line from `start` to `end`."""
    blocks = []
    length = end - start
    if length <= 0.002:
        return blocks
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
    """The rows as they stand from the start, and the barriers each later stage adds."""
    objects, stages = [], {}
    post = DOOR_WIDTH / 2 + 2 * POST_RADIUS
    for i, (angle, door, widths) in enumerate(ROWS, start=1):
        gate = {"template": "Track/Gate", "name": f"Gate{i}", "position": at(angle, door),
                "rotation": [0, angle, 0]}
        walls = {"name": f"Wall{i}",
                 "children": wall(angle, WALL_INNER, door - post) + wall(angle, door + post, WALL_OUTER)}
        objects += [gate, walls]
        wider = DOOR_WIDTH
        for tickets, width in widths:
            # From the last stage's doorway edge inwards to this stage's, on both sides: each
            # stage adds only its own strip, and the earlier ones stay.
            strips = wall(angle, door - wider / 2, door - width / 2) + \
                wall(angle, door + width / 2, door + wider / 2)
            (walls["children"] if tickets == 0 else stages.setdefault(tickets, [])).extend(strips)
            wider = width
    return objects, stages


def loose(stages):
    objects = []
    for n, (tickets, template, tag, angle, radius) in enumerate(LOOSE, start=1):
        item = {"template": template, "name": template.split("/")[1] + str(n), "tag": tag,
                "position": at(angle, radius, 0.02)}
        (objects if tickets == 0 else stages.setdefault(tickets, [])).append(item)
    return objects


def coins(stages):
    for tickets, angle, radius in BONUS:
        stages.setdefault(tickets, []).append(
            {"template": "Track/Coin", "name": "Coin", "position": at(angle, radius, 0.03)})
    return {"name": "Coins", "children": [
        {"template": "Track/Coin", "name": "Coin", "position": at(angle, radius, 0.03)}
        for angle, radius in COINS]}


def stage_groups(stages):
    return [{"name": f"Stage{tickets}", "components": [{"type": "RampStage", "tickets": tickets}],
             "children": stages[tickets]} for tickets in sorted(stages)]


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
    row_objects, stages = rows()
    fixed = loose(stages)
    platform["children"] = kept + [coins(stages)] + row_objects + fixed + stage_groups(stages)
    steering = next(o for o in scene["objects"] if o["name"] == "Steering")
    component = next(c for c in steering["components"] if c["type"] == "Steering")
    component["checkPoints"] = [f"/Base/Platform/Gate{i}/Checkpoint" for i in range(1, len(ROWS) + 1)]
    with open(path, "w") as f:
        json.dump(scene, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
