#!/usr/bin/env python3
"""Writes the demo game's SVG art.

The shapes below are drawn by hand as path data; this script only assembles them, so that
every portrait frame of a character shares exactly the same head, body and colours and the
layers stack without seams. Run it from anywhere:

    python3 content/demo/Resources/Art/make-art.py

Only SVG features the engine's rasteriser draws are used: paths, basic shapes, linear and
radial gradients, transforms, opacity. No text, filters, masks, clip paths or CSS classes.
"""

import math
import os

ART = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Palette
# ---------------------------------------------------------------------------
INK = "#231f33"          # every outline
INK_SOFT = "#3b3552"
WHITE = "#fbf8f2"
GOLD = "#e2b04a"
GOLD_DARK = "#a8772a"
RED = "#c8423b"
MOUTH = "#6b2231"
TONGUE = "#d9707a"
BLUSH = "#ef8f8f"
SWEAT = "#8fd3f4"

written = []


def save(rel, w, h, body, view=None):
    """Writes one SVG file under Art/."""
    path = os.path.join(ART, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    vb = view or f"0 0 {w} {h}"
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="{vb}">\n{body}</svg>\n')
    with open(path, "w") as f:
        f.write(text)
    written.append(rel)


def st(fill="none", stroke=INK, sw=6, extra=""):
    s = f'fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" stroke-linecap="round"'
    return s + (" " + extra if extra else "")


def path(d, fill="none", stroke=INK, sw=6, extra=""):
    return f'<path d="{d}" {st(fill, stroke, sw, extra)}/>\n'


def ellipse(cx, cy, rx, ry, fill="none", stroke=INK, sw=6, extra=""):
    return f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{rx:g}" ry="{ry:g}" {st(fill, stroke, sw, extra)}/>\n'


def circle(cx, cy, r, fill="none", stroke=INK, sw=6, extra=""):
    return f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" {st(fill, stroke, sw, extra)}/>\n'


def rect(x, y, w, h, fill="none", stroke=INK, sw=6, rx=0, extra=""):
    return (f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{rx:g}" '
            f'{st(fill, stroke, sw, extra)}/>\n')


def poly(points, fill="none", stroke=INK, sw=6, extra=""):
    pts = " ".join(f"{x:g},{y:g}" for x, y in points)
    return f'<polygon points="{pts}" {st(fill, stroke, sw, extra)}/>\n'


def line(points, stroke=INK, sw=6, extra=""):
    pts = " ".join(f"{x:g},{y:g}" for x, y in points)
    return f'<polyline points="{pts}" {st("none", stroke, sw, extra)}/>\n'


def group(inner, transform=None, opacity=None):
    attrs = ""
    if transform:
        attrs += f' transform="{transform}"'
    if opacity is not None:
        attrs += f' opacity="{opacity:g}"'
    return f"<g{attrs}>\n{inner}</g>\n"


def lin_grad(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{o:g}" stop-color="{c}"/>' for o, c in stops)
    return (f'<linearGradient id="{gid}" x1="{x1:g}" y1="{y1:g}" x2="{x2:g}" y2="{y2:g}">'
            f"{s}</linearGradient>\n")


def rad_grad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{o:g}" stop-color="{c}"/>' for o, c in stops)
    return f'<radialGradient id="{gid}" cx="{cx:g}" cy="{cy:g}" r="{r:g}">{s}</radialGradient>\n'


def defs(*items):
    return "<defs>\n" + "".join(items) + "</defs>\n"


# ---------------------------------------------------------------------------
# Portraits: 1024 x 1024, the character's bust standing on the bottom edge.
# Eyes sit at y 375, the mouth at y 462, a desk top at y 930.
# ---------------------------------------------------------------------------
P = 1024
EYE_Y = 375
EYE_L, EYE_R = 460, 564
MOUTH_X, MOUTH_Y = 512, 464
FACE = ("M370,340 C370,250 430,196 512,196 C594,196 654,250 654,340 "
        "C654,440 592,524 512,530 C432,524 370,440 370,340 Z")

# Brows per emotion: (inner lift, outer lift) in pixels, positive is down.
BROWS = {
    "normal": (0, 0), "happy": (-8, -6), "surprised": (-22, -18), "shocked": (-22, -18),
    "angry": (16, -10), "sad": (-16, 8), "scared": (-18, 4), "smug": (4, -10),
    "thinking": (6, -4),
}


class Character:
    """One portrait set. Subclasses draw their own hair, clothes and accessories."""
    name = ""
    skin = "#f3cfb3"
    skin_shade = "#dfae90"
    hair = "#5a3a2a"
    hair_shade = "#3f271b"
    iris = "#6b4a2f"
    lashes = False
    emotions = ("normal", "happy", "surprised", "angry")

    # -- pieces every character shares ---------------------------------
    def neck(self):
        return (rect(470, 480, 84, 150, self.skin, INK, 6) +
                path("M473,520 Q512,560 551,520 L551,560 Q512,590 473,560 Z", self.skin_shade, None))

    def torso(self):
        return ""

    def hair_back(self):
        return ""

    def hair_front(self):
        return ""

    def ears(self):
        return (ellipse(372, 380, 22, 34, self.skin, INK, 6) +
                ellipse(652, 380, 22, 34, self.skin, INK, 6))

    def head(self):
        return path(FACE, self.skin, INK, 6)

    def face_extras(self, emotion):
        """Things on the face under the hair: freckles, moustache, scars."""
        return ""

    def over_eyes(self, emotion):
        """Things in front of the eyes: glasses, monocles."""
        return ""

    def nose(self):
        return path("M512,395 Q504,420 516,426", "none", INK_SOFT, 5)

    # -- eyes ------------------------------------------------------------
    def eye(self, cx, side, state):
        """state: open | wide | narrow | sad | happy | half | closed."""
        cy = EYE_Y
        w, h = 24, 28
        out = ""
        inner = 1 if side == "L" else -1   # direction towards the nose
        if state in ("open", "narrow", "sad", "half"):
            out += ellipse(cx, cy, w, h, WHITE, INK, 5)
            out += circle(cx + inner * 2, cy + 4, 16, self.iris, None)
            out += circle(cx + inner * 2, cy + 4, 8, INK, None)
            out += circle(cx + inner * 2 - 6, cy - 3, 5, WHITE, None)
            if state == "open":
                out += path(f"M{cx-w-4},{cy-8} Q{cx},{cy-h-12} {cx+w+4},{cy-8}", "none", INK, 8)
            else:
                # The upper lid comes down: skin covers the top of the eye.
                if state == "narrow":
                    yi, yo = cy - 4, cy - 16
                elif state == "sad":
                    yi, yo = cy - 18, cy - 6
                else:
                    yi, yo = cy + 2, cy + 2
                xi, xo = cx + inner * (w + 6), cx - inner * (w + 6)
                out += poly([(xo, cy - h - 8), (xi, cy - h - 8), (xi, yi), (xo, yo)], self.skin, None)
                out += path(f"M{xo},{yo} L{xi},{yi}", "none", INK, 8)
        elif state == "wide":
            out += ellipse(cx, cy, w + 3, h + 5, WHITE, INK, 5)
            out += circle(cx, cy + 2, 11, self.iris, None)
            out += circle(cx, cy + 2, 5, INK, None)
            out += path(f"M{cx-w-6},{cy-12} Q{cx},{cy-h-18} {cx+w+6},{cy-12}", "none", INK, 7)
        elif state == "happy":
            out += path(f"M{cx-w},{cy+6} Q{cx},{cy-h} {cx+w},{cy+6}", "none", INK, 8)
        elif state == "closed":
            out += path(f"M{cx-w-2},{cy} Q{cx},{cy+14} {cx+w+2},{cy}", "none", INK, 8)
        if self.lashes and state in ("open", "wide"):
            ox = cx - inner * (w + 2)
            out += path(f"M{ox},{cy-12} L{ox - inner*12},{cy-20}", "none", INK, 6)
        return out

    def brows(self, emotion):
        di, do = BROWS.get(emotion, (0, 0))
        y = EYE_Y - 52
        out = ""
        for cx, inner in ((EYE_L, 1), (EYE_R, -1)):
            xi, xo = cx + inner * 26, cx - inner * 30
            out += path(f"M{xo},{y+do} Q{cx},{y-10+(di+do)/2} {xi},{y+di}", "none", self.hair_shade, 12)
        return out

    # -- mouths ----------------------------------------------------------
    def mouth(self, shape):
        x, y = MOUTH_X, MOUTH_Y
        if shape == "line":
            return path(f"M{x-20},{y} Q{x},{y+5} {x+20},{y}", "none", INK, 6)
        if shape == "smile":
            return path(f"M{x-30},{y-8} Q{x},{y+22} {x+30},{y-8}", "none", INK, 6)
        if shape == "smug":
            return path(f"M{x-24},{y+2} Q{x+6},{y+10} {x+30},{y-12}", "none", INK, 6)
        if shape == "frown":
            return path(f"M{x-24},{y+8} Q{x},{y-8} {x+24},{y+8}", "none", INK, 6)
        if shape == "wobble":
            return path(f"M{x-24},{y+6} L{x-12},{y-2} L{x},{y+6} L{x+12},{y-2} L{x+24},{y+6}",
                        "none", INK, 5)
        if shape == "grit":
            return (rect(x - 32, y - 12, 64, 26, WHITE, INK, 5, 8) +
                    path(f"M{x-30},{y+1} L{x+30},{y+1}", "none", INK, 3))
        if shape.startswith("o"):          # o1 small .. o3 big rounded opening
            k = {"o1": (10, 8), "o2": (14, 18), "o3": (18, 24)}[shape]
            return (ellipse(x, y + 4, k[0], k[1], MOUTH, INK, 5) +
                    ellipse(x, y + 4 + k[1] * 0.5, k[0] * 0.6, k[1] * 0.3, TONGUE, None))
        if shape.startswith("t"):          # talk openings t1 small, t2 wide, t3 half
            k = {"t1": (16, 8), "t2": (22, 16), "t3": (19, 4)}[shape]
            return (ellipse(x, y + 2, k[0], k[1], MOUTH, INK, 5) +
                    (ellipse(x, y + 2 + k[1] * 0.45, k[0] * 0.55, k[1] * 0.35, TONGUE, None)
                     if k[1] > 6 else ""))
        if shape.startswith("d"):          # happy open mouths d1..d3 (a D on its back)
            k = {"d1": 18, "d2": 30, "d3": 10}[shape]
            return (path(f"M{x-32},{y-8} Q{x},{y-4} {x+32},{y-8} Q{x+20},{y+k} {x},{y+k} "
                         f"Q{x-20},{y+k} {x-32},{y-8} Z", MOUTH, INK, 5) +
                    (ellipse(x, y + k * 0.62, 12, k * 0.25, TONGUE, None) if k > 12 else ""))
        if shape.startswith("s"):          # shouting with teeth s1..s3
            k = {"s1": 14, "s2": 26, "s3": 8}[shape]
            return (path(f"M{x-34},{y-10} L{x+34},{y-10} Q{x+28},{y+k} {x},{y+k} "
                         f"Q{x-28},{y+k} {x-34},{y-10} Z", MOUTH, INK, 5) +
                    rect(x - 28, y - 10, 56, 7, WHITE, None))
        raise ValueError(shape)

    # Per emotion: eye state, closed mouth, talk mouths, overlay, blush.
    LOOK = {
        "normal":    ("open", "line", ("t1", "t2", "t3"), None, False),
        "happy":     ("open", "smile", ("d1", "d2", "d3"), "sparkle", True),
        "surprised": ("wide", "o1", ("o2", "o3", "o1"), "sweat", False),
        "shocked":   ("wide", "o2", ("o2", "o3", "o1"), "sweat", False),
        "angry":     ("narrow", "grit", ("s1", "s2", "s3"), "vein", False),
        "sad":       ("sad", "frown", ("t1", "t3", "t1"), "tear", False),
        "scared":    ("wide", "wobble", ("o1", "o2", "o1"), "sweat", False),
        "smug":      ("narrow", "smug", ("t1", "t3", "t1"), None, False),
        "thinking":  ("half", "frown", ("t1", "t3", "t1"), None, False),
    }

    def look(self, emotion):
        return self.LOOK[emotion]

    def blush(self):
        return (ellipse(428, 425, 26, 12, BLUSH, None, extra='opacity="0.55"') +
                ellipse(596, 425, 26, 12, BLUSH, None, extra='opacity="0.55"'))

    # -- whole layers ----------------------------------------------------
    def face_layer(self, emotion, eyes=None, mouth=None):
        """The whole head: drawn into the body and again, changed, as blink/talk frames."""
        e_state, m_closed, _, _, blush = self.look(emotion)
        eyes = eyes or e_state
        mouth = mouth or m_closed
        out = self.ears() + self.head()
        out += self.face_extras(emotion)
        if blush:
            out += self.blush()
        out += self.nose()
        out += self.eye(EYE_L, "L", eyes) + self.eye(EYE_R, "R", eyes)
        out += self.mouth(mouth)
        out += self.over_eyes(emotion)
        out += self.hair_front()
        out += self.brows_if_visible(emotion)
        return out

    def brows_if_visible(self, emotion):
        return self.brows(emotion)

    def body_layer(self, emotion, arms=""):
        return (self.hair_back_placed() + self.neck() + self.torso() +
                self.face_placed(emotion) + arms)

    # The head is drawn around fixed eye and mouth lines and then set down onto the neck.
    HEAD_DY = 26

    def hair_back_placed(self):
        hb = self.hair_back()
        return group(hb, f"translate(0,{self.HEAD_DY})") if hb else ""

    def face_placed(self, emotion, eyes=None, mouth=None):
        return group(self.face_layer(emotion, eyes, mouth), f"translate(0,{self.HEAD_DY})")

    def overlay(self, kind):
        if kind == "sweat":
            return path("M700,250 Q724,300 724,318 A24,24 0 0 1 676,318 Q676,300 700,250 Z",
                        SWEAT, INK, 5) + ellipse(692, 312, 6, 9, WHITE, None)
        if kind == "vein":
            d = ("M672,220 Q690,240 712,232 M690,196 Q694,220 718,216 "
                 "M736,240 Q716,246 716,268 M700,270 Q708,250 690,246")
            return path(d, "none", RED, 10)
        if kind == "sparkle":
            return (star4(700, 230, 34, GOLD) + star4(744, 290, 18, GOLD) + star4(318, 250, 22, GOLD))
        if kind == "tear":
            return path(f"M{EYE_R+18},{EYE_Y+30} Q{EYE_R+30},{EYE_Y+62} {EYE_R+22},{EYE_Y+74} "
                        f"Q{EYE_R+8},{EYE_Y+74} {EYE_R+12},{EYE_Y+56} Z", SWEAT, INK, 4)
        return ""

    # The close-up crop: head and shoulders filling the canvas.
    CLOSE_VIEW = "212 130 600 600"
    close_emotions = ()

    def write_set(self, base, emotions, view=None):
        for emo in emotions:
            _, _, talks, ov, _ = self.look(emo)
            save(base + f"{emo}.svg", P, P, self.body_layer(emo), view)
            # Blink: half, closed, half; the last frame is empty so the body's eyes show.
            save(base + f"{emo}_blink1.svg", P, P, self.face_placed(emo, eyes="half"), view)
            save(base + f"{emo}_blink2.svg", P, P, self.face_placed(emo, eyes="closed"), view)
            for i, m in enumerate(talks, 1):
                save(base + f"{emo}_talk{i}.svg", P, P, self.face_placed(emo, mouth=m), view)
            if ov:
                save(base + f"overlay_{ov}.svg", P, P,
                     group(self.overlay(ov), f"translate(0,{self.HEAD_DY})"), view)

    def write(self):
        base = f"Characters/{self.name}/"
        self.write_set(base, self.emotions)
        if self.close_emotions:
            self.write_set(f"Characters/{self.name} Close/", self.close_emotions, self.CLOSE_VIEW)
        self.write_extra(base)
        # The sprite for the wide shot's witness stand and the notes' profile icon.
        neutral = self.body_layer(self.emotions[0])
        stand = (rect(90, 720, 844, 304, "#8a5a3b", INK, 10, 18) +
                 rect(70, 700, 884, 60, "#a46d48", INK, 10, 18) +
                 path("M160,840 L864,840 M160,940 L864,940", "none", "#6e4630", 10))
        save(base + "witness.svg", 320, 320, group(neutral + stand, "scale(0.3125)"))
        save(base + "icon.svg", 256, 256,
             circle(512, 380, 250, "#d8dce8", INK, 8) + neutral,
             view="262 156 500 500")

    def write_extra(self, base):
        pass


def star4(x, y, r, fill):
    k = r * 0.28
    return path(f"M{x},{y-r} Q{x+k},{y-k} {x+r},{y} Q{x+k},{y+k} {x},{y+r} "
                f"Q{x-k},{y+k} {x-r},{y} Q{x-k},{y-k} {x},{y-r} Z", fill, INK, 4)


# -- clothes helpers ----------------------------------------------------------
SHOULDERS = "M222,1030 C222,780 290,668 430,630 L594,630 C734,668 802,780 802,1030 Z"


def suit(jacket, jacket_dark, shirt, tie=None, tie_dark=None):
    out = path(SHOULDERS, jacket, INK, 6)
    out += path("M300,1030 C300,880 310,760 330,720 M724,720 C744,760 724,880 724,1030",
                "none", jacket_dark, 8)
    out += poly([(440, 628), (584, 628), (512, 800)], shirt, INK, 6)
    if tie:
        out += poly([(496, 640), (528, 640), (540, 760), (512, 800), (484, 760)], tie, INK, 5)
        out += poly([(494, 630), (530, 630), (522, 660), (502, 660)], tie_dark or tie, INK, 5)
    # Lapels.
    out += poly([(430, 630), (470, 628), (512, 800), (470, 1030), (420, 1030), (450, 800), (396, 700)],
                jacket_dark, INK, 6)
    out += poly([(594, 630), (554, 628), (512, 800), (554, 1030), (604, 1030), (574, 800), (628, 700)],
                jacket_dark, INK, 6)
    return out


class Aster(Character):
    """Defence attorney, the protagonist."""
    name = "Aster"
    skin = "#f4d2b8"
    skin_shade = "#e0b294"
    hair = "#7a4a2e"
    hair_shade = "#55321e"
    iris = "#3d7a6e"
    lashes = True
    emotions = ("normal", "happy", "surprised", "angry", "thinking", "point", "slam")
    close_emotions = ("normal", "angry", "surprised", "happy")
    JACKET, JACKET_DARK = "#2f6f73", "#214f52"

    def look(self, emotion):
        if emotion == "slam":
            return ("narrow", "s1", ("s1", "s2", "s3"), None, False)
        if emotion == "point":
            return ("open", "line", ("s1", "s2", "s3"), None, False)
        return super().look(emotion)

    def brows(self, emotion):
        return super().brows("angry" if emotion in ("slam", "point") else emotion)

    def body_layer(self, emotion, arms=""):
        if emotion == "point" and not arms:
            arms = self.arms("point")
        return super().body_layer(emotion, arms)

    def hair_back(self):
        return path("M338,340 C330,150 694,150 686,340 L700,560 Q660,592 604,566 L420,566 "
                    "Q364,592 324,560 Z", self.hair, INK, 6)

    def hair_front(self):
        return (path("M360,360 C336,190 436,150 516,152 C610,154 690,200 664,360 L650,318 "
                     "L628,262 Q590,292 566,250 Q540,300 500,252 Q470,296 430,262 L400,300 "
                     "L378,262 Z", self.hair, INK, 6) +
                path("M430,190 Q480,170 540,176", "none", "#9b6744", 10))

    def torso(self):
        out = suit(self.JACKET, self.JACKET_DARK, WHITE, RED, "#9c2f2a")
        # The attorney's badge on the left lapel.
        out += circle(440, 740, 22, GOLD, INK, 5) + star4(440, 740, 12, "#fff1c4")
        return out

    def arms(self, pose):
        """Arms in front of the body for the desk slam, as thick sleeve strokes."""
        J, JD, S = self.JACKET, self.JACKET_DARK, self.skin
        if pose == "raised":
            l = "M300,720 L232,600 L286,470"
            r = "M724,720 L792,600 L738,470"
            hands = (circle(288, 452, 42, S, INK, 6) + circle(736, 452, 42, S, INK, 6))
        elif pose == "swing":
            l = "M300,710 L246,790 L300,860"
            r = "M724,710 L778,790 L724,860"
            hands = (circle(306, 872, 42, S, INK, 6) + circle(718, 872, 42, S, INK, 6))
        elif pose == "point":
            # The right arm thrown out towards the other side of the court, finger first.
            d = "M724,720 L820,650 L880,606"
            out = path(d, "none", INK, 92) + path(d, "none", J, 80)
            out += path(d, "none", JD, 20, extra='opacity="0.6"')
            out += group(rect(0, -22, 30, 44, WHITE, INK, 6, 6), "translate(868,606) rotate(-30)")
            out += group(rect(10, -34, 70, 22, S, INK, 6, 11), "translate(904,600) rotate(-20)")
            out += circle(910, 594, 30, S, INK, 6)
            return out
        else:  # "desk": palms flat on the desk top
            l = "M300,720 Q250,820 250,910"
            r = "M724,720 Q774,820 774,910"
            hands = (ellipse(240, 935, 62, 26, S, INK, 6) + ellipse(784, 935, 62, 26, S, INK, 6))
        out = ""
        for d in (l, r):
            out += path(d, "none", INK, 92) + path(d, "none", J, 80)
            out += path(d, "none", JD, 20, extra='opacity="0.6"')
        return out + hands

    def write_extra(self, base):
        # The desk slam: arms up, swinging down, the hit (with sound and shake), the rebound.
        save(base + "slam_startup1.svg", P, P, self.body_layer("slam", self.arms("raised")))
        save(base + "slam_startup2.svg", P, P, self.body_layer("slam", self.arms("swing")))
        save(base + "slam_startup3.svg", P, P, self.body_layer("slam", self.arms("desk")))
        save(base + "slam_startup4.svg", P, P, self.body_layer("slam", self.arms("desk")))
        impact = ""
        for x0, dx in ((240, -1), (784, 1)):
            for k in range(3):
                a = math.radians(200 + k * 30) if dx < 0 else math.radians(-20 - k * 30)
                x1, y1 = x0 + math.cos(a) * 90, 900 + math.sin(a) * 90
                x2, y2 = x0 + math.cos(a) * 150, 900 + math.sin(a) * 150
                impact += path(f"M{x1:.0f},{y1:.0f} L{x2:.0f},{y2:.0f}", "none", GOLD, 12)
        save(base + "overlay_impact.svg", P, P, impact)
        # The body of the slam emotion at rest keeps the hands on the desk.
        save(base + "slam.svg", P, P, self.body_layer("slam", self.arms("desk")))


class Pip(Character):
    """The assistant: young, cheerful, freckled."""
    name = "Pip"
    skin = "#f7d9c4"
    skin_shade = "#e5b89d"
    hair = "#e0803a"
    hair_shade = "#b65a22"
    iris = "#4f8a3c"
    lashes = True
    emotions = ("normal", "happy", "surprised", "sad")

    def hair_back(self):
        # Two buns behind the head.
        return (circle(372, 210, 70, self.hair, INK, 6) + circle(652, 210, 70, self.hair, INK, 6) +
                path("M350,340 C340,170 684,170 674,340 L670,420 Q640,470 600,450 L424,450 "
                     "Q384,470 354,420 Z", self.hair, INK, 6))

    def hair_front(self):
        return path("M356,372 C330,200 440,160 512,160 C600,160 700,210 668,372 "
                    "C650,300 620,250 560,236 Q540,280 470,290 Q420,296 380,330 Z",
                    self.hair, INK, 6)

    def face_extras(self, emotion):
        out = ""
        for x, y in ((420, 418), (436, 430), (404, 432), (604, 418), (588, 430), (620, 432)):
            out += circle(x, y, 4, "#c98a66", None)
        return out

    def torso(self):
        cardigan, dark = "#5d9c59", "#457843"
        out = path(SHOULDERS, cardigan, INK, 6)
        out += poly([(440, 628), (584, 628), (560, 700), (512, 720), (464, 700)], WHITE, INK, 6)
        out += poly([(440, 628), (512, 660), (470, 700)], WHITE, INK, 5)
        out += poly([(584, 628), (512, 660), (554, 700)], WHITE, INK, 5)
        out += path("M512,720 L512,1030", "none", dark, 8)
        for y in (780, 860, 940):
            out += circle(530, y, 10, GOLD, INK, 4)
        return out


class Dorian(Character):
    """The witness: the mansion's butler, grey and precise."""
    name = "Dorian"
    skin = "#ecc6a8"
    skin_shade = "#d3a685"
    hair = "#9aa0a8"
    hair_shade = "#5f656e"
    iris = "#4a4e6a"
    emotions = ("normal", "happy", "shocked", "angry", "sad")

    def look(self, emotion):
        if emotion == "happy":
            return ("narrow", "smug", ("t1", "t3", "t1"), None, False)
        return super().look(emotion)

    def hair_back(self):
        return path("M358,330 C350,180 674,180 666,330 Q662,372 640,380 L384,380 Q362,372 358,330 Z",
                    self.hair, INK, 6)

    def hair_front(self):
        return (path("M360,350 C340,200 440,168 520,170 C620,172 690,220 664,350 "
                     "C650,280 600,232 520,240 C470,244 430,230 400,270 Z", self.hair, INK, 6) +
                path("M420,215 Q500,190 600,220 M440,240 Q520,214 620,246", "none", "#c3c8ce", 6))

    def face_extras(self, emotion):
        # Moustache and the lines of age.
        return (path("M470,440 Q490,428 512,440 Q534,428 554,440 Q548,452 512,448 Q476,452 470,440 Z",
                     self.hair, INK, 5) +
                path("M420,470 Q430,490 446,496 M604,470 Q594,490 578,496", "none", self.skin_shade, 5))

    def over_eyes(self, emotion):
        # A monocle on his left eye (the right side of the picture).
        return (circle(EYE_R, EYE_Y, 38, "none", GOLD_DARK, 7) +
                path(f"M{EYE_R+36},{EYE_Y+12} Q{EYE_R+70},{EYE_Y+120} {EYE_R+40},{EYE_Y+260}",
                     "none", GOLD_DARK, 4))

    def torso(self):
        out = suit("#26232f", "#15131c", WHITE)
        # Bow tie and waistcoat.
        out += poly([(512, 650), (470, 630), (470, 672)], INK, INK, 4)
        out += poly([(512, 650), (554, 630), (554, 672)], INK, INK, 4)
        out += circle(512, 650, 10, INK_SOFT, INK, 4)
        out += poly([(470, 700), (554, 700), (540, 800), (512, 800), (484, 800)], "#6a4b7a", INK, 5)
        return out


class Victor(Character):
    """The prosecutor: silver hair, glasses, a maroon suit."""
    name = "Victor"
    skin = "#efcfb6"
    skin_shade = "#d6ab8e"
    hair = "#d5d9e4"
    hair_shade = "#8d93a8"
    iris = "#6a3a5a"
    emotions = ("normal", "smug", "shocked", "angry")
    close_emotions = ("normal", "smug", "shocked", "angry")

    def hair_back(self):
        return path("M334,330 C320,140 704,140 690,330 L716,600 Q680,640 630,600 L394,600 "
                    "Q344,640 308,600 Z", self.hair, INK, 6)

    def hair_front(self):
        return (path("M354,380 C330,170 470,140 560,150 C660,160 700,230 670,380 "
                     "C660,300 640,250 590,230 C520,290 440,250 400,300 Q372,330 354,380 Z",
                     self.hair, INK, 6) +
                path("M470,180 C520,170 560,180 600,200", "none", WHITE, 8))

    def over_eyes(self, emotion):
        frame = "#7b2d3a"
        out = rect(EYE_L - 40, EYE_Y - 28, 80, 58, "none", frame, 7, 14)
        out += rect(EYE_R - 40, EYE_Y - 28, 80, 58, "none", frame, 7, 14)
        out += path(f"M{EYE_L+40},{EYE_Y-6} Q512,{EYE_Y-20} {EYE_R-40},{EYE_Y-6}", "none", frame, 7)
        out += path(f"M{EYE_L-40},{EYE_Y-10} L374,{EYE_Y-16} M{EYE_R+40},{EYE_Y-10} L650,{EYE_Y-16}",
                    "none", frame, 6)
        out += path(f"M{EYE_L-24},{EYE_Y-14} L{EYE_L-6},{EYE_Y-20}", "none", WHITE, 5,
                    extra='opacity="0.8"')
        return out

    def torso(self):
        out = suit("#7e2a3b", "#5b1c2a", WHITE)
        # A cravat instead of a tie.
        out += path("M480,640 Q512,620 544,640 Q560,700 512,740 Q464,700 480,640 Z", "#f0ecf6", INK, 5)
        out += path("M500,660 Q512,690 524,660", "none", "#b9b3c9", 4)
        out += circle(512, 700, 9, GOLD, INK, 4)
        return out


class Judge(Character):
    """The judge: bald crown, white beard, black robe."""
    name = "Judge"
    skin = "#efc7a7"
    skin_shade = "#d6a583"
    hair = "#f2f0ea"
    hair_shade = "#a7a39a"
    iris = "#4b3a2a"
    emotions = ("normal", "happy", "surprised", "angry")

    def hair_back(self):
        return ""

    def hair_front(self):
        # Side tufts only: the crown is bald.
        return (path("M366,390 C340,330 350,270 384,250 C392,300 400,340 392,400 Z", self.hair, INK, 6) +
                path("M658,390 C684,330 674,270 640,250 C632,300 624,340 632,400 Z", self.hair, INK, 6) +
                path("M470,230 Q512,214 556,230", "none", "#fff6ea", 10, extra='opacity="0.7"'))

    def face_extras(self, emotion):
        return path("M398,440 C400,560 460,620 512,620 C564,620 624,560 626,440 "
                    "C600,500 570,500 540,488 Q512,500 484,488 C454,500 424,500 398,440 Z",
                    self.hair, INK, 6)

    def mouth(self, shape):
        # The mouth sits a little lower, inside the beard.
        return group(super().mouth(shape), "translate(0,14)")

    def face_layer(self, emotion, eyes=None, mouth=None):
        out = super().face_layer(emotion, eyes, mouth)
        # Moustache over the mouth.
        return out + path("M456,470 Q484,446 512,462 Q540,446 568,470 Q540,480 512,472 "
                          "Q484,480 456,470 Z", self.hair, INK, 5)

    def torso(self):
        out = path(SHOULDERS, "#1f1d26", INK, 6)
        out += path("M340,1030 C350,860 380,720 420,660 M684,1030 C674,860 644,720 604,660",
                    "none", "#35323f", 10)
        out += poly([(452, 628), (572, 628), (512, 700)], WHITE, INK, 5)
        out += path("M512,700 L512,1030", "none", "#35323f", 8)
        return out


class Wren(Character):
    """The defendant: a young painter held in detention."""
    name = "Wren"
    skin = "#e8bf9c"
    skin_shade = "#cd9d7a"
    hair = "#2c2838"
    hair_shade = "#17141f"
    iris = "#5a6a8a"
    emotions = ("normal", "happy", "sad", "scared")

    def hair_back(self):
        return path("M340,340 C320,150 704,150 684,340 L690,480 L334,480 Z", self.hair, INK, 6)

    def hair_front(self):
        return path("M352,380 C320,210 420,146 520,148 C630,150 704,220 672,380 L652,300 "
                    "L640,330 L616,262 L596,300 L566,250 L540,292 L508,246 L482,296 L452,256 "
                    "L430,300 L404,262 L388,330 Z", self.hair, INK, 6)

    def torso(self):
        grey, dark = "#8a8f9c", "#676b78"
        out = path(SHOULDERS, grey, INK, 6)
        # The hood around the neck and its strings.
        out += path("M400,640 Q512,720 624,640 Q640,600 600,600 Q512,660 424,600 Q384,600 400,640 Z",
                    dark, INK, 6)
        out += path("M480,680 L472,800 M544,680 L552,800", "none", WHITE, 6)
        out += path("M350,900 L674,900 L660,1030 L364,1030 Z", dark, INK, 6)
        # A smear of paint on the sleeve: he paints.
        out += path("M690,820 Q720,800 740,830 Q720,850 700,845 Z", "#4a8fd1", None)
        return out


CHARACTERS = [Aster(), Pip(), Dorian(), Victor(), Judge(), Wren()]


def write_characters():
    save("Characters/empty.svg", P, P, "")
    for c in CHARACTERS:
        c.write()



# ---------------------------------------------------------------------------
# Locations: 1920 x 1080. Thinner outlines than the portraits so people stand out.
# ---------------------------------------------------------------------------
W, H = 1920, 1080
LW = 4


def rnd(seed):
    """A small deterministic generator so redrawn files stay identical."""
    state = [seed * 2654435761 % 4294967296 or 1]

    def nxt():
        state[0] = (state[0] * 1664525 + 1013904223) % 4294967296
        return state[0] / 4294967296
    return nxt


def window_skyline(x, y, w, h, sky_top, sky_bottom, gid):
    out = defs(lin_grad(gid, [(0, sky_top), (1, sky_bottom)]))
    out += rect(x, y, w, h, f"url(#{gid})", INK, 8)
    r = rnd(7)
    bx = x + 6
    while bx < x + w - 6:
        bw = 40 + r() * 60
        bh = h * (0.25 + r() * 0.35)
        bw = min(bw, x + w - 6 - bx)
        out += rect(bx, y + h - bh, bw, bh - 4, "#4b3f6b", None)
        for wy in range(int(y + h - bh + 14), int(y + h - 20), 26):
            for wx in range(int(bx + 8), int(bx + bw - 12), 18):
                if r() < 0.4:
                    out += rect(wx, wy, 8, 12, "#ffd88a", None)
        bx += bw + 4
    # Mullions.
    out += path(f"M{x + w/2},{y} L{x + w/2},{y + h} M{x},{y + h*0.45} L{x + w},{y + h*0.45}",
                "none", "#6e4a33", 14)
    out += rect(x, y, w, h, "none", "#6e4a33", 16)
    out += rect(x - 20, y + h, w + 40, 24, "#8a5a3b", INK, LW)
    return out


def books(x, y, w, h, seed):
    r = rnd(seed)
    cols = ["#b94a48", "#3f6e9a", "#d7a84a", "#4f8a5a", "#7a4f8e", "#c7c0b0", "#2f4a5e"]
    out = ""
    bx = x
    while bx < x + w - 14:
        bw = 18 + r() * 22
        bh = h * (0.65 + r() * 0.35)
        if bx + bw > x + w:
            break
        out += rect(bx, y + h - bh, bw, bh, cols[int(r() * len(cols))], INK, 3)
        bx += bw + 2
    return out


def write_office():
    out = defs(lin_grad("wall", [(0, "#efe3cc"), (1, "#dccaa8")]),
               lin_grad("floor", [(0, "#9a6a46"), (1, "#6f4a31")]))
    out += rect(0, 0, W, 760, "url(#wall)", None)
    out += rect(0, 700, W, 130, "#a4744f", INK, LW)
    for x in range(0, W, 160):
        out += rect(x + 16, 716, 128, 98, "none", "#7d5538", 5)
    out += rect(0, 826, W, 254, "url(#floor)", None)
    for y in (880, 950, 1030):
        out += path(f"M0,{y} L{W},{y}", "none", "#5e3d28", 4)
    out += path(f"M0,826 L{W},826", "none", INK, LW)
    # Bookshelf.
    out += rect(120, 140, 460, 690, "#7a4e33", INK, LW)
    out += rect(140, 160, 420, 650, "#5a3824", None)
    for i, y in enumerate((160, 320, 480, 640)):
        out += books(150, y + 10, 400, 140, i + 1)
        out += rect(132, y + 150, 436, 16, "#8e5d3e", INK, 3)
    # Window onto the city at dusk.
    out += window_skyline(1160, 150, 560, 420, "#7a5c9e", "#f6b26b", "dusk")
    # Framed certificate with a seal.
    out += rect(700, 210, 300, 210, "#d7a84a", INK, LW)
    out += rect(720, 230, 260, 170, WHITE, INK, 3)
    for y in (265, 295, 325):
        out += path(f"M750,{y} L950,{y}", "none", "#b9b0a0", 6)
    out += circle(900, 365, 22, RED, INK, 3)
    # Desk with lamp and papers, to the right.
    out += poly([(1240, 760), (1920, 760), (1920, 800), (1200, 800)], "#8a5a3b", INK, LW)
    out += rect(1220, 800, 700, 280, "#6e4630", INK, LW)
    out += rect(1270, 840, 240, 90, "#7d5538", INK, 3)
    out += circle(1390, 885, 8, GOLD, INK, 2)
    out += poly([(1560, 740), (1680, 730), (1690, 760), (1570, 770)], WHITE, INK, 3)
    out += path("M1760,760 L1760,640 L1720,600", "none", INK_SOFT, 10)
    out += poly([(1680, 560), (1780, 560), (1760, 620), (1700, 620)], "#3f6e9a", INK, LW)
    out += ellipse(1760, 762, 40, 10, INK_SOFT, INK, 3)
    # Plant.
    out += poly([(160, 900), (280, 900), (262, 1040), (178, 1040)], "#c2603f", INK, LW)
    for a in (-60, -30, 0, 30, 60):
        t = math.radians(a - 90)
        out += path(f"M220,900 Q{220 + math.cos(t)*60:.0f},{880 + math.sin(t)*40:.0f} "
                    f"{220 + math.cos(t)*120:.0f},{900 + math.sin(t)*150:.0f}", "none", "#4f8a5a", 22)
    save("Locations/Office.svg", W, H, out)


def write_street():
    out = defs(lin_grad("sky", [(0, "#6b5a9a"), (0.55, "#e98a6a"), (1, "#ffcf8a")]))
    out += rect(0, 0, W, 820, "url(#sky)", None)
    r = rnd(3)
    x = 0
    while x < W:
        w = 120 + r() * 160
        h = 260 + r() * 260
        out += rect(x, 820 - h, w, h, "#9c86b8", None)
        x += w
    x = -40
    k = 0
    while x < W:
        w = 260 + r() * 140
        h = 420 + r() * 240
        col = ["#6d5a7e", "#7e5f5a", "#5a6a7e"][k % 3]
        out += rect(x, 820 - h, w, h, col, INK, LW)
        for wy in range(int(820 - h + 40), 760, 90):
            for wx in range(int(x + 30), int(x + w - 60), 80):
                lit = r() < 0.5
                out += rect(wx, wy, 44, 56, "#ffd88a" if lit else "#3f3550", INK, 3)
        x += w + 20
        k += 1
    # A shop front with a striped awning.
    out += rect(1240, 560, 520, 260, "#efe3cc", INK, LW)
    out += rect(1290, 620, 260, 200, "#ffe6a8", INK, LW)
    out += rect(1600, 640, 110, 180, "#7a4e33", INK, LW)
    for i in range(8):
        out += poly([(1220 + i * 70, 500), (1290 + i * 70, 500), (1290 + i * 70, 560), (1220 + i * 70, 560)],
                    RED if i % 2 == 0 else WHITE, INK, 3)
    out += rect(1320, 460, 380, 40, "#2f4a5e", INK, LW)
    # Pavement, kerb, road.
    out += rect(0, 820, W, 120, "#b7b0a8", INK, LW)
    for x in range(0, W, 180):
        out += path(f"M{x},820 L{x - 40},940", "none", "#9d968e", 4)
    out += rect(0, 940, W, 20, "#8d867e", INK, LW)
    out += rect(0, 960, W, 120, "#5c5a66", None)
    for x in range(40, W, 260):
        out += rect(x, 1010, 140, 14, "#e8e2c8", None)
    # Street lamp.
    out += rect(330, 420, 20, 400, "#3a3446", INK, 3)
    out += circle(340, 400, 46, "#fff1b0", INK, LW)
    out += circle(340, 400, 90, "#fff1b0", None, extra='opacity="0.25"')
    save("Locations/Street.svg", W, H, out)


def write_mansion():
    out = defs(lin_grad("mwall", [(0, "#3f5a4a"), (1, "#5d7a64")]))
    out += rect(0, 0, W, 800, "url(#mwall)", None)
    for x in range(60, W, 300):
        out += rect(x, 100, 200, 260, "none", "#c9b27a", 5, 6)
    # Portraits on the wall.
    # Hung low enough that the profile gauge at the top left leaves the red one's face free.
    for x, col in ((160, "#8a3b3b"), (1560, "#3b4f8a")):
        out += rect(x, 260, 200, 260, GOLD, INK, LW)
        out += rect(x + 20, 280, 160, 220, col, INK, 3)
        out += circle(x + 100, 360, 40, "#e9c6a6", INK, 3)
        out += path(f"M{x+40},500 Q{x+100},410 {x+160},500 Z", INK_SOFT, INK, 3)
    # Grand staircase.
    for i in range(8):
        y = 460 + i * 42
        inset = 300 - i * 30
        out += rect(W/2 - 360 + inset/2 - 150 + 150, y, 720 - inset + 0, 42, "#c9b9a0", INK, 3) \
            if False else rect(660 - i * 30, y, 600 + i * 60, 42, "#c9b9a0", INK, 3)
    out += poly([(900, 460), (1020, 460), (1060, 796), (860, 796)], "#a8323a", None)
    # Small muddy footprints going up the carpet (the hall's examination speaks of them).
    for k, (fx, fy) in enumerate([(936, 772), (984, 738), (939, 694), (981, 654), (942, 610),
                                  (978, 570), (945, 528)]):
        out += ellipse(fx, fy, 13 - k, 7 - k * 0.4, "#4a3024", None, extra='opacity="0.85"')
    out += path("M630,460 L520,800 M1290,460 L1400,800", "none", "#7a4e33", 18)
    out += rect(600, 380, 720, 80, "#7a4e33", INK, LW)
    for x in range(620, 1320, 40):
        out += rect(x, 330, 12, 50, "#c9b27a", INK, 2)
    out += rect(600, 320, 720, 16, "#8e5d3e", INK, 3)
    # Columns.
    for x in (420, 1440):
        out += rect(x, 60, 70, 740, "#efe3cc", INK, LW)
        for k in range(3):
            out += path(f"M{x + 18 + k*17},80 L{x + 18 + k*17},780", "none", "#d3c4a6", 4)
        out += rect(x - 16, 40, 102, 34, "#efe3cc", INK, LW)
        out += rect(x - 16, 770, 102, 34, "#efe3cc", INK, LW)
    # Chandelier.
    out += path("M960,0 L960,120", "none", GOLD_DARK, 8)
    out += path("M820,170 Q960,260 1100,170", "none", GOLD, 12)
    out += ellipse(960, 150, 60, 34, GOLD, INK, LW)
    for x in (820, 890, 960, 1030, 1100):
        out += rect(x - 7, 120, 14, 44, WHITE, INK, 2)
        out += ellipse(x, 110, 9, 14, "#ffd05a", None)
    # Checkered floor in perspective.
    out += rect(0, 800, W, 280, "#e8e0d0", None)
    rows = [800, 840, 890, 950, 1020, 1090]
    for j in range(len(rows) - 1):
        y0, y1 = rows[j], rows[j + 1]
        for i in range(-12, 13):
            x0a = 960 + i * 150 * (1 + (y0 - 800) / 300)
            x1a = 960 + (i + 1) * 150 * (1 + (y0 - 800) / 300)
            x0b = 960 + i * 150 * (1 + (y1 - 800) / 300)
            x1b = 960 + (i + 1) * 150 * (1 + (y1 - 800) / 300)
            if (i + j) % 2 == 0:
                out += poly([(x0a, y0), (x1a, y0), (x1b, y1), (x0b, y1)], "#2f3a36", None)
    out += path(f"M0,800 L{W},800", "none", INK, LW)
    save("Locations/Mansion Hall.svg", W, H, out)


def tree(x, y, s, col="#4f8a5a", dark="#3c6e46", light="#6fae6a"):
    out = rect(x - 14 * s, y - 40 * s, 28 * s, 160 * s, "#7a4e33", INK, LW)
    for dx, dy, r in ((-60, -80, 80), (50, -90, 90), (0, -170, 100), (-20, -60, 70)):
        out += circle(x + dx * s, y + dy * s, r * s, col, INK, LW)
    out += circle(x + 30 * s, y - 190 * s, 40 * s, light, None, extra='opacity="0.6"')
    return out


def fountain(x, y, water="#8fd3f4", stone="#d8d2c4"):
    out = ellipse(x, y + 90, 260, 50, stone, INK, LW)
    out += ellipse(x, y + 80, 230, 36, water, INK, 3)
    out += rect(x - 24, y - 60, 48, 140, stone, INK, LW)
    out += ellipse(x, y - 60, 110, 24, stone, INK, LW)
    out += ellipse(x, y - 66, 90, 14, water, None)
    out += path(f"M{x},{y-140} Q{x-60},{y-120} {x-96},{y-60} M{x},{y-140} Q{x+60},{y-120} {x+96},{y-60}",
                "none", water, 10)
    out += rect(x - 8, y - 150, 16, 80, stone, INK, 3)
    out += path(f"M{x-100},{y-50} Q{x-150},{y} {x-170},{y+70} M{x+100},{y-50} Q{x+150},{y} {x+170},{y+70}",
                "none", water, 8, extra='opacity="0.8"')
    return out


FOUNTAIN_X = 1400


def garden(night=False):
    if night:
        sky = [(0, "#0e1230"), (1, "#2a3a6a")]
        grass, hedge, hedge_dark, path_col = "#2a4a3a", "#1f3d30", "#173026", "#5a5a6a"
    else:
        sky = [(0, "#7fc0ea"), (1, "#d9f0fb")]
        grass, hedge, hedge_dark, path_col = "#79b86a", "#4f8a5a", "#3c6e46", "#e3d3b0"
    out = defs(lin_grad("gsky", sky))
    out += rect(0, 0, W, 700, "url(#gsky)", None)
    if night:
        out += defs(rad_grad("moon", [(0, "#fffbe0"), (0.35, "#fff3b0"), (1, "#2a3a6a")]))
        out += circle(1500, 200, 220, "url(#moon)", None, extra='opacity="0.6"')
        out += circle(1500, 200, 80, "#fff6cc", INK, LW)
        r = rnd(11)
        for _ in range(40):
            out += circle(r() * W, r() * 520, 2 + r() * 2, WHITE, None, extra='opacity="0.8"')
    else:
        for cx, cy in ((300, 160), (1300, 110), (1700, 220)):
            for dx, rr in ((-60, 50), (0, 70), (60, 50)):
                out += circle(cx + dx, cy, rr, WHITE, None, extra='opacity="0.9"')
    light = "#2f5a44" if night else "#6fae6a"
    out += tree(180, 560, 1.4, hedge, hedge_dark, light) + tree(1760, 540, 1.6, hedge, hedge_dark, light)
    out += rect(0, 560, W, 160, hedge, INK, LW)
    for x in range(0, W, 120):
        out += circle(x + 60, 566, 60, hedge, INK, LW)
    out += rect(0, 560, W, 160, hedge, None)
    out += rect(0, 700, W, 380, grass, INK, LW)
    # The fountain stands to the right so that whoever waits in the garden stands clear of it.
    out += poly([(1300, 700), (1500, 700), (1760, 1080), (900, 1080)], path_col, INK, LW)
    out += fountain(FOUNTAIN_X, 640, "#3a5a8a" if night else "#8fd3f4", "#8a8aa0" if night else "#d8d2c4")
    r = rnd(5)
    cols = ["#e06a7a", "#f2c14e", "#c77dd6", "#ff9a5a"]
    for _ in range(70):
        x = r() * W
        y = 760 + r() * 300
        if abs(x - (FOUNTAIN_X - 80)) < 260 + (y - 700) * 0.9:
            continue
        c = cols[int(r() * len(cols))]
        out += circle(x, y, 10 + r() * 8, "#3d4a66" if night else c, INK, 3)
    return out


def write_garden():
    save("Locations/Garden.svg", W, H, garden(False))


def write_detention():
    out = defs(lin_grad("dwall", [(0, "#a9b3bf"), (1, "#8c97a5")]))
    out += rect(0, 0, W, H, "url(#dwall)", None)
    # The far room behind the glass: a door with a barred window.
    out += rect(780, 200, 360, 640, "#6c7684", INK, LW)
    out += rect(860, 260, 200, 160, "#3f4654", INK, LW)
    for x in range(880, 1060, 36):
        out += rect(x, 260, 10, 160, "#aab2bf", INK, 2)
    out += circle(1090, 560, 16, GOLD, INK, 3)
    for y in range(120, 820, 120):
        out += path(f"M0,{y} L{W},{y}", "none", "#9aa4b1", 4)
    out += rect(0, 820, W, 260, "#6e7785", None)
    # Partition frame and counter on our side.
    out += rect(0, 0, 120, H, "#4d5563", INK, LW)
    out += rect(1800, 0, 120, H, "#4d5563", INK, LW)
    out += rect(0, 0, W, 70, "#4d5563", INK, LW)
    out += rect(0, 860, W, 220, "#5a6270", INK, LW)
    out += rect(0, 840, W, 30, "#7d8593", INK, LW)
    # The intercom phone on the frame.
    out += rect(1820, 420, 80, 160, "#2f333d", INK, LW)
    out += path("M1860,580 Q1880,700 1840,760", "none", INK, 8)
    out += rect(1816, 360, 50, 110, "#1f222a", INK, LW, 16)
    save("Locations/Detention Centre.svg", W, H, out)
    # Glass in front of the occupant, to lay over the portrait.
    glass = rect(120, 70, 1680, 790, "#cfe8f5", None, extra='opacity="0.16"')
    for x in (300, 420, 1400, 1480):
        glass += poly([(x, 70), (x + 60, 70), (x - 240, 860), (x - 300, 860)], WHITE, None,
                      extra='opacity="0.18"')
    for cx in range(880, 1060, 30):
        glass += circle(cx, 800, 6, "#3f4654", None)
    save("Locations/Detention Glass.svg", W, H, glass)


def write_cg():
    out = garden(True)
    # A dropped lantern, its glass broken, and a knife glinting on the path.
    out += group(rect(-40, -60, 80, 110, "#c9a24a", INK, LW) + rect(-30, -48, 60, 84, "#fff2b0", INK, 3,
                 extra='opacity="0.7"') + path("M-30,-80 Q0,-120 30,-80", "none", INK, 6),
                 "translate(760,930) rotate(-70)")
    for dx, dy in ((-80, 30), (-50, 60), (-110, 70), (-20, 80)):
        out += poly([(760 + dx, 960 + dy), (775 + dx, 950 + dy), (770 + dx, 975 + dy)], "#fff2b0", INK, 2)
    out += group(poly([(0, -10), (180, -4), (210, 0), (180, 4), (0, 10)], "#d8dce8", INK, LW) +
                 rect(-90, -16, 90, 32, "#4a2f22", INK, LW, 8) + star4(190, -14, 22, WHITE),
                 "translate(1130,960) rotate(-12)")
    # Someone slipping away through the hedge.
    out += path("M1640,700 L1640,560 Q1640,470 1700,470 Q1760,470 1760,560 L1760,700 Z", "#0a0c1c", None)
    out += circle(1700, 430, 46, "#0a0c1c", None)
    out += path("M1650,700 L1620,860 M1750,700 L1790,850", "none", "#0a0c1c", 40)
    save("Scenes/Moonlit Garden.svg", W, H, out)


def write_locations():
    write_office()
    write_street()
    write_mansion()
    write_garden()
    write_detention()
    write_cg()



# ---------------------------------------------------------------------------
# Courtroom. The panorama is three 1920-wide seats: defence | witness | prosecution.
# Desks are separate foreground pictures drawn in front of the portraits; their top
# surface runs from y 940 to 985, where a portrait standing on the bottom edge rests its
# hands (portrait y 930).
# ---------------------------------------------------------------------------
PANO = 5760
WOOD, WOOD_DARK, WOOD_LIGHT = "#8a5a3b", "#6e4630", "#a46d48"


def scales(x, y, s, col=GOLD, base=True):
    out = rect(x - 6 * s, y - 120 * s, 12 * s, 220 * s, col, INK, LW)
    out += path(f"M{x - 130*s},{y - 100*s} L{x + 130*s},{y - 100*s}", "none", col, 12 * s)
    out += circle(x, y - 124 * s, 16 * s, col, INK, LW)
    for dx in (-130, 130):
        px = x + dx * s
        out += path(f"M{px},{y - 100*s} L{px - 50*s},{y} M{px},{y - 100*s} L{px + 50*s},{y}",
                    "none", INK_SOFT, 4)
        out += path(f"M{px - 60*s},{y} Q{px},{y + 50*s} {px + 60*s},{y} Z", col, INK, LW)
    if base:
        out += rect(x - 70 * s, y + 100 * s, 140 * s, 24 * s, col, INK, LW)
    return out


def court_wall(x0, w, accent):
    out = rect(x0, 0, w, 620, "#e6d9bf", None)
    # Tall arched windows.
    for x in range(int(x0) + 180, int(x0 + w) - 200, 520):
        out += path(f"M{x},560 L{x},200 Q{x + 110},80 {x + 220},200 L{x + 220},560 Z", "#bcd6e6", INK, LW)
        out += path(f"M{x + 110},120 L{x + 110},560 M{x},340 L{x + 220},340", "none", "#8e9aa6", 8)
        out += rect(x - 20, 560, 260, 24, "#d3c4a6", INK, LW)
    # Wood panelling below.
    out += rect(x0, 620, w, 460, WOOD, None)
    out += rect(x0, 600, w, 30, WOOD_LIGHT, INK, LW)
    for x in range(int(x0) + 20, int(x0 + w), 240):
        out += rect(x, 660, 200, 260, "none", WOOD_DARK, 6, 6)
    out += rect(x0, 930, w, 150, "#5e3d28", None)
    # A banner in the seat's colour.
    return out


def banner(x, col, dark):
    out = poly([(x - 90, 60), (x + 90, 60), (x + 90, 460), (x, 520), (x - 90, 460)], col, INK, LW)
    out += poly([(x - 60, 90), (x + 60, 90), (x + 60, 430), (x, 476), (x - 60, 430)], "none", dark, 6)
    out += rect(x - 110, 44, 220, 22, GOLD, INK, LW)
    return out


def desk(x, w, top=940, front_col=WOOD, rail=True):
    out = poly([(x + 30, top), (x + w - 30, top), (x + w, top + 45), (x, top + 45)], WOOD_LIGHT, INK, LW)
    out += rect(x, top + 45, w, 1080 - top - 40, front_col, INK, LW)
    for px in range(int(x) + 40, int(x + w) - 120, 200):
        out += rect(px, top + 75, 160, 140, "none", WOOD_DARK, 6, 6)
    out += rect(x, top + 45, w, 14, GOLD_DARK, INK, 3)
    return out


def write_courtroom():
    walls = court_wall(0, PANO, None)
    walls += banner(300, "#2f6f73", "#214f52") + banner(PANO - 300, "#7e2a3b", "#5b1c2a")
    # High and small on the wall, its base clear above the witness's head.
    walls += scales(2880, 140, 0.8)
    # A bookcase behind each bench.
    walls += rect(1380, 300, 360, 320, "#6e4630", INK, LW) + books(1400, 320, 320, 130, 21) + \
        rect(1390, 460, 340, 14, WOOD_LIGHT, INK, 3) + books(1400, 476, 320, 130, 22)
    walls += rect(4020, 300, 360, 320, "#6e4630", INK, LW) + books(4040, 320, 320, 130, 23) + \
        rect(4030, 460, 340, 14, WOOD_LIGHT, INK, 3) + books(4040, 476, 320, 130, 24)
    save("Courtroom/Panorama.svg", PANO, H, walls)
    save("Courtroom/Defense.svg", W, H, walls, view=f"0 0 {W} {H}")
    save("Courtroom/Witness.svg", W, H, walls, view=f"{W} 0 {W} {H}")
    save("Courtroom/Prosecution.svg", W, H, walls, view=f"{2*W} 0 {W} {H}")

    d_def = desk(300, 1320)
    d_wit = desk(1920 + 560, 800, front_col=WOOD_DARK)
    d_pro = desk(2 * W + 300, 1320)
    # Papers on the benches.
    d_def += poly([(1200, 946), (1330, 942), (1350, 970), (1210, 976)], WHITE, INK, 3)
    d_pro += poly([(4300, 946), (4430, 942), (4440, 970), (4310, 976)], WHITE, INK, 3)
    save("Courtroom/Panorama Desks.svg", PANO, H, d_def + d_wit + d_pro)
    save("Courtroom/Defense Desk.svg", W, H, d_def)
    save("Courtroom/Witness Stand.svg", W, H, d_wit, view=f"{W} 0 {W} {H}")
    save("Courtroom/Prosecution Desk.svg", W, H, d_pro, view=f"{2*W} 0 {W} {H}")

    # The judge: a dark panelled wall behind, the high bench in front of the portrait.
    jb = defs(lin_grad("jwall", [(0, "#5a3a28"), (1, "#3e281c")]))
    jb += rect(0, 0, W, H, "url(#jwall)", None)
    for x in range(40, W, 260):
        jb += rect(x, 40, 220, 900, "none", "#6e4630", 8, 8)
    jb += poly([(0, 0), (360, 0), (260, 1080), (0, 1080)], "#8a2030", INK, LW)
    jb += poly([(W, 0), (W - 360, 0), (W - 260, 1080), (W, 1080)], "#8a2030", INK, LW)
    for x in (80, 180, 280):
        jb += path(f"M{x},0 L{x - 30},1080", "none", "#6a1824", 8)
        jb += path(f"M{W - x},0 L{W - x + 30},1080", "none", "#6a1824", 8)
    jb += circle(960, 230, 150, "#e6d9bf", INK, LW) + scales(960, 250, 0.8)
    save("Courtroom/Judge Back.svg", W, H, jb)
    bench = rect(220, 900, 1480, 180, WOOD, INK, LW)
    bench += rect(200, 880, 1520, 40, WOOD_LIGHT, INK, LW)
    bench += rect(220, 920, 1480, 14, GOLD_DARK, INK, 3)
    for x in range(280, 1640, 280):
        bench += rect(x, 950, 220, 110, "none", WOOD_DARK, 6, 6)
    bench += circle(960, 1000, 46, GOLD, INK, LW) + star4(960, 1000, 26, "#fff1c4")
    # The gavel resting on its block.
    bench += ellipse(1460, 878, 80, 16, WOOD_DARK, INK, LW)
    bench += group(rect(-20, -30, 130, 60, WOOD_LIGHT, INK, LW, 12) + rect(110, -9, 150, 18, WOOD, INK, LW, 8),
                   "translate(1400,840) rotate(-8)")
    save("Courtroom/Judge Bench.svg", W, H, bench)

    # The assistant stands beside the defence: the window wall seen closer.
    ab = court_wall(0, W, None) + banner(1500, "#2f6f73", "#214f52")
    save("Courtroom/Assistant.svg", W, H, ab)

    # The wide shot of the gallery: three frames of the crowd stirring.
    for frame in range(3):
        save(f"Courtroom/Gallery {frame + 1}.svg", W, H, gallery(frame))


# Where the wide shot's witness image (320 x 320, see Characters/*/witness.svg) goes.
WIDE_WITNESS = (800, 470)


def gallery(frame):
    out = defs(lin_grad("gwall", [(0, "#e6d9bf"), (1, "#cdbd9c")]))
    out += rect(0, 0, W, 560, "url(#gwall)", None)
    for x in (200, 760, 1320):
        out += path(f"M{x},460 L{x},140 Q{x + 200},20 {x + 400},140 L{x + 400},460 Z", "#bcd6e6", INK, LW)
        out += path(f"M{x + 200},60 L{x + 200},460", "none", "#8e9aa6", 8)
    out += scales(960, 250, 0.6)
    out += rect(0, 460, W, 620, WOOD, INK, LW)
    for x in range(30, W, 240):
        out += rect(x, 490, 200, 130, "none", WOOD_DARK, 5, 6)
    # The judge presiding at the back, above the well.
    out += group(Judge().body_layer("normal"), "translate(880,262) scale(0.16)")
    out += rect(780, 400, 360, 110, WOOD_LIGHT, INK, LW, 8) + rect(770, 390, 380, 24, GOLD_DARK, INK, 3)
    # The floor of the well, where the stand is.
    out += poly([(420, 640), (1500, 640), (1920, 1080), (0, 1080)], "#6e4a33", INK, LW)
    # The stand itself (the witness image draws the witness with the stand's front).
    wx, wy = WIDE_WITNESS
    out += rect(wx + 22, wy + 225, 264, 95, WOOD_DARK, INK, LW)
    # Desks at the sides, seen from the back of the room.
    out += poly([(120, 720), (560, 700), (600, 820), (100, 860)], WOOD_LIGHT, INK, LW)
    out += poly([(1360, 700), (1800, 720), (1820, 860), (1320, 820)], WOOD_LIGHT, INK, LW)
    # The gallery: rows of heads in front, bobbing by frame.
    r = rnd(99)
    shirts = ["#3f6e9a", "#b94a48", "#4f8a5a", "#7a4f8e", "#d7a84a", "#5c5a66", "#c2603f"]
    skins = ["#f3cfb3", "#e8bf9c", "#c99a74", "#9a6a4a", "#f7d9c4"]
    hairs = ["#2c2838", "#5a3a2a", "#9aa0a8", "#e0803a", "#7a4a2e", "#17141f"]
    for row, (y, n, size) in enumerate(((900, 12, 1.0), (1000, 10, 1.25))):
        for i in range(n):
            x = (i + 0.5) * W / n + (r() - 0.5) * 40
            phase = r() * 3
            bob = [0, -10, 4][(frame + int(phase)) % 3]
            tilt = [0, 6, -6][(frame + int(phase * 2)) % 3]
            s = size
            shirt, skin, hair = (shirts[int(r() * 7)], skins[int(r() * 5)], hairs[int(r() * 6)])
            person = path(f"M{-90*s},{200*s} Q{-90*s},{20*s} 0,{20*s} Q{90*s},{20*s} {90*s},{200*s} Z",
                          shirt, INK, LW)
            person += circle(0, -40 * s, 56 * s, hair, INK, LW)
            person += ellipse(0, -30 * s, 46 * s, 40 * s, hair, None)
            out += group(person, f"translate({x:.0f},{y + bob}) rotate({tilt})")
    return out



# ---------------------------------------------------------------------------
# Evidence icons: 256 x 256 on a transparent ground.
# ---------------------------------------------------------------------------
E = 256


def write_evidence():
    ev = {}
    ev["Letter"] = (rect(28, 64, 200, 130, "#f4ead2", INK, 6, 8) +
                    path("M28,70 L128,140 L228,70", "none", INK, 6) +
                    path("M28,190 L100,124 M228,190 L156,124", "none", "#c9b999", 5) +
                    circle(128, 140, 22, RED, INK, 5) + star4(128, 140, 10, "#f2a9a0"))
    ev["Knife"] = group(poly([(0, -18), (150, -12), (190, 0), (150, 12), (0, 18)], "#d8dce8", INK, 6) +
                        path("M10,0 L150,0", "none", "#aab0c0", 4) +
                        rect(-20, -28, 16, 56, GOLD, INK, 5, 4) +
                        rect(-100, -16, 82, 32, "#4a2f22", INK, 6, 10) +
                        circle(-60, 0, 5, GOLD, None), "translate(118,140) rotate(-35)")
    ev["Key"] = group(circle(-60, 0, 40, GOLD, INK, 6) + circle(-60, 0, 16, "none", INK, 6) +
                      rect(-22, -10, 140, 20, GOLD, INK, 6, 4) +
                      rect(88, 8, 16, 34, GOLD, INK, 5) + rect(60, 8, 16, 24, GOLD, INK, 5),
                      "translate(128,128) rotate(-30)")
    ev["Photo"] = group(rect(-84, -96, 168, 196, WHITE, INK, 6, 6) +
                        rect(-68, -80, 136, 130, "#8fc9e8", INK, 4) +
                        poly([(-68, 50), (-20, -20), (10, 20), (40, -10), (68, 50)], "#4f8a5a", INK, 4) +
                        circle(40, -50, 14, "#ffd05a", None) +
                        rect(-30, -110, 60, 24, "#e8e0a0", None, extra='opacity="0.85"'),
                        "translate(128,132) rotate(6)")
    ev["Map"] = (poly([(24, 60), (92, 40), (164, 60), (232, 40), (232, 200), (164, 220), (92, 200), (24, 220)],
                      "#f0e2bd", INK, 6) +
                 path("M92,40 L92,200 M164,60 L164,220", "none", "#c9b58a", 5) +
                 path("M50,180 Q90,120 130,150 T200,90", "none", "#3f6e9a", 5, extra='stroke-dasharray="10 8"') +
                 path("M186,74 L214,102 M214,74 L186,102", "none", RED, 9))
    ev["Vial"] = (rect(100, 28, 56, 24, "#8a5a3b", INK, 6, 4) +
                  path("M106,52 L106,100 Q60,130 60,170 A68,60 0 0 0 196,170 Q196,130 150,100 L150,52 Z",
                       "#e8f4f8", INK, 6) +
                  path("M66,160 Q128,140 190,160 A64,52 0 0 1 66,160 Z", "#6fcf7f", INK, 4) +
                  circle(110, 180, 7, "#b8f0c0", None) + circle(140, 196, 5, "#b8f0c0", None) +
                  path("M120,70 L120,104", "none", WHITE, 8, extra='opacity="0.8"'))
    ev["Badge"] = (circle(128, 128, 96, GOLD, INK, 6) + circle(128, 128, 74, "none", GOLD_DARK, 6) +
                   group(scales(0, 0, 0.36, "#fff1c4"), "translate(128,138)"))
    ev["Diary"] = (rect(52, 34, 150, 190, "#6a2f3a", INK, 6, 10) + rect(52, 34, 28, 190, "#4e2029", INK, 6, 6) +
                   rect(192, 40, 14, 178, "#f4ead2", INK, 4) +
                   rect(170, 112, 44, 36, GOLD, INK, 5, 6) + circle(192, 130, 6, INK, None) +
                   rect(104, 70, 70, 40, "none", GOLD, 5, 4))
    ev["Lantern"] = (path("M98,60 Q128,20 158,60", "none", INK, 8) +
                     rect(86, 60, 84, 24, "#c9a24a", INK, 6, 6) +
                     poly([(92, 84), (164, 84), (176, 200), (80, 200)], "#fff2b0", INK, 6) +
                     path("M128,84 L128,200 M92,84 L80,200 M164,84 L176,200", "none", "#c9a24a", 6) +
                     path("M106,120 L130,150 L112,170 M150,110 L140,140", "none", INK, 4) +
                     rect(72, 200, 112, 24, "#c9a24a", INK, 6, 6))
    ev["Paintbrush"] = group(rect(-100, -10, 130, 20, "#b94a48", INK, 6, 8) +
                             rect(30, -13, 40, 26, "#c7c0b0", INK, 6) +
                             path("M70,-13 Q120,-14 140,0 Q120,14 70,13 Z", "#4a8fd1", INK, 6),
                             "translate(120,136) rotate(-40)")
    for name, body in ev.items():
        save(f"Evidence/{name}.svg", E, E, body)
    # The letter looked at closely: the back of the envelope, its seal cracked across and pressed
    # shut again (the description's detail), so that its "View" shows more than the icon.
    seal = (rect(40, 120, 944, 600, "#f4ead2", INK, 8, 16) +
            path("M40,130 L512,460 L984,130", "#eadfc2", INK, 8) +
            path("M40,710 L420,400 M984,710 L604,400", "none", "#c9b999", 6) +
            circle(512, 470, 120, RED, INK, 8) + circle(512, 470, 84, "none", "#e2877f", 6) +
            star4(512, 470, 44, "#f2a9a0") +
            # The old break, and the wax squeezed out where it was pressed together again.
            path("M420,400 L470,452 L452,486 L530,520 L560,590", "none", "#6e1f1b", 9) +
            path("M600,380 Q650,372 668,420 Q640,410 612,424 Z", "#b23a33", INK, 4) +
            path("M380,540 Q372,590 420,600 Q408,572 426,552 Z", "#b23a33", INK, 4))
    save("Evidence/Letter Seal.svg", 1024, 840, seal)


# ---------------------------------------------------------------------------
# Letters drawn as strokes, for the logo. Each glyph lives in a 100 x 140 box.
# ---------------------------------------------------------------------------
GLYPHS = {
    "C": "M92,30 Q72,4 48,6 Q6,12 6,70 Q6,130 48,134 Q74,136 92,110",
    "O": "M50,6 Q6,8 6,70 Q6,132 50,134 Q94,132 94,70 Q94,8 50,6 Z",
    "R": "M10,136 L10,6 L56,6 Q92,8 92,40 Q92,72 56,74 L10,74 M52,74 L94,136",
    "V": "M6,6 L50,136 L94,6",
    "A": "M4,136 L50,6 L96,136 M22,90 L78,90",
    "N": "M10,136 L10,6 L90,136 L90,6",
    "E": "M90,6 L10,6 L10,136 L90,136 M10,70 L74,70",
}


def word(text, x, y, scale, col, sw=20, gap=26):
    out = ""
    for ch in text:
        out += group(path(GLYPHS[ch], "none", col, sw / scale), f"translate({x:g},{y:g}) scale({scale:g})")
        x += (100 + gap) * scale
    return out


def feather(col="#2c2838", vein="#8e9aa6"):
    """A crow's feather, the game's mark, drawn about a vertical axis 0..300."""
    out = path("M0,0 C60,40 80,140 40,260 L0,300 L-40,260 C-80,140 -60,40 0,0 Z", col, INK, 6)
    for k in range(1, 7):
        y = 40 * k
        out += path(f"M0,{y + 20} L{34 - k * 2},{y - 6} M0,{y + 20} L{-34 + k * 2},{y - 6}", "none", vein, 4)
    out += path("M0,10 L0,340", "none", vein, 6)
    return out


def logo():
    out = group(feather(), "translate(180,60) rotate(18)")
    out += word("CORVANE", 300, 110, 1.2, INK, 34)
    out += word("CORVANE", 300, 110, 1.2, GOLD, 18)
    out += path("M300,320 L1360,320", "none", GOLD, 8)
    out += circle(300, 320, 10, GOLD, None) + circle(1360, 320, 10, GOLD, None)
    return out


# ---------------------------------------------------------------------------
# Interface pieces.
# ---------------------------------------------------------------------------
PANEL, PANEL_EDGE = "#1d2440", "#2f3a63"


def write_ui():
    # Dialogue box: translucent navy with a gold double border.
    box = defs(lin_grad("boxg", [(0, "#27305a"), (1, "#161b33")]))
    box += rect(8, 8, 1704, 304, "url(#boxg)", GOLD, 6, 24, extra='fill-opacity="0.9"')
    box += rect(22, 22, 1676, 276, "none", GOLD_DARK, 3, 16)
    save("UI/Dialogue Box.svg", 1720, 320, box)
    # Nameplate with a coloured tab.
    plate = rect(6, 6, 408, 68, PANEL, GOLD, 5, 14) + rect(6, 6, 28, 68, GOLD, INK, 4, 8)
    save("UI/Nameplate.svg", 420, 80, plate)
    # The speaker's profile strip, a bordered tab on the box's top edge beside the nameplate
    # (also the plate of a testimony's statement counter).
    save("UI/Profile Strip.svg", 1140, 48, rect(3, 3, 1134, 46, "#161b33", GOLD_DARK, 4, 10))
    # Continue arrow (the bobbing marker).
    save("UI/Continue Arrow.svg", 64, 64,
         poly([(12, 16), (52, 16), (32, 50)], GOLD, INK, 5))
    # Buttons in three states.
    for state, fill, edge, dy in (("Normal", "#2a3563", GOLD_DARK, 0), ("Highlight", "#3b4a86", GOLD, 0),
                                  ("Pressed", "#1a2140", GOLD_DARK, 4)):
        b = rect(8, 12, 404, 80, INK, None, rx=20)
        b += rect(8, 6 + dy, 404, 80, fill, edge, 5, 20)
        b += path(f"M30,{20 + dy} L390,{20 + dy}", "none", WHITE, 4, extra='opacity="0.15"')
        save(f"UI/Button {state}.svg", 420, 96, b)
    save("UI/Check.svg", 96, 96,
         circle(48, 48, 42, "#4f8a5a", INK, 5) + path("M26,50 L42,66 L72,32", "none", WHITE, 10))
    # Notes tabs: clues, spells, profiles.
    tab_bg = rect(6, 6, 116, 116, PANEL, GOLD, 5, 18)
    save("UI/Tab Clues.svg", 128, 128, tab_bg + circle(56, 56, 28, "#bcd6e6", WHITE, 8) +
         path("M76,76 L104,104", "none", WHITE, 12))
    save("UI/Tab Spells.svg", 128, 128, tab_bg + star4(64, 64, 42, "#c77dd6") + star4(96, 30, 12, GOLD))
    save("UI/Tab Profiles.svg", 128, 128, tab_bg + circle(64, 48, 20, "#f3cfb3", INK, 4) +
         path("M28,104 Q28,72 64,72 Q100,72 100,104 Z", "#3f6e9a", INK, 4))
    # Title screen logo and its feather ornament.
    save("UI/Title Logo.svg", 1400, 400, logo())
    save("UI/Feather.svg", 200, 400, group(feather(), "translate(100,20)"))
    # Emotion icons and their pulse ring.
    faces = {
        "Happy": ("#f2c14e", path("M40,50 Q46,42 52,50 M76,50 Q82,42 88,50", "none", INK, 6) +
                  path("M40,74 Q64,100 88,74", "none", INK, 6)),
        "Sad": ("#6fa8dc", circle(46, 54, 5, INK, None) + circle(82, 54, 5, INK, None) +
                path("M42,92 Q64,72 86,92", "none", INK, 6) + path("M88,62 Q94,76 88,82 Q82,76 88,62 Z", SWEAT, INK, 3)),
        "Angry": ("#e0584f", path("M36,42 L56,52 M92,42 L72,52", "none", INK, 6) +
                  circle(48, 60, 5, INK, None) + circle(80, 60, 5, INK, None) +
                  path("M44,92 Q64,78 84,92", "none", INK, 6)),
        "Fear": ("#9a7fd1", ellipse(46, 54, 8, 11, WHITE, INK, 4) + ellipse(82, 54, 8, 11, WHITE, INK, 4) +
                 path("M42,88 L50,82 L58,88 L66,82 L74,88 L82,82 L88,88", "none", INK, 5)),
    }
    for name, (col, feat) in faces.items():
        save(f"UI/Emotion {name}.svg", 128, 128, circle(64, 64, 56, col, INK, 6) + feat)
    save("UI/Emotion Pulse.svg", 128, 128, circle(64, 64, 56, "none", WHITE, 8))
    # Argument health bars: the frame and the two fills.
    save("UI/Health Frame.svg", 640, 64, rect(4, 4, 632, 56, "#10142a", GOLD, 6, 28))
    save("UI/Health Player.svg", 620, 44, rect(0, 0, 620, 44, "#4fb06a", None, rx=22))
    save("UI/Health Enemy.svg", 620, 44, rect(0, 0, 620, 44, "#e0584f", None, rx=22))
    # Testimony arrows, left and right.
    save("UI/Arrow Left.svg", 96, 96, circle(48, 48, 42, PANEL, GOLD, 5) +
         poly([(62, 24), (62, 72), (26, 48)], GOLD, INK, 4))
    save("UI/Arrow Right.svg", 96, 96, circle(48, 48, 42, PANEL, GOLD, 5) +
         poly([(34, 24), (34, 72), (70, 48)], GOLD, INK, 4))
    # Title screen backdrop.
    tb = defs(lin_grad("tsky", [(0, "#10142a"), (1, "#2f3a63")]))
    tb += rect(0, 0, W, H, "url(#tsky)", None)
    tb += court_wall(0, W, None).replace('#e6d9bf', '#3a3550') if False else ""
    r = rnd(42)
    for _ in range(60):
        tb += circle(r() * W, r() * H, 1.5 + r() * 2.5, WHITE, None, extra=f'opacity="{0.3 + r()*0.5:.2f}"')
    # Low enough that the scale's ring stays under the logo's letters.
    # Without its base: under the menu it read as an empty button below "Quit".
    tb += group(scales(0, 0, 2.4, "#2f3a63", base=False), "translate(960,760)")
    save("UI/Title Background.svg", W, H, tb)



# ---------------------------------------------------------------------------
# Frames for the video clips (scripts/make-videos turns them into .webm files).
# Written to a scratch folder, not into Art/.
# ---------------------------------------------------------------------------
FPS = 30


def gavel_angle(t):
    """Degrees of the gavel head above the block: up, knock, small bounce, knock, rest."""
    keys = [(0, 8), (0.38, 45), (0.45, 0), (0.58, 22), (0.72, 0), (1.0, 4), (1.6, 4)]
    for (t0, a0), (t1, a1) in zip(keys, keys[1:]):
        if t <= t1:
            u = (t - t0) / (t1 - t0)
            e = 0.5 + 0.5 * math.sin(math.pi * u - math.pi / 2)
            return a0 + (a1 - a0) * e
    return keys[-1][1]


def write_frames(outdir):
    def frame(name, body):
        with open(os.path.join(outdir, name), "w") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
                    f'viewBox="0 0 {W} {H}">\n{body}</svg>\n')

    os.makedirs(outdir, exist_ok=True)
    # Gavel: 1.6 s close-up of the gavel knocking twice on its block.
    back = defs(rad_grad("gbg", [(0, "#6e4630"), (1, "#2a1a12")]))
    back += rect(0, 0, W, H, "url(#gbg)", None)
    back += ellipse(960, 860, 420, 70, "#1a100b", None, extra='opacity="0.5"')
    block = rect(640, 760, 640, 110, WOOD_DARK, INK, 8, 16) + rect(620, 730, 680, 60, WOOD_LIGHT, INK, 8, 16)
    for i in range(int(1.6 * FPS)):
        t = i / FPS
        a = gavel_angle(t)
        # Pivot at the end of the handle; the head is 600 to the left of it and strikes
        # the block with its lower face when the angle is 0.
        g = group(rect(-600, -22, 640, 44, WOOD, INK, 10, 20) + circle(40, 0, 34, WOOD_DARK, INK, 10) +
                  rect(-690, -120, 180, 240, WOOD_LIGHT, INK, 10, 30) +
                  rect(-690, -120, 180, 36, GOLD, INK, 8, 10) + rect(-690, 84, 180, 36, GOLD, INK, 8, 10),
                  f"translate(1500,612) rotate({a:.2f})")
        hit = ""
        if (0.45 <= t < 0.6) or (0.72 <= t < 0.87):
            k = 1 - ((t - 0.45) if t < 0.6 else (t - 0.72)) / 0.15
            for ang in range(200, 341, 35):
                c, s_ = math.cos(math.radians(ang)), math.sin(math.radians(ang))
                r0, r1 = 260, 260 + 200 * k
                hit += path(f"M{900 + c*r0:.0f},{720 + s_*r0*0.6:.0f} L{900 + c*r1:.0f},{720 + s_*r1*0.6:.0f}",
                            "none", GOLD, 18)
        frame(f"gavel{i:03d}.svg", back + block + g + hit)
    # Logo: the game's logo on the night-blue title ground.
    tb = defs(lin_grad("tsky", [(0, "#10142a"), (1, "#2f3a63")]))
    tb += rect(0, 0, W, H, "url(#tsky)", None)
    frame("logo.svg", tb + group(logo(), "translate(260,340)"))
    # Objection: a jagged burst that punches in.
    for i in range(int(1.2 * FPS)):
        t = i / FPS
        sc = min(1.0, t / 0.12) * (1 + 0.08 * math.sin(t * 40) * max(0, 1 - t / 0.5))
        pts = []
        for k in range(24):
            rr = 520 if k % 2 == 0 else 360
            ang = math.radians(k * 15)
            pts.append((math.cos(ang) * rr, math.sin(ang) * rr * 0.6))
        burst = poly(pts, "#fbf8f2", INK, 16)
        mark = (path("M-40,-160 L40,-160 L20,40 L-20,40 Z", RED, INK, 12) + circle(0, 110, 36, RED, INK, 12))
        shake = 14 * math.sin(t * 90) * max(0, 1 - t / 0.4)
        bg = rect(0, 0, W, H, "#c8423b", None)
        for k in range(12):
            ang = math.radians(k * 30 + t * 40)
            bg += poly([(960, 540), (960 + math.cos(ang) * 2000, 540 + math.sin(ang) * 2000),
                        (960 + math.cos(ang + 0.22) * 2000, 540 + math.sin(ang + 0.22) * 2000)],
                       "#e0584f", None)
        frame(f"objection{i:03d}.svg", bg + group(burst + mark, f"translate({960 + shake:.1f},540) scale({sc:.3f})"))



# ---------------------------------------------------------------------------
# Close-up backgrounds, the battle map, particles and full-screen panels.
# ---------------------------------------------------------------------------
def speed_lines(col_a, col_b, seed):
    out = defs(rad_grad("dr" + str(seed), [(0, col_b), (1, col_a)], r=0.7))
    out += rect(0, 0, W, H, f"url(#dr{seed})", None)
    r = rnd(seed)
    for k in range(48):
        a = k * 7.5 + r() * 4
        w = 1.2 + r() * 2.2
        a0, a1 = math.radians(a), math.radians(a + w)
        out += poly([(960 + math.cos(a0) * 260, 540 + math.sin(a0) * 200),
                     (960 + math.cos(a0) * 2200, 540 + math.sin(a0) * 2200),
                     (960 + math.cos(a1) * 2200, 540 + math.sin(a1) * 2200)],
                    WHITE, None, extra=f'opacity="{0.12 + r() * 0.2:.2f}"')
    return out


def write_extras():
    save("Close-ups/Defense Back.svg", W, H, speed_lines("#173c3f", "#4fa3a8", 31))
    save("Close-ups/Prosecution Back.svg", W, H, speed_lines("#3d0f19", "#b24a5c", 32))
    # The defence's alternative close-up: the same lines in gold, for its turn of the tide.
    save("Close-ups/Defense Back Gold.svg", W, H, speed_lines("#5a3d12", "#e2b04a", 33))

    # Battle map: the mansion hall and garden from above.
    m = rect(0, 0, W, H, "#79b86a", None)
    m += rect(120, 120, 900, 840, "#e8e0d0", INK, 8)
    for i in range(9):
        for j in range(8):
            if (i + j) % 2 == 0:
                m += rect(120 + i * 100, 120 + j * 105, 100, 105, "#cfc4ae", None)
    m += rect(120, 120, 900, 840, "none", INK, 8)
    m += rect(460, 120, 220, 300, "#c9b9a0", INK, 4)
    for y in range(140, 420, 40):
        m += path(f"M460,{y} L680,{y}", "none", "#a89880", 4)
    m += rect(540, 120, 60, 300, "#a8323a", None, extra='opacity="0.85"')
    m += rect(1000, 480, 40, 140, "#8a5a3b", INK, 4)
    m += poly([(1040, 520), (1920, 420), (1920, 700), (1040, 600)], "#e3d3b0", INK, 4)
    m += circle(1480, 300, 140, "#d8d2c4", INK, 6) + circle(1480, 300, 110, "#8fd3f4", INK, 4)
    m += circle(1480, 300, 24, "#d8d2c4", INK, 4)
    for x, y in ((1200, 860), (1400, 900), (1650, 820), (1800, 960), (1250, 120), (1750, 160)):
        m += circle(x, y, 70, "#4f8a5a", INK, 6) + circle(x + 20, y - 20, 26, "#6fae6a", None)
    m += rect(120, 960, 900, 120, "#b7b0a8", INK, 6)
    save("Battle Map/Mansion Grounds.svg", W, H, m)
    tok = {"Killer": ("#c8423b", path("M44,40 L84,88 M84,40 L44,88", "none", WHITE, 12)),
           # The demo's case is a theft: what was taken (the lantern) marks where it stood, not
           # a grave's cross.
           "Victim": ("#5c5a66", path("M52,40 Q64,24 76,40", "none", WHITE, 6) +
                      rect(46, 40, 36, 50, GOLD, INK, 4, 6) + rect(54, 50, 20, 30, "#fff1c4", None) +
                      rect(42, 88, 44, 10, GOLD, INK, 4, 3)),
           "Witness": ("#3f6e9a", ellipse(64, 64, 30, 18, WHITE, None) + circle(64, 64, 12, INK, None))}
    for name, (col, mark) in tok.items():
        save(f"Battle Map/Token {name}.svg", 128, 128, circle(64, 64, 56, col, INK, 8) + mark)

    # Particle sprites, small and white where the effect tints them.
    save("Particles/Dust.svg", 32, 32, circle(16, 16, 12, WHITE, None, extra='opacity="0.8"'))
    save("Particles/Petal.svg", 48, 48, path("M24,4 Q44,20 24,44 Q4,20 24,4 Z", "#f2a9c0", INK, 3))
    save("Particles/Rain.svg", 16, 64, path("M8,4 L8,60", "none", "#bcd6e6", 5))
    save("Particles/Spark.svg", 48, 48, star4(24, 24, 20, GOLD))
    save("Particles/Leaf.svg", 48, 48, path("M6,42 Q6,6 42,6 Q42,42 6,42 Z", "#6fae6a", INK, 3) +
         path("M8,40 L38,10", "none", "#3c6e46", 3))

    # The screen wipe's panel: navy with a gold slanted edge on both sides.
    wipe = poly([(160, 0), (W, 0), (W - 160, H), (0, H)], PANEL, None)
    wipe += path(f"M160,0 L0,{H} M{W},0 L{W - 160},{H}", "none", GOLD, 16)
    wipe += group(feather("#2f3a63", "#1d2440"), "translate(960,360) scale(1.2) rotate(18)")
    save("UI/Screen Wipe.svg", W, H, wipe)
    # A plain panel for menus, dialogs, the text log and save slots. Opaque: through a faint
    # fill the text of the dialogue box or the menu beneath read through the panel's own.
    save("UI/Panel.svg", 800, 600, rect(8, 8, 784, 584, PANEL, GOLD, 6, 24) +
         rect(24, 24, 752, 552, "none", GOLD_DARK, 3, 16))
    # The same panel without see-through fill, for cards that sit over a character's face.
    save("UI/Card.svg", 800, 600, rect(8, 8, 784, 584, PANEL, GOLD, 6, 24) +
         rect(24, 24, 752, 552, "none", GOLD_DARK, 3, 16))
    save("UI/Save Slot.svg", 1200, 160, rect(6, 6, 1188, 148, "#2a3563", GOLD_DARK, 5, 18) +
         rect(24, 22, 200, 116, "#10142a", GOLD_DARK, 4, 8))
    save("UI/Title Card.svg", W, 240, rect(0, 0, W, 240, INK, None, extra='opacity="0.85"') +
         path(f"M0,16 L{W},16 M0,224 L{W},224", "none", GOLD, 6))
    # The psychological profile and the insight gauge share a bar frame with their own fills.
    save("UI/Gauge Frame.svg", 480, 64, rect(4, 4, 472, 56, "#10142a", "#c77dd6", 6, 28))
    save("UI/Gauge Psych.svg", 460, 44, rect(0, 0, 460, 44, "#c77dd6", None, rx=22))
    save("UI/Gauge Insight.svg", 460, 44, rect(0, 0, 460, 44, "#6fcfe0", None, rx=22))


def write_trial():
    # The present prompt's button: a case file to present, or a beam to project, each with its
    # highlighted look.
    def badge(edge, glow):
        b = circle(80, 80, 72, PANEL, edge, 6)
        if glow:
            b += circle(80, 80, 62, "none", WHITE, 3, extra='opacity="0.35"')
        return b
    folder = (path("M40,58 L70,58 L78,66 L120,66 L120,112 L40,112 Z", "#d9a441", INK, 5) +
              path("M40,74 L120,74", "none", INK, 4) + rect(56, 84, 48, 6, WHITE, None, rx=3))
    beam = (poly([(52, 60), (52, 100), (112, 124), (112, 36)], "#8fd3f4", INK, 4,
                 extra='fill-opacity="0.75"') +
            rect(30, 64, 28, 32, "#c77dd6", INK, 5, 6) + circle(44, 80, 7, WHITE, None))
    for name, art in (("Present", folder), ("Project", beam)):
        save(f"UI/{name}.svg", 160, 160, badge(GOLD_DARK, False) + art)
        save(f"UI/{name} Highlight.svg", 160, 160, badge(GOLD, True) + art)
    # The argument profile's fold arrow, folded and open.
    save("UI/Fold Arrow.svg", 48, 48, poly([(16, 10), (16, 38), (38, 24)], GOLD, INK, 4))
    save("UI/Fold Arrow Open.svg", 48, 48, poly([(10, 16), (38, 16), (24, 38)], GOLD, INK, 4))
    # The interpret prompt's approaches: logic (a balance), intuition (a star), empathy (a
    # heart), and the elocution prompt's two ways of saying a line: calm (a level wave) and
    # fierce (a jagged bolt). Each on the present button's badge, plain and highlighted.
    # The balance is drawn light: dark strokes vanished into the dark badge.
    logic = (path("M80,40 L80,118 M50,118 L110,118 M40,60 L120,60", "none", WHITE, 7) +
             circle(80, 40, 7, GOLD, INK, 3) +
             path("M40,60 L28,92 L52,92 Z M120,60 L108,92 L132,92 Z", GOLD, INK, 4))
    intuition = star4(80, 80, 44, "#c77dd6")
    empathy = path("M80,122 Q30,90 34,62 Q38,38 60,40 Q74,42 80,58 Q86,42 100,40 Q122,38 126,62 "
                   "Q130,90 80,122 Z", "#c8423b", INK, 5)
    calm = path("M32,84 Q48,68 64,84 Q80,100 96,84 Q112,68 128,84", "none", "#8fd3f4", 10)
    fierce = poly([(88, 30), (50, 88), (78, 88), (66, 130), (112, 66), (84, 66)], "#c8423b", INK, 5)
    for name, art in (("Interpret Logic", logic), ("Interpret Intuition", intuition),
                      ("Interpret Empathy", empathy), ("Elocution Calm", calm),
                      ("Elocution Fierce", fierce)):
        save(f"UI/{name}.svg", 160, 160, badge(GOLD_DARK, False) + art)
        save(f"UI/{name} Highlight.svg", 160, 160, badge(GOLD, True) + art)
    # A white fall-off from opaque at the top to clear at the bottom: tinted, it softens the
    # lower edge of the deduction's dimmed backdrop.
    # (in bands of falling opacity: the picture loader ignores a gradient stop's opacity).
    save("UI/Fade Down.svg", 64, 64,
         "".join(rect(0, 4 * i, 64, 4, WHITE, None, extra=f'fill-opacity="{1 - i / 16:.4g}"')
                 for i in range(16)))
    # The deduction's field: a dark drum with a gold edge, and its scroll arrows.
    save("UI/Deduction Field.svg", 360, 300, rect(6, 6, 348, 288, "#10142a", GOLD_DARK, 6, 20) +
         rect(12, 112, 336, 76, "#2a3563", GOLD, 4, 10))
    save("UI/Deduction Up.svg", 80, 48, poly([(12, 40), (40, 10), (68, 40)], GOLD, INK, 4))
    save("UI/Deduction Down.svg", 80, 48, poly([(12, 8), (40, 38), (68, 8)], GOLD, INK, 4))
    # The typewriter headline's band.
    save("UI/Headline Band.svg", 1920, 180,
         rect(0, 0, 1920, 180, INK, None, extra='opacity="0.88"') +
         path("M0,10 L1920,10 M0,170 L1920,170", "none", GOLD, 5))


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "frames":
        write_frames(sys.argv[2])
        sys.exit(0)
    parts = sys.argv[1:] or ["characters", "locations", "courtroom", "evidence", "ui", "extras",
                             "trial"]
    for p in parts:
        globals()["write_" + p]()
    print(f"make-art: wrote {len(written)} files")
