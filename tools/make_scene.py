#!/usr/bin/env python3
"""Writes assets/game.json, the game's scene with every level.

The scene file is the source of truth that the game loads; this script is how we lay the levels
out, so that every zone, enemy and prop sits on its level's path. Run it after changing a level:
    python3 tools/make_scene.py && ./play --check assets/game.json
"""
import json
import math
import os

RESOLUTION = 16

# ---------------------------------------------------------------- path geometry (mirrors the
# engine's Catmull-Rom spline, so positions along the path match what the follower does)


def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return [0.5 * ((2 * p1[i]) + (-p0[i] + p2[i]) * t + (2 * p0[i] - 5 * p1[i] + 4 * p2[i] - p3[i]) * t2
                   + (-p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i]) * t3) for i in range(3)]


class Path:
    def __init__(self, points):
        self.points = points
        n = len(points)

        def at(i):
            if i < 0:
                return [2 * points[0][k] - points[1][k] for k in range(3)]
            if i >= n:
                return [2 * points[n - 1][k] - points[n - 2][k] for k in range(3)]
            return points[i]
        self.samples = [points[0]]
        for i in range(n - 1):
            for k in range(1, RESOLUTION + 1):
                self.samples.append(catmull(at(i - 1), at(i), at(i + 1), at(i + 2), k / RESOLUTION))
        self.cum = [0.0]
        for a, b in zip(self.samples, self.samples[1:]):
            self.cum.append(self.cum[-1] + math.dist(a, b))

    @property
    def length(self):
        return self.cum[-1]

    def at(self, d):
        d = max(0.0, min(d, self.length))
        for i in range(1, len(self.cum)):
            if self.cum[i] >= d:
                seg = self.cum[i] - self.cum[i - 1]
                t = 0 if seg == 0 else (d - self.cum[i - 1]) / seg
                a, b = self.samples[i - 1], self.samples[i]
                return [a[k] + (b[k] - a[k]) * t for k in range(3)]
        return self.samples[-1]

    def direction(self, d):
        a, b = self.at(d - 0.5), self.at(d + 0.5)
        v = [b[k] - a[k] for k in range(3)]
        n = math.hypot(*v) or 1.0
        return [x / n for x in v]

    def yaw(self, d):
        v = self.direction(d)
        return math.degrees(math.atan2(v[0], v[2]))

    def side(self, d, offset):
        """The point `offset` units to the right of the path at distance d."""
        p, v = self.at(d), self.direction(d)
        right = [v[2], 0.0, -v[0]]
        return [p[0] + right[0] * offset, 0.0, p[2] + right[2] * offset]


def r(v):
    return [round(x, 3) for x in v]


# ---------------------------------------------------------------- colours and looks

SKIN = [0.93, 0.75, 0.6]
ENEMY_SHIRT = [0.78, 0.18, 0.16]
ENEMY_PANTS = [0.2, 0.22, 0.35]
HOSTAGE_SHIRT = [0.2, 0.6, 0.9]
CRATE = [0.62, 0.42, 0.22]
BARREL = [0.35, 0.5, 0.3]


def look(shape, color, **extra):
    d = {"shape": shape, "color": color}
    d.update(extra)
    return d


def insects_effect(oid, pos, active=False, rate=40.0):
    return {"id": oid, "active": active, "position": pos,
            "components": [{"type": "ParticleSystem", "playOnAwake": True, "rate": rate,
                            "lifetime": 0.7, "size": 0.09, "color": [0.12, 0.1, 0.05]}]}


# ---------------------------------------------------------------- an enemy

ZONES = [
    # (suffix, tag, position, shape, size, colour, marker body part or None)
    ("head", "Rass", [0, 1.72, 0], "sphere", [0.28, 0, 0], SKIN, 0),
    ("belly", "Kricha", [0, 1.18, 0], "box", [0.62, 0.62, 0.36], ENEMY_SHIRT, 1),
    ("handR", "Yeddroite", [0.46, 1.18, 0], "box", [0.22, 0.62, 0.22], SKIN, None),
    ("handL", "Yedgauche", [-0.46, 1.18, 0], "box", [0.22, 0.62, 0.22], SKIN, None),
    ("legR", "Rjaldroite", [0.17, 0.44, 0], "box", [0.26, 0.88, 0.26], ENEMY_PANTS, 4),
    ("legL", "Rjalgauche", [-0.17, 0.44, 0], "box", [0.26, 0.88, 0.26], ENEMY_PANTS, 5),
]
ZONE_ORDER = ["Rass", "Kricha", "Yeddroite", "Yedgauche", "Rjaldroite", "Rjalgauche"]


