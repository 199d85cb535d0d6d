#!/usr/bin/env python3
"""Writes the demo's portrait templates and its character library from the portrait art.

Every portrait is the same stack (body, face, overlay under one alpha group) with one entry per
emotion drawn in Art/Characters/<folder>/, so the templates are generated rather than typed:
run this after adding an emotion or a character and commit its output. Python 3 only; the
output is the same on every run.
"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
ART = "Art/Characters"
EMPTY = f"{ART}/empty"

# The overlay each emotion wears, when the character's folder has it.
OVERLAYS = {"happy": "sparkle", "surprised": "sweat", "shocked": "sweat", "angry": "vein",
            "sad": "tear", "scared": "sweat"}

# (art folder, full name, display name, occupation, age, arcane art, high voice, colour,
#  emotions with the fallback first)
CHARACTERS = [
    ("Aster", "Alder Penwick", "Alder", "Defence attorney", "27", "Truthsight", True, "#2f6f73",
     ["normal", "happy", "surprised", "angry", "thinking", "point", "slam"]),
    ("Pip", "Pip Marlow", "Pip", "Assistant", "19", "Lightweaving", True, "#5d9c59",
     ["normal", "happy", "surprised", "sad"]),
    ("Dorian", "Dorian Hale", "Dorian", "Butler of Ashby Manor", "58", "None known", False,
     "#6a4b7a", ["normal", "happy", "shocked", "angry", "sad"]),
    ("Victor", "Victor Crane", "Victor", "Prosecutor", "34", "Binding", False, "#7e2a3b",
     ["normal", "smug", "shocked", "angry"]),
    ("Judge", "Judge", "Judge", "Presiding judge", "Unknown", "Arbitration", False, "#35323f",
     ["normal", "happy", "surprised", "angry"]),
    ("Wren", "Wren Ashby", "Wren", "Defendant", "24", "Windcalling", False, "#676b78",
     ["normal", "happy", "sad", "scared"]),
]

DESCRIPTIONS = {
    "Alder Penwick": "A young defence attorney who reads truth in a witness's eyes.",
    "Pip Marlow": "Alder's assistant. Keeps the notes and the nerve.",
    "Dorian Hale": "The manor's butler for thirty years. Saw the garden that night.",
    "Victor Crane": "The prosecutor. Has never lost a case he chose to take.",
    "Judge": "Presides over the court with a gavel and little patience.",
    "Wren Ashby": "Heir to Ashby Manor, accused of the murder in its garden.",
}

# The duo: Pip speaking beside Wren, as one character.
DUO = ("Pip and Wren", "Pip", "Pip", "Wren")

# The courtroom's seated portraits (anchored on the 5760-wide panorama, shown at once) and the
# close-ups of the defence and the prosecution: (file, art folder, emotions, x on the panorama).
SEATS = [
    ("Courtroom/Seat Defense", "Aster", None, -1920),
    ("Courtroom/Seat Prosecution", "Victor", None, 1920),
]
CLOSE_UPS = [
    ("Characters/Alder Close", "Aster Close", ["normal", "angry", "surprised", "happy"]),
    ("Characters/Victor Close", "Victor Close", ["normal", "smug", "shocked", "angry"]),
]
# A close-up fills the screen's height.
CLOSE_UP_SIZE = 1080

# Held items: the art folder, the emotions that hold it up, the item's sprite and its place on
# the portrait's 1024 canvas (centre, relative to the bottom centre) and size.
# The prosecutor's brush sits tucked into his jacket: held up beside the shoulder it read as a
# prop hanging in the air.
HELD_ITEMS = {
    "Victor": {"emotions": ["smug"], "sprite": "Art/Evidence/Paintbrush",
               "position": [150, 250], "size": [200, 200]},
}

# The desk slam's start-up: arms raised, swinging down, the hit, the rebound.
SLAM_STARTUP = [
    {"sprite": "slam_startup1"},
    {"sprite": "slam_startup2"},
    {"sprite": "slam_startup3", "overlay": "overlay_impact", "sfx": "Desk Slam", "shake": True},
    {"sprite": "slam_startup4"},
]


def title(emotion):
    return "Neutral" if emotion == "normal" else emotion.capitalize()


def has_art(folder, name):
    return os.path.exists(os.path.join(RESOURCES, ART, folder, name + ".svg"))


def emotion_entry(folder, emotion):
    art = f"{ART}/{folder}"
    entry = {
        "emotion": title(emotion),
        "baseSprite": f"{art}/{emotion}",
        "blink": [f"{art}/{emotion}_blink1", f"{art}/{emotion}_blink2", f"{art}/{emotion}_blink1",
                  EMPTY],
        "talk": [f"{art}/{emotion}_talk{i}" for i in (1, 2, 3)],
    }
    overlay = OVERLAYS.get(emotion)
    if overlay and has_art(folder, "overlay_" + overlay):
        entry["overlay"] = f"{art}/overlay_{overlay}"
    if emotion == "slam":
        frames = []
        for frame in SLAM_STARTUP:
            made = {"sprite": f"{art}/{frame['sprite']}"}
            if "overlay" in frame:
                made["overlay"] = f"{art}/{frame['overlay']}"
            for key in ("sfx", "shake"):
                if key in frame:
                    made[key] = frame[key]
            frames.append(made)
        entry["startup"] = frames
    for name in [entry["baseSprite"]] + entry["blink"] + entry["talk"]:
        assert os.path.exists(os.path.join(RESOURCES, name + ".svg")), name
    return entry


def layer(name):
    return {"name": name, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "Image", "sprite": EMPTY, "preserveAspect": True, "raycastTarget": False}]}


def held_item(item):
    return {"name": "Held Item", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
         "pivot": [0.5, 0.5], "anchoredPosition": item["position"], "sizeDelta": item["size"]},
        {"type": "Image", "sprite": item["sprite"], "preserveAspect": True,
         "raycastTarget": False},
        {"type": "EvidenceSprite", "animSpeed": 8, "stretchFactor": 1.2, "squashFactor": 0.8}]}


def portrait(name, folder, emotions, alpha, position=None, kind="CharacterPortrait", size=1024):
    rect = {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
            "pivot": [0.5, 0], "sizeDelta": [size, size]}
    if position is not None:
        rect["anchoredPosition"] = position
    entries = [emotion_entry(folder, e) for e in emotions]
    children = [layer("Body"), layer("Face"), layer("Overlay")]
    fields = {"type": kind, "baseImage": "Body", "face": "Face", "overlay": "Overlay",
              "empty": EMPTY, "emotions": entries}
    item = HELD_ITEMS.get(folder)
    if item:
        for entry, emotion in zip(entries, emotions):
            if emotion in item["emotions"]:
                entry["showEvidence"] = True
        children.append(held_item(item))
        fields["evidence"] = "Held Item"
    return {
        "name": name,
        "components": [
            rect,
            {"type": "AlphaGroup", "alpha": alpha, "interactable": False, "blocksRaycasts": False},
            fields,
        ],
        "children": children,
    }


def dumps(value, indent=0):
    """JSON with two-space indents, short lists of plain values kept on one line."""
    pad = "  " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(v, indent + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * indent + "}"
    if isinstance(value, list):
        flat = all(not isinstance(v, (dict, list)) for v in value)
        one_line = "[" + ", ".join(json.dumps(v, ensure_ascii=False) for v in value) + "]"
        if flat and len(one_line) <= 60:
            return one_line
        items = [pad + dumps(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + "  " * indent + "]"
    return json.dumps(value, ensure_ascii=False)


def write(path, doc):
    with open(os.path.join(RESOURCES, path), "w", encoding="utf-8", newline="\n") as out:
        out.write(dumps(doc) + "\n")


def main():
    by_folder = {c[0]: c for c in CHARACTERS}
    library = []
    for folder, full, shown, job, age, art, high, colour, emotions in CHARACTERS:
        first = full.split(" ")[0]
        # A new portrait fades in from nothing.
        write(f"Characters/{first}.json", portrait(first, folder, emotions, 0))
        library.append({
            "name": full, "displayName": shown, "iconPath": f"{ART}/{folder}/icon",
            "description": DESCRIPTIONS[full], "template": f"Characters/{first}",
            "occupation": job, "age": age, "arcaneArt": art,
            "witnessImg": f"{ART}/{folder}/witness", "voiceHigh": high,
            "colour": [round(int(colour[i:i + 2], 16) / 255, 4) for i in (1, 3, 5)] + [1],
        })

    duo_name, file_name, first_folder, second_folder = DUO
    first = by_folder[first_folder]
    second = by_folder[second_folder]
    duo = {
        "name": duo_name,
        "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "AlphaGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False},
            {"type": "CharacterDuo", "empty": EMPTY, "first": "First", "second": "Second",
             "targetIsFirst": True},
        ],
        "children": [
            portrait("First", first_folder, first[8], 1, [-460, 0]),
            portrait("Second", second_folder, second[8], 1, [460, 0]),
        ],
    }
    write(f"Characters/{duo_name}.json", duo)
    partner = dict(next(c for c in library if c["name"] == first[1]))
    # The library names the duo "Duo ...", so that the first word of a speaker's name ("Pip")
    # still finds Pip Marlow and the duo speaks only under its full name.
    partner.update({"name": "Duo " + duo_name, "template": f"Characters/{duo_name}",
                    "duoPartnerName": second[1]})
    library.append(partner)

    # Seated and close-up portraits are shown at once, not faded in.
    for path, folder, emotions, x in SEATS:
        write(f"{path}.json", portrait(os.path.basename(path), folder,
                                       emotions or by_folder[folder][8], 1, [x, 0]))
    for path, folder, emotions in CLOSE_UPS:
        write(f"{path}.json", portrait(os.path.basename(path), folder, emotions, 1,
                                       size=CLOSE_UP_SIZE))

    write("Libraries/Characters.json", {
        "name": "Character Library",
        "components": [{"type": "CharacterLibrary", "characterList": library}],
    })


if __name__ == "__main__":
    main()
