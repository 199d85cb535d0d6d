#!/usr/bin/env python3
"""The web player driven the way a person uses it, through Chromium's WebDriver (chromedriver):
real key presses and mouse clicks on the page, the browser's own pictures of the page.

    tests/web/page_play.py URL WORKDIR OUT_DIR NATIVE.jsonl

URL serves build/web/. The checks, each in a fresh browser profile:

  clip  The automated run of episode 1 held in the middle of its first clip (found in NATIVE): the
        clip's video element lies over the canvas, shows the clip's picture for the game's time,
        and the page's picture is written to OUT_DIR/web-clip.png; then the canvas is asked for
        full screen as SDL asks for it, and the clip must still lie over the canvas there
        (OUT_DIR/web-clip-fullscreen.png). Then a person's run: the automated run saves just
        before that clip, the page is reloaded on that slot at a person's pace, Space leads to
        the clip, which must play on its own with its sound, end by the game's clock and leave.
  play  From the title with keys (New Game, the first episode, its confirmation), the first lines
        with Space, then with the mouse the toolbar's Menu and Save, the first slot's Save and
        the "Yes" of its confirmation, and the save screen's Close; the toolbar's row must have
        no "Quit". The page is reloaded; from
        the title "Load Game" with keys, the slot's Load and "Yes" with the mouse; the game must
        resume from that slot on the line it was saved on. The page as it resumed is
        OUT_DIR/web-play.png.
  settings  On a 1920 by 1080 screen, from the title's "Settings" with the mouse: 1024x768 makes
        the canvas that size; "Fullscreen" takes the page's stage at the next click, the canvas as
        large as fits; the browser leaving it by itself stores "Windowed", and "Fullscreen" asks
        again; "Windowed" leaves it; reloaded with full screen stored, the page stays in its
        window (OUT_DIR/web-settings-fullscreen.png).

Only the Python standard library: WebDriver is JSON over HTTP.
"""
import base64
import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

# The GUI's reference screen; clicks are given in it and placed on the canvas as it is shown.
REFERENCE = (1920, 1080)
# Where a person clicks, in reference pixels (the middles of the buttons).
MENU = (104, 58)          # the toolbar's "Menu", which opens its row
TOOLBAR_SAVE = (498, 58)  # the row's "Save"
SLOT0_SAVE = (880, 194)   # "Save" of the first slot ("Save #1") on the save screen
SLOT0_LOAD = (860, 240)   # "Load" of the same slot once it holds a save
TOOLBAR_QUIT = (1068, 58) # where the desktop's row has "Quit"
YES = (729, 700)          # "Yes" of the confirmation
CLOSE = (960, 990)        # "Close" of the save screen

KEYS = {"Down": "\ue015", "Return": "\ue007", "Space": " "}

# The first clip of episode 1 with seed 1, from the desktop run's transcript (NATIVE): where it
# starts; the page is held 31 frames in, and saved 10 frames before, while the line that leads
# to it is on show.
CLIP_NAME, CLIP_START, CLIP_HOLD, CLIP_SAVE = None, 0, 0, 0