def enemy(eid, pos, yaw, speed):
    children = []
    bars = {}
    for suffix, tag, p, shape, size, colour, marker in ZONES:
        zid = f"{eid}_{suffix}"
        shape_look = look("sphere", colour, radius=size[0]) if shape == "sphere" else look("box", colour, size=size)
        comps = [{"type": "Collider", "shape": shape, "size": size if shape == "box" else [size[0], 1, 1],
                  "isTrigger": True},
                 {"type": "DissolveActivator", "duration": 1.0}]
        if marker is not None:
            comps.append({"type": "BodyColliderMarker", "bodyPartIndex": marker, "manager": eid})
        kids = []
        # The insects sit beside the zone, not under it: the zone's pieces vanish before them.
        children.append(insects_effect(f"{zid}_insects", p))
        if suffix == "head":
            # The face sprite is 1.28 units wide at 100 pixels per unit; scaled to fit the head.
            kids.append({"id": f"{eid}_face", "position": [0, 0.02, 0.29], "scale": 0.35,
                         "components": [{"type": "SpriteRenderer"}]})
        children.append({"id": zid, "tag": tag, "position": p, "look": shape_look,
                         "components": comps, "children": kids})
        bars[tag] = {"Body": [zid], "Insect": [f"{zid}_insects"], "mfxActivator": zid}
    return {
        "id": eid, "tag": "Enemy", "position": r(pos), "rotation": [0, round(yaw, 2), 0],
        "components": [
            {"type": "Collider", "shape": "capsule", "center": [0, 1.0, 0], "size": [0.45, 2.0, 1],
             "isTrigger": True},
            {"type": "Animator"},
            {"type": "RagdollManager", "minTimeBetweenHits": 0.15, "blendBackSeconds": 0.45},
            {"type": "Enemy",
             "happyangry": [
                 {"name": "face_happy", "file": "textures/face_happy.png", "width": 128, "height": 128},
                 {"name": "face_angry", "file": "textures/face_angry.png", "width": 128, "height": 128}],
             "dieskeleton": "skeleton", "debrivfx": "debris",
             "Enemyspeed": speed,
             "Bodyinsect": [bars[t] for t in ZONE_ORDER],
             "Faceexpresion": f"{eid}_face"},
        ],
        "children": children,
    }


def hostage(hid, pos, yaw):
    return {
        "id": hid, "position": r(pos), "rotation": [0, round(yaw, 2), 0],
        "components": [{"type": "Animator"}],
        "children": [
            {"id": f"{hid}_body", "tag": "Hostage", "position": [0, 0, 0],
             "look": look("capsule", HOSTAGE_SHIRT, radius=0.42, height=1.8, center=[0, 0.9, 0]),
             "components": [
                 {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "size": [0.42, 1.8, 1],
                  "isTrigger": True},
                 {"type": "Hostage", "Insecteffect": f"{hid}_insects"}],
             "children": [insects_effect(f"{hid}_insects", [0, 1.0, 0], rate=80.0)]},
            {"id": f"{hid}_head", "position": [0, 2.05, 0], "look": look("sphere", SKIN, radius=0.26)},
            # A wide volume that only greets the character as it passes; bullets ignore it.
            {"id": f"{hid}_greet", "position": [0, 0, 0],
             "components": [
                 {"type": "Collider", "shape": "sphere", "center": [0, 1, 0], "size": [3.2, 1, 1],
                  "isTrigger": True},
                 {"type": "Hostage", "Insecteffect": f"{hid}_insects"}]},
        ],
    }


