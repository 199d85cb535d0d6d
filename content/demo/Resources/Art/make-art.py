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

    def write(self):
        base = f"Characters/{self.name}/"
        for emo in self.emotions:
            _, _, talks, ov, _ = self.look(emo)
            save(base + f"{emo}.svg", P, P, self.body_layer(emo))
            # Blink: half, closed, half; the last frame is empty so the body's eyes show.
            save(base + f"{emo}_blink1.svg", P, P, self.face_placed(emo, eyes="half"))
            save(base + f"{emo}_blink2.svg", P, P, self.face_placed(emo, eyes="closed"))
            for i, m in enumerate(talks, 1):
                save(base + f"{emo}_talk{i}.svg", P, P, self.face_placed(emo, mouth=m))
            if ov:
                save(base + f"overlay_{ov}.svg", P, P,
                     group(self.overlay(ov), f"translate(0,{self.HEAD_DY})"))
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
    emotions = ("normal", "happy", "surprised", "angry", "thinking", "slam")
    JACKET, JACKET_DARK = "#2f6f73", "#214f52"

    def look(self, emotion):
        if emotion == "slam":
            return ("narrow", "s1", ("s1", "s2", "s3"), None, False)
        return super().look(emotion)

    def brows(self, emotion):
        return super().brows("angry" if emotion == "slam" else emotion)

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


if __name__ == "__main__":
    import sys
    parts = sys.argv[1:] or ["characters", "locations", "court", "evidence", "ui"]
    for p in parts:
        globals()["write_" + p]()
    print(f"make-art: wrote {len(written)} files")