class Failed(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """One chromedriver with one headless Chromium session."""

    def __init__(self, profile, log, extra_args=()):
        self.port = free_port()
        self.driver = subprocess.Popen(["chromedriver", f"--port={self.port}"],
                                       stdout=log, stderr=log, start_new_session=True)
        for _ in range(100):
            try:
                self._call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                time.sleep(0.1)
        args = ["--headless=new", "--no-sandbox", "--no-first-run", f"--user-data-dir={profile}",
                "--window-size=1280,720", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--autoplay-policy=no-user-gesture-required", *extra_args]
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": "/usr/bin/chromium", "args": args}}}}
        self.session = self._call("POST", "/session", caps)["value"]["sessionId"]

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=300) as reply:
                return json.loads(reply.read())
        except urllib.error.HTTPError as e:
            raise Failed(f"WebDriver {method} {path}: {e.read().decode(errors='replace')}")

    def __call__(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)["value"]

    def js(self, script, *args):
        return self("POST", "/execute/sync", {"script": script, "args": list(args)})

    def open(self, url):
        self("POST", "/url", {"url": url})

    def close(self):
        try:
            self("DELETE", "")
        except Failed:
            pass
        self.driver.terminate()
        self.driver.wait()

    def screenshot(self, file):
        with open(file, "wb") as out:
            out.write(base64.b64decode(self("GET", "/screenshot")))

    # What a person does.
    def press(self, key):
        code = KEYS[key]
        self("POST", "/actions", {"actions": [{"type": "key", "id": "keys", "actions": [
            {"type": "keyDown", "value": code}, {"type": "pause", "duration": 60},
            {"type": "keyUp", "value": code}]}]})

    def click(self, at, fractions=False):
        """Clicks at reference pixels, or at fractions of the canvas as it is shown."""
        box = self.js("const b = Module.canvas.getBoundingClientRect();"
                      "return [b.left, b.top, b.width, b.height];")
        scale = (1, 1) if fractions else REFERENCE
        x = round(box[0] + at[0] * box[2] / scale[0])
        y = round(box[1] + at[1] * box[3] / scale[1])
        self("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "duration": 100},
                        {"type": "pause", "duration": 100},
                        {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 80},
                        {"type": "pointerUp", "button": 0}]}]})

    def move(self, at):
        box = self.js("const b = Module.canvas.getBoundingClientRect();"
                      "return [b.left, b.top, b.width, b.height];")
        self("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "duration": 100,
                         "x": round(box[0] + at[0] * box[2] / REFERENCE[0]),
                         "y": round(box[1] + at[1] * box[3] / REFERENCE[1])}]}]})

    # What the page says: its transcript so far, as events.
    def events(self):
        return [json.loads(line) for line in self.js("return transcript;")]

    def wait_for(self, what, test, seconds=60, poke=None):
        """Waits until `test(events)` gives something; `poke` is done every half second."""
        until = time.time() + seconds
        while time.time() < until:
            found = test(self.events())
            if found:
                return found
            if poke:
                poke()
            time.sleep(0.5)
        raise Failed(f"waited {seconds} s for {what}; the page's last events: "
                     + "; ".join(json.dumps(e) for e in self.events()[-6:]))


def event(kind, **fields):
    def test(events):
        for e in events:
            if e.get("event") == kind and all(e.get(k) == v for k, v in fields.items()):
                return e
        return None
    return test


def after(count, test):
    return lambda events: test(events[count:])


def check_clip(url, work, out_dir, log):
    browser = Browser(os.path.join(work, "clip-profile"), log)
    try:
        browser.open(f"{url}?auto&fast&episode=1&seed=1&hold={CLIP_HOLD}")
        browser.wait_for("the clip to start", event("video", name=CLIP_NAME, action="start"))
        until = time.time() + 60
        while not browser.js("return Module.corvaneHeld === true;"):
            if time.time() > until:
                raise Failed("the page was not held at frame " + str(CLIP_HOLD))
            time.sleep(0.2)
        want = (CLIP_HOLD - CLIP_START) / 60
        state = None
        until = time.time() + 30
        while time.time() < until:
            state = browser.js("""
                const clips = document.querySelectorAll("video.clip");
                if (clips.length !== 1) return {count: clips.length};
                const v = clips[0], c = Module.canvas.getBoundingClientRect(),
                      b = v.getBoundingClientRect();
                return {count: 1, shown: getComputedStyle(v).visibility === "visible",
                        ready: v.readyState, seeking: v.seeking, time: v.currentTime,
                        paused: v.paused, muted: v.muted,
                        over: [b.left - c.left, b.top - c.top, b.width - c.width,
                               b.height - c.height],
                        width: v.videoWidth, height: v.videoHeight};""")
            if (state.get("count") == 1 and state["shown"] and state["ready"] >= 2
                    and not state["seeking"] and abs(state["time"] - want) < 0.02):
                break
            time.sleep(0.2)
        else:
            raise Failed(f"the held clip is not shown at {want:.3f} s over the canvas: {state}")
        if any(abs(d) > 1 for d in state["over"]):
            raise Failed(f"the clip does not cover the canvas exactly: {state['over']}")
        if (state["width"], state["height"]) != (1280, 720):
            raise Failed(f"the clip's picture is {state['width']}x{state['height']}")
        browser.screenshot(os.path.join(out_dir, "web-clip.png"))
        # Full screen, as SDL asks for it (of the canvas, from the next click): the page shows
        # the stage, so the clip stays over the canvas.
        browser.js("document.addEventListener('click', function () {"
                   "  Module.canvas.requestFullscreen(); }, {once: true});")
        browser.click((960, 540))
        until = time.time() + 10
        while time.time() < until:
            full = browser.js("""
                const f = document.fullscreenElement, v = document.querySelector("video.clip");
                if (!f || !v) return null;
                const c = Module.canvas.getBoundingClientRect(), b = v.getBoundingClientRect();
                return {element: f.id, inside: f.contains(v) && f.contains(Module.canvas),
                        over: [b.left - c.left, b.top - c.top, b.width - c.width,
                               b.height - c.height], width: c.width};""")
            if full and all(abs(d) <= 1 for d in full["over"]):
                break
            time.sleep(0.2)
        else:
            raise Failed(f"in full screen the clip is not over the canvas: {full}")
        if full["element"] != "stage" or not full["inside"]:
            raise Failed(f"full screen shows {full['element']!r}, without the clip: {full}")
        browser.screenshot(os.path.join(out_dir, "web-clip-fullscreen.png"))
        print(f"page-play: the held clip shows {state['time']:.3f} s of \"{CLIP_NAME}\" over the "
              f"canvas (paused, muted in an automated run), also in full screen; the page is in "
              f"{os.path.join(out_dir, 'web-clip.png')} and web-clip-fullscreen.png")
    finally:
        browser.close()