def prop(pid, pos, yaw, kind):
    if kind == "crate":
        size = [1.0, 1.0, 1.0]
        shape_look = look("box", CRATE, size=size, center=[0, 0.5, 0])
    else:
        size = [0.8, 1.2, 0.8]
        shape_look = look("cylinder", BARREL, radius=0.4, height=1.2, center=[0, 0.6, 0])
    return {"id": pid, "position": r(pos), "rotation": [0, round(yaw, 2), 0], "look": shape_look,
            "components": [
                {"type": "Collider", "shape": "box", "center": [0, size[1] / 2, 0], "size": size,
                 "isTrigger": True},
                {"type": "Rigidbody", "isKinematic": True, "mass": 2.0 if kind == "crate" else 1.5},
                {"type": "Rigidbodyactivate"}]}


def zone(zid, path, d, action, enemies=(), width=5.0):
    z = {"id": zid, "position": r(path.at(d)), "rotation": [0, round(path.yaw(d), 2), 0],
         "components": [
             {"type": "Collider", "shape": "box", "center": [0, 1.5, 0], "size": [width, 3.0, 1.0],
              "isTrigger": True},
             {"type": "Gameevent", "Action": action, "Allenemy": list(enemies),
              "Haveenemy": len(enemies) > 0}]}
    return z


# ---------------------------------------------------------------- levels


def wiggle_path(length, amplitude, waves, phase=0.0, rise=0.0):
    pts = []
    n = max(4, int(length / 18))
    for i in range(n + 1):
        z = length * i / n
        x = amplitude * math.sin(2 * math.pi * waves * i / n + phase)
        pts.append([round(x, 2), round(rise * math.sin(math.pi * i / n), 2), round(z, 2)])
    return pts


# Each level: path shape, jumps (distance), stops (distance, enemies (lateral offset, ahead,
# speed)), hostages (stop number, lateral offset), props (stop number, lateral, ahead, kind).
LEVELS = [
    dict(length=150, amp=3, waves=0.5, jumps=[22, 96],
         stops=[(45, [(0.0, 24, 2.2)]), (115, [(-1.6, 25, 2.4), (1.8, 27, 2.2)])],
         hostages=[(0, 3.2)], props=[]),
    dict(length=170, amp=5, waves=1.0, jumps=[20, 100],
         stops=[(42, [(-1.2, 24, 2.6), (1.4, 26, 2.4)]), (130, [(0.0, 25, 2.8), (2.0, 28, 2.5)])],
         hostages=[], props=[(0, 2.6, 14, "crate"), (1, -2.2, 13, "barrel")]),
    dict(length=180, amp=6, waves=1.0, phase=1.0, jumps=[24, 90, 150],
         stops=[(48, [(0.0, 25, 2.8), (-2.0, 27, 2.6)]), (125, [(-1.5, 24, 3.0), (1.5, 25, 2.8)])],
         hostages=[(0, 2.4), (1, 0.0)], props=[]),
    dict(length=200, amp=4, waves=1.5, jumps=[22, 84, 160],
         stops=[(45, [(1.2, 24, 3.0)]), (105, [(-2.0, 25, 2.8), (0.4, 27, 3.1), (2.4, 28, 2.7)]),
                (168, [(0.0, 24, 3.2), (1.8, 26, 3.0)])],
         hostages=[], props=[(1, 1.2, 12, "crate"), (1, -1.0, 15, "crate"), (2, -2.2, 12, "barrel")]),
    dict(length=190, amp=7, waves=0.75, phase=2.0, jumps=[26, 110],
         stops=[(52, [(-1.0, 25, 3.2), (1.5, 27, 3.0)]), (140, [(-2.2, 24, 3.3), (0.0, 26, 3.4), (2.2, 28, 3.0)])],
         hostages=[(0, -3.0), (1, 3.4)], props=[(0, 0.0, 13, "barrel")]),
    dict(length=210, amp=5, waves=1.25, phase=0.5, jumps=[20, 88, 170],
         stops=[(44, [(0.0, 24, 3.4), (-1.8, 26, 3.2)]), (112, [(1.6, 25, 3.5), (-1.2, 27, 3.3)]),
                (176, [(-2.0, 24, 3.6), (0.2, 26, 3.4), (2.2, 28, 3.3)])],
         hostages=[(2, 3.5)], props=[(0, 2.0, 12, "crate"), (2, -0.8, 12, "barrel")]),
]


def scenery(index):
    """What grows beside level `index`'s road, per 10 units on each side; the renderer places it
    off the road and out of the camera's view of each stop (docs/scene-format.md)."""
    return {"seed": index + 1, "trees": round(0.9 + 0.15 * (index % 4), 2),
            "rocks": round(0.5 + 0.1 * (index % 3), 2), "bushes": 0.8,
            "fences": 0.0 if index % 3 == 2 else 0.6}


def build_level(index, layout):
    n = index + 1
    points = wiggle_path(layout["length"], layout["amp"], layout["waves"], layout.get("phase", 0.0))
    path = Path(points)
    lid = f"L{n}"
    children = []
    for j, d in enumerate(layout["jumps"]):
        children.append(zone(f"{lid}_jumpin{j + 1}", path, d, "Injump"))
        children.append(zone(f"{lid}_jumpout{j + 1}", path, d + 9, "Outjump"))
    enemies_by_stop = []
    for s, (d, enemies) in enumerate(layout["stops"]):
        ids = []
        for e, (lateral, ahead, speed) in enumerate(enemies):
            eid = f"{lid}_s{s + 1}_e{e + 1}"
            ids.append(eid)
            pos = path.side(d + ahead, lateral)
            children.append(enemy(eid, pos, path.yaw(d + ahead) + 180.0, speed))
        enemies_by_stop.append(ids)
        children.append(zone(f"{lid}_stop{s + 1}", path, d, "stop", ids))
    for h, (s, lateral) in enumerate(layout["hostages"]):
        d = layout["stops"][s][0] + 25
        # Beside the enemies' starting line, a little off it.
        pos = path.side(d + 1.5, lateral if lateral != 0 else 3.0)
        children.append(hostage(f"{lid}_hostage{h + 1}", pos, path.yaw(d) + 180.0))
    for p, (s, lateral, ahead, kind) in enumerate(layout["props"]):
        d = layout["stops"][s][0] + ahead
        children.append(prop(f"{lid}_prop{p + 1}", path.side(d, lateral), path.yaw(d), kind))
    finish_d = path.length - 8
    finish = zone(f"{lid}_finish", path, finish_d, "Finish", width=8.0)
    finish["look"] = look("box", [1.0, 0.85, 0.2], size=[8.0, 0.05, 1.0], center=[0, 0.03, 0])
    finish["components"].append({"type": "TriggerCall", "tag": "Player", "onEnter": [
        {"object": "gm", "call": "Gamemanager.Gamewin"},
        {"object": "winView", "call": "View.Show"}]})
    children.append(finish)
    level = {"id": lid, "active": False, "children": children}
    start = {"id": f"{lid}_start", "active": False, "children": [zone(f"{lid}_run", path, 0.5, "Run")]}
    spline = {"id": f"{lid}_path", "look": {"shape": "path", "color": [0.85, 0.8, 0.7], "width": 3.0,
                                            "scenery": scenery(index)},
              "components": [{"type": "Spline", "points": points}]}
    # The onboarding pointer shows where to tap at the first stop: its enemies' big zones.
    first_targets = [f"{e}_{zone}" for e in enemies_by_stop[0] for zone in ("belly", "legR", "legL", "head")]
    return level, start, spline, first_targets