def check_clip_in_play(url, work, out_dir, log):
    """A clip in a person's run: it plays on its own, with its sound, and goes when it ends."""
    browser = Browser(os.path.join(work, "clip-play-profile"), log)
    try:
        # The automated run saves into slot 2 while the line before the clip is on show; the
        # reloaded page resumes it at a person's pace.
        browser.open(f"{url}?auto&fast&episode=1&seed=1&save-at={CLIP_SAVE}:2&frames={CLIP_SAVE + 5}")
        browser.wait_for("the save before the clip", event("save", slot=2))
        until = time.time() + 30
        while browser.js("return Module.exitCode === undefined;") and time.time() < until:
            time.sleep(0.2)
        time.sleep(1.0)
        browser.open(f"{url}?load-slot=2")
        browser.wait_for("the restore before the clip", event("restore", slot=2), seconds=60)
        time.sleep(1.0)
        start = browser.wait_for("the clip to start", event("video", name=CLIP_NAME,
                                                            action="start"),
                                 seconds=60, poke=lambda: browser.press("Space"))
        seen = []
        until = time.time() + 30
        while time.time() < until:
            state = browser.js("""
                const v = document.querySelector("video.clip");
                return v ? {time: v.currentTime, paused: v.paused, muted: v.muted,
                            shown: getComputedStyle(v).visibility === "visible"} : null;""")
            ended = event("video", name=CLIP_NAME, action="end")(browser.events())
            if ended:
                break
            if state:
                seen.append(state)
            time.sleep(0.05)
        else:
            raise Failed("the clip in a person's run never ended")
        time.sleep(0.5)
        left = browser.js("return document.querySelectorAll('video.clip').length;")
        playing = [s for s in seen if s["shown"] and not s["paused"]]
        if len(playing) < 2 or playing[-1]["time"] <= playing[0]["time"]:
            raise Failed(f"the clip did not play on its own in a person's run: {seen}")
        if any(s["muted"] for s in playing):
            raise Failed("the clip played without its sound after the person's key presses")
        if left:
            raise Failed(f"{left} clip element(s) left over the game after the clip ended")
        frames = ended["frame"] - start["frame"]
        print(f"page-play: in a person's run the clip played on its own with its sound "
              f"({playing[0]['time']:.2f} s to {playing[-1]['time']:.2f} s seen), ended by the "
              f"game's clock after {frames} frames ({ended['time'] - start['time']:.2f} s) and "
              f"its element went")
    finally:
        browser.close()