def player():
    arm_paths = []
    walkers = []
    children = [
        {"id": "handR", "position": [0.5, 1.35, 0.35], "children": [
            {"id": "swarmR_holder", "active": False, "children": [
                {"id": "swarmR", "components": [{"type": "ParticleSystem", "rate": 60, "lifetime": 0.5,
                                                 "size": 0.08, "color": [0.1, 0.08, 0.04]}]}]}]},
        {"id": "handL", "position": [-0.5, 1.35, 0.35], "children": [
            {"id": "swarmL_holder", "active": False, "children": [
                {"id": "swarmL", "components": [{"type": "ParticleSystem", "rate": 60, "lifetime": 0.5,
                                                 "size": 0.08, "color": [0.1, 0.08, 0.04]}]}]}]},
        {"id": "camera", "position": [0, 4.6, -7.5], "rotation": [14, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 400, "main": True}]},
        {"id": "playerBody", "position": [0, 0, 0],
         "look": look("capsule", [0.3, 0.75, 0.35], radius=0.42, height=1.8, center=[0, 0.9, 0])},
        {"id": "playerHead", "position": [0, 2.0, 0], "look": look("sphere", SKIN, radius=0.27)},
    ]
    for k, side in enumerate([1, -1]):
        ids = []
        for i, (x, y, z) in enumerate([(0.45, 1.6, 0.1), (0.6, 1.3, 0.2), (0.5, 1.0, 0.25), (0.3, 1.2, 0.3)]):
            pid = f"armpath{k + 1}_{i + 1}"
            ids.append(pid)
            children.append({"id": pid, "position": [round(side * x, 2), y, z]})
        wid = f"ant{k + 1}"
        walkers.append(wid)
        # The walker has a field called "type" (its curve), so its component is named by
        # "component".
        children.append({"id": wid, "position": [side * 0.45, 1.6, 0.1],
                         "look": look("sphere", [0.1, 0.08, 0.05], radius=0.07),
                         "components": [{"component": "Dopathmmanager", "type": "CatmullRom",
                                         "delaying": 0.3 + 0.5 * k, "path": ids}]})
        arm_paths.append(ids)
    return {
        "id": "player", "tag": "Player",
        "components": [
            {"type": "Collider", "shape": "capsule", "center": [0, 1.0, 0], "size": [0.5, 2.0, 1],
             "isTrigger": True},
            {"type": "SplineFollower", "followSpeed": 0, "faceDirection": True},
            {"type": "Animator", "events": [
                {"trigger": "Shoot", "time": 0.12, "call": {"object": "player", "call": "TouchToShoot.Shootinsect"}},
                {"trigger": "Shoot", "time": 0.4, "call": {"object": "player", "call": "TouchToShoot.animateinsect"}}]},
            {"type": "Player", "Insects": walkers},
            {"type": "TouchToShoot", "Forvideoads": False, "Fromobject": ["handL", "handR"],
             "mousttiquo": ["swarmL", "swarmR"], "projectile": "bullet", "bulletSpeed": 34.0},
        ],
        "children": children,
    }


def ui(first_targets):
    def view(vid, active, colour, children, rect=None):
        lk = {"shape": "panel", "color": colour}
        if rect:
            lk["rect"] = rect
        return {"id": vid, "active": active, "look": lk,
                "components": [{"type": "View", "showDuration": 0.35}], "children": children}

    def button(bid, name, text, rect, calls):
        return {"id": bid, "look": {"shape": "button", "color": [1.0, 0.78, 0.15]},
                "components": [{"type": "Button", "name": name, "text": text, "rect": rect, "onPress": calls}]}
    return {
        "id": "ui",
        "components": [{"type": "Uimanager", "Gamepanel": "gamePanel", "Gamewin": "winView",
                        "Gamelose": "loseView", "LevelLabel": "levelLabel"}],
        "children": [
            # First, so that the views (drawn in creation order) cover the pointer.
            {"id": "onboarding", "active": False, "children": [
                {"id": "pointer", "look": {"shape": "ring", "color": [1, 1, 1, 0.9]},
                 "components": [{"type": "UiElement", "size": [110, 110]},
                                {"type": "Trackobjectfromscreen", "target": first_targets}]}]},
            view("gamePanel", True, [0, 0, 0, 0], [
                {"id": "levelLabel", "components": [{"type": "Label", "text": "", "fontSize": 72,
                                                     "position": [540, 110]}]}]),
            view("startView", True, [0.05, 0.1, 0.2, 0.45], [
                {"id": "startTitle", "components": [{"type": "Label", "text": "Tap to throw insects!",
                                                     "fontSize": 64, "position": [540, 760]}]},
                button("playButton", "play", "PLAY", [290, 1180, 500, 180], [
                    {"object": "gm", "call": "Gamemanager.Startplaying"},
                    {"object": "startView", "call": "View.Hide"}])]),
            view("winView", False, [0.1, 0.45, 0.15, 0.75], [
                {"id": "winTitle", "components": [{"type": "Label", "text": "Level complete!",
                                                   "fontSize": 80, "position": [540, 760]}]},
                button("nextButton", "next", "NEXT", [290, 1180, 500, 180], [
                    {"object": "gm", "call": "LevelManager.Loadlevel", "arg": False}])]),
            view("loseView", False, [0.55, 0.08, 0.08, 0.75], [
                {"id": "loseTitle", "components": [{"type": "Label", "text": "Level failed",
                                                    "fontSize": 80, "position": [540, 760]}]},
                button("replayButton", "replay", "REPLAY", [290, 1180, 500, 180], [
                    {"object": "gm", "call": "LevelManager.Loadlevel", "arg": True}])]),
        ],
    }


def templates():
    bullet = {"id": "bullet", "tag": "Insect", "look": look("sphere", [0.15, 0.12, 0.05], radius=0.18),
              "components": [
                  {"type": "Collider", "shape": "sphere", "size": [0.35, 1, 1], "isTrigger": True},
                  {"type": "Insectscript", "hitForce": 3.0},
                  {"type": "ParticleSystem", "playOnAwake": True, "rate": 50, "lifetime": 0.35,
                   "size": 0.07, "color": [0.1, 0.08, 0.04]},
                  {"type": "Scaledown", "Timescaledown": 4}]}
    # The burst falls onto the body and lies there in a heap (drawing only: see docs/scene-format.md).
    debris = {"id": "debris", "look": {"gravity": 24.0, "linger": 0.9}, "components": [
        {"type": "ParticleSystem", "playOnAwake": True, "rate": 70, "lifetime": 1.0, "size": 0.14,
         "color": [0.8, 0.2, 0.15]},
        {"type": "Scaledown", "Timescaledown": 2}]}
    bone = [0.95, 0.93, 0.85]
    # One mesh of bones (drawn by the renderer, docs/scene-format.md). The four parts stay as
    # empty anchors, where the skull, ribs and leg bones lie: the game's record names them.
    skeleton = {"id": "skeleton", "look": look("skeleton", bone, size=1.25, center=[0, 0.02, -0.3]),
                "components": [{"type": "Scaledown", "Timescaledown": 3}], "children": [
        {"id": "skeleton_skull", "position": [0, 0.25, 0.3]},
        {"id": "skeleton_ribs", "position": [0, 0.15, -0.4]},
        {"id": "skeleton_bone1", "position": [0.3, 0.06, -1.0], "rotation": [0, 20, 0]},
        {"id": "skeleton_bone2", "position": [-0.3, 0.06, -1.0], "rotation": [0, -20, 0]}]}
    return [bullet, debris, skeleton]


def main():
    levels, starts, splines, first_targets = [], [], [], None
    for i, layout in enumerate(LEVELS):
        level, start, spline, targets = build_level(i, layout)
        levels.append(level)
        starts.append(start)
        splines.append(spline)
        if first_targets is None:
            first_targets = targets
    scene = {
        "comment": "Written by tools/make_scene.py; change the levels there.",
        "objects": [
            {"id": "gm", "components": [
                {"type": "Gamemanager", "Forvideo": False, "Onboarding": "onboarding"},
                {"type": "LevelManager", "Allstartedcube": [s["id"] for s in starts],
                 "Alllevel": [l["id"] for l in levels], "Allspline": [s["id"] for s in splines]},
                {"type": "Lowest_Quality_At_Start"}]},
            {"id": "ground", "tag": "Ground", "position": [0, -0.5, 100],
             "look": look("box", [0.45, 0.7, 0.35], size=[160, 1, 260]),
             "components": [{"type": "Collider", "shape": "box", "size": [160, 1, 260]}]},
            player(),
            ui(first_targets),
        ] + splines + starts + levels,
        "templates": templates(),
    }
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "game.json")
    with open(out, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print(f"wrote {os.path.normpath(out)}: {len(LEVELS)} levels")


if __name__ == "__main__":
    main()