def check_play(url, work, out_dir, log):
    browser = Browser(os.path.join(work, "play-profile"), log)
    try:
        browser.open(url)
        title = browser.wait_for("the title", event("title"))
        if title.get("logo") is not False:
            raise Failed(f"the page's title came up with the logo clip: {title}")
        # The title's menu, once it has come in: "New Game", then the first episode and its
        # confirmation.
        time.sleep(1.5)
        browser.press("Down")
        browser.press("Return")
        browser.wait_for("the episode select", event("gui-open", name="Episodes"))
        browser.press("Down")
        browser.press("Return")
        browser.wait_for("the confirmation", event("gui-open", name="Confirmation"))
        browser.press("Return")
        browser.press("Return")
        browser.wait_for("the new game", event("restore", episode=1, slot=-1))
        # The title card, then the first line, with Space until it has ended.
        lines = browser.wait_for(
            "the first line", lambda events: [e for e in events if e.get("event") == "line"],
            seconds=90, poke=lambda: browser.press("Space"))
        shown = len(browser.events())
        browser.click(MENU)
        time.sleep(0.8)
        # A page cannot close its tab: the row has no "Quit", and a click where the desktop has
        # it asks nothing (it only collapses the row again).
        browser.click(TOOLBAR_QUIT)
        time.sleep(1.5)
        if event("gui-open", name="Confirmation")(browser.events()[shown:]):
            raise Failed("the toolbar's row offers \"Quit\" in the page")
        browser.click(MENU)
        time.sleep(0.8)
        browser.click(TOOLBAR_SAVE)
        browser.wait_for("the save screen", after(shown, event("gui-open", name="Save Load")))
        time.sleep(0.8)
        browser.click(SLOT0_SAVE)
        browser.wait_for("the save's confirmation",
                         after(shown, event("gui-open", name="Confirmation")))
        time.sleep(0.8)
        browser.click(YES)
        saved = browser.wait_for("the save", after(shown, event("save", slot=0)))
        time.sleep(0.8)
        browser.click(CLOSE)
        browser.wait_for("the save screen to close",
                         after(shown, event("gui-close", name="Save Load")))
        saved_at = [e for e in browser.events() if e.get("event") == "line"][-1]
        # The line on show when the game was saved: the next one to end.
        count = len(browser.events())
        on_show = browser.wait_for(
            "the line on show to end",
            lambda events: [e for e in events[count:] if e.get("event") == "line"],
            seconds=90, poke=lambda: browser.press("Space"))[0]
        # The slot is in the browser's storage once the page has synced it; a reload then finds
        # it. The page syncs after each write: give it a moment, then reload.
        time.sleep(2.0)
        browser.open(url)
        browser.wait_for("the title after the reload", event("title"))
        time.sleep(1.5)
        browser.press("Down")
        browser.press("Down")
        browser.press("Return")
        browser.wait_for("the load screen", event("gui-open", name="Save Load"))
        time.sleep(0.8)
        browser.click(SLOT0_LOAD)
        browser.wait_for("the load's confirmation", event("gui-open", name="Confirmation"))
        time.sleep(0.8)
        browser.click(YES)
        browser.wait_for("the load", event("load", slot=0))
        restored = browser.wait_for("the restore", event("restore", slot=0), seconds=60)
        if restored.get("episode") != 1:
            raise Failed(f"the slot resumed episode {restored.get('episode')}, not 1")
        # The resumed game shows the line it was saved on, and goes on from it.
        count = len(browser.events())
        time.sleep(3.0)
        browser.screenshot(os.path.join(out_dir, "web-play.png"))
        resumed = browser.wait_for(
            "a line after the restore",
            lambda events: [e for e in events[count:] if e.get("event") == "line"],
            seconds=90, poke=lambda: browser.press("Space"))[0]
        if resumed["id"] != on_show["id"]:
            raise Failed(f"the game saved on {on_show['id']} resumed on {resumed['id']}")
        print(f"page-play: played from the title with keys and the mouse to {lines[0]['id']}, "
              f"saved into slot 0 at frame {saved['frame']} on {on_show['id']}; after the "
              f"reload the slot resumed episode 1 on the same line; the page is in "
              f"{os.path.join(out_dir, 'web-play.png')}")
    finally:
        browser.close()


# The settings screen, as fractions of the canvas shown (the same at every shape of screen).
SETTINGS_BUTTON = (0.5, 0.594)       # the title's "Settings"
SCREEN_MODE_LIST = (0.649, 0.395)    # the "Screen Mode" list; its items below it
SCREEN_MODE_ITEMS = {"Fullscreen": (0.649, 0.461), "Windowed": (0.649, 0.516)}
RESOLUTION_LIST = (0.649, 0.471)
# The resolutions the page offers on a 1920 by 1080 screen, in the list's order, and where each
# item of the open list lies on a 16:9 canvas.
RESOLUTIONS = ["1920x1080", "1680x1050", "1600x900", "1440x900", "1280x800", "1280x720",
               "1024x768"]
RESOLUTION_ITEM_TOP, RESOLUTION_ITEM_STEP = 0.548, 0.0632
PREFS = "/persist/corvane/corvane-demo/prefs.json"


def check_settings(url, work, out_dir, log):
    """The settings' screen mode and resolution in the page: a resolution is the canvas's size
    (shown as large as fits, its shape kept), full screen is the page's stage at the next click
    after it was chosen, "Windowed" leaves it, and a page reloaded with full screen stored
    comes up in its window and stays there at the first key press."""
    browser = Browser(os.path.join(work, "settings-profile"), log, ["--screen-info={1920x1080}"])

    def canvas():
        return browser.js("""
            const c = Module.canvas, b = c.getBoundingClientRect(), f = document.fullscreenElement;
            return {width: c.width, height: c.height, box: [b.left, b.top, b.width, b.height],
                    full: f ? f.id : null, view: [innerWidth, innerHeight]};""")

    def stored(key):
        text = browser.js(f"return FS.analyzePath('{PREFS}').exists ? "
                          f"FS.readFile('{PREFS}', {{encoding: 'utf8'}}) : '';")
        entry = json.loads(text)["values"].get(key) if text else None
        return entry.get("int") if entry else None

    def settle(what, test, seconds=10):
        until = time.time() + seconds
        while time.time() < until:
            state = canvas()
            if test(state):
                return state
            time.sleep(0.2)
        raise Failed(f"{what}: {state}")

    def choose(list_at, item_at):
        browser.click(list_at, fractions=True)
        time.sleep(0.8)
        browser.click(item_at, fractions=True)
        time.sleep(0.8)

    try:
        browser.open(url)
        browser.wait_for("the title", event("title"))
        time.sleep(1.5)
        if stored("Screen Mode") != 1:
            raise Failed(f"a page starts in a window, but \"Screen Mode\" is stored as "
                         f"{stored('Screen Mode')}")
        browser.click(SETTINGS_BUTTON, fractions=True)
        browser.wait_for("the settings", event("gui-open", name="Settings"))
        time.sleep(0.8)
        # 1024 by 768: the canvas takes that size, shown 4:3 in the page's window.
        item = RESOLUTIONS.index("1024x768")
        choose(RESOLUTION_LIST, (RESOLUTION_LIST[0],
                                 RESOLUTION_ITEM_TOP + item * RESOLUTION_ITEM_STEP))
        state = settle("the canvas did not take the chosen 1024x768",
                       lambda s: (s["width"], s["height"]) == (1024, 768))
        if abs(state["box"][2] / state["box"][3] - 4 / 3) > 0.01 or state["box"][3] > state["view"][1] + 1:
            raise Failed(f"the 1024x768 canvas is not shown 4:3 inside the page: {state}")
        if stored("Resolution") != item:
            raise Failed(f"\"Resolution\" is stored as {stored('Resolution')}, not {item}")
        # "Fullscreen": nothing until the next click, then the stage, the canvas as large as fits.
        choose(SCREEN_MODE_LIST, SCREEN_MODE_ITEMS["Fullscreen"])
        if canvas()["full"]:
            raise Failed("the page went full screen before the player's next click")
        browser.click((0.1, 0.9), fractions=True)
        state = settle("full screen was not granted at the next click",
                       lambda s: s["full"] == "stage" and s["view"][1] > 700)
        box, view = state["box"], state["view"]
        fits = min(view[0] / 1024, view[1] / 768)
        if (abs(box[2] - 1024 * fits) > 2 or abs(box[3] - 768 * fits) > 2
                or abs(box[0] + box[2] / 2 - view[0] / 2) > 2):
            raise Failed(f"in full screen the canvas is not as large as fits, centred: {state}")
        browser.screenshot(os.path.join(out_dir, "web-settings-fullscreen.png"))
        # The browser leaves full screen by itself (Escape): the setting follows, and
        # "Fullscreen" chosen again asks again.
        browser.js("document.exitFullscreen();")
        settle("the page did not leave full screen", lambda s: s["full"] is None)
        time.sleep(0.5)
        if stored("Screen Mode") != 1:
            raise Failed(f"left full screen by the browser, \"Screen Mode\" is still "
                         f"{stored('Screen Mode')}")
        choose(SCREEN_MODE_LIST, SCREEN_MODE_ITEMS["Fullscreen"])
        browser.click((0.1, 0.9), fractions=True)
        settle("\"Fullscreen\" chosen again was not granted at the next click",
               lambda s: s["full"] == "stage" and s["view"][1] > 700)
        # "Windowed" leaves full screen and keeps the size.
        choose(SCREEN_MODE_LIST, SCREEN_MODE_ITEMS["Windowed"])
        state = settle("\"Windowed\" did not leave full screen",
                       lambda s: s["full"] is None and s["view"][1] < 700)
        if (state["width"], state["height"]) != (1024, 768):
            raise Failed(f"leaving full screen changed the canvas's size: {state}")
        # Full screen chosen again and stored; a reload comes up in its window, and stays there
        # when the player presses a key.
        choose(SCREEN_MODE_LIST, SCREEN_MODE_ITEMS["Fullscreen"])
        if stored("Screen Mode") != 0:
            raise Failed(f"\"Fullscreen\" is stored as {stored('Screen Mode')}")
        time.sleep(1.0)
        browser.open(url)
        browser.wait_for("the title after the reload", event("title"))
        time.sleep(1.5)
        browser.press("Down")
        time.sleep(1.0)
        state = canvas()
        if state["full"] or stored("Screen Mode") != 1:
            raise Failed(f"the reloaded page took the screen or kept \"Fullscreen\": {state}, "
                         f"stored {stored('Screen Mode')}")
        if (state["width"], state["height"]) != (1024, 768):
            raise Failed(f"the reloaded page did not restore 1024x768: {state}")
        print("page-play: settings: 1024x768 sizes the canvas (shown 4:3), \"Fullscreen\" takes "
              "the stage at the next click with the canvas as large as fits, the browser leaving "
              "it stores \"Windowed\", \"Windowed\" leaves it, and a reload comes up in its window at the stored size; full screen is "
              f"in {os.path.join(out_dir, 'web-settings-fullscreen.png')}")
    finally:
        browser.close()


def main():
    global CLIP_NAME, CLIP_START, CLIP_HOLD, CLIP_SAVE
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    url, work, out_dir, native = sys.argv[1:5]
    with open(native, encoding="utf-8") as f:
        clip = next((e for e in map(json.loads, f)
                     if e.get("event") == "video" and e.get("action") == "start"), None)
    if not clip:
        sys.exit("page-play: the desktop run of episode 1 plays no clip")
    CLIP_NAME, CLIP_START = clip["name"], clip["frame"]
    CLIP_HOLD, CLIP_SAVE = CLIP_START + 31, CLIP_START - 10
    with open(os.path.join(work, "chromedriver.log"), "w") as log:
        try:
            check_clip(url, work, out_dir, log)
            check_clip_in_play(url, work, out_dir, log)
            check_play(url, work, out_dir, log)
            check_settings(url, work, out_dir, log)
        except Failed as e:
            sys.exit(f"page-play: {e}")


if __name__ == "__main__":
    main()
