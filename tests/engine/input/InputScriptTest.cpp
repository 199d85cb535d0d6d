/*
 * Checks input scripts from their text to the device state that a game reads each frame. A script
 * is parsed or loaded, handed to a headless backend, and played one frame per BeginFrame call, the
 * first call being frame 0. Keys, pointer, scroll and gamepad are then read from the backend's
 * input devices, whose down, up and movement values describe the latest frame only. Errors in a
 * line surface while parsing, whereas a missing click target surfaces when its frame is played.
 */
#include "engine/input/InputScript.h"
#include "engine/backend/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

// The leading slash joins this to the fixture directory, which the build has to supply through the
// CORVANE_FIXTURES macro.
const std::string FIXTURES = std::string(CORVANE_FIXTURES) + "/backend/";

// What a key looks like in one frame: went down, held, went up.
std::string KeyState(const InputDevices& d, KeyCode k) {
    // The three places are fixed and independent, so "DH-" is the first frame of a press and "DHU"
    // is a key released and pressed again within one frame.
    std::string s;
    s += d.KeyWentDown(k) ? 'D' : '-';
    s += d.KeyHeld(k) ? 'H' : '-';
    s += d.KeyWentUp(k) ? 'U' : '-';
    return s;
}

// Runs a script through the headless backend and records one key's state per frame.
std::vector<std::string> Trace(const std::string& script, KeyCode key, int frames) {
    HeadlessBackend backend;
    backend.SetInputs(InputScript::Parse(script, "test.inputs"));
    std::vector<std::string> trace;
    for (int f = 0; f < frames; ++f) {
        // The state has to be read after each BeginFrame, since the next call replaces it. Entry 0
        // of the trace is therefore frame 0.
        backend.BeginFrame();
        trace.push_back(KeyState(backend.Input(), key));
    }
    return trace;
}

} // namespace

TEST(KeyCodes, EveryNamedKeyReadsBackFromItsNameInAnyLetterCase) {
    int named = 0;
    for (KeyCode c = 1; c < Key::Count; ++c) {
        const auto name = KeyName(c);
        // Codes without a name are gaps in the numbering, not errors.
        if (name.empty())
            continue;
        ++named;
        // Reading the name back to the same code also proves that no two codes share a name.
        EXPECT_EQ(KeyFromName(name), c) << name;
        std::string lower(name);
        for (auto& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(KeyFromName(lower), c) << lower;
    }
    // Keeps the loop from passing without testing much if the name table were empty or nearly so.
    EXPECT_GT(named, 100);
    EXPECT_EQ(KeyName(Key::None), "");
    EXPECT_FALSE(KeyFromName("NoSuchKey"));
    // Pins the numeric values. Space and A match ASCII, with letters using the lower-case code,
    // which is why a case below can give the X key as 'x'.
    EXPECT_EQ(*KeyFromName("Space"), 32);
    EXPECT_EQ(*KeyFromName("A"), 97);
    EXPECT_EQ(*KeyFromName("MouseLeft"), 323);
    EXPECT_EQ(*KeyFromName("PadA"), 330);
}

TEST(InputScript, PressHoldAndReleaseShowAsDownHeldAndUpFrameByFrame) {
    struct Case {
        const char* script;
        KeyCode key;
        // One entry per frame starting at frame 0; the length also decides how many frames are
        // played.
        std::vector<std::string> frames;
    };
    // A press goes down on its frame and up on the next, while "hold Return 2" from frame 1 is
    // held on frames 1 and 2 and goes up on 3. Pressing PadA on frames 0 and 1 makes the first
    // press's release meet the second press on frame 1, hence "DHU".
    const Case cases[] = {
        {"1 press Space", Key::Space, {"---", "DH-", "--U", "---"}},
        {"1 hold Space\n3 release Space", Key::Space, {"---", "DH-", "-H-", "--U", "---"}},
        {"1 hold Return 2", Key::Return, {"---", "DH-", "-H-", "--U", "---"}},
        // Frame 2 starts at 2/60 s: a time step waits for the first frame at or after it.
        {"0.03s press A", Key::A, {"---", "---", "DH-", "--U"}},
        {"2.5s press A\n1 press B", Key::A, {"---", "---", "---"}},
        // A key pressed and released in one frame went down and up, but is not held.
        {"1 hold X\n1 release X", 'x', {"---", "D-U", "---"}},
        {"1 click 5 5", Key::MouseLeft, {"---", "DH-", "--U"}},
        {"1 click 5 5 MouseRight", Key::MouseRight, {"---", "DH-", "--U"}},
        {"0 press PadA\n1 press PadA", Key::PadA, {"DH-", "DHU", "--U"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trace(c.script, c.key, static_cast<int>(c.frames.size())), c.frames) << c.script;
    }
}

TEST(InputScript, FixtureFileDrivesPointerAndKeys) {
    HeadlessBackend backend;
    backend.LoadInputs(FIXTURES + "walk.inputs");
    // A reference to the backend's own devices, so it shows the new state after each BeginFrame
    // without being fetched again.
    auto& in = backend.Input();
    backend.BeginFrame(); // 0
    EXPECT_EQ(in.PointerPosition(), (Vec2{100, 200}));
    backend.BeginFrame(); // 1
    EXPECT_EQ(in.PointerMovement(), (Vec2{0, 0}));
    backend.BeginFrame(); // 2
    EXPECT_TRUE(in.KeyWentDown(Key::Space));
    backend.BeginFrame(); // 3
    EXPECT_TRUE(in.KeyWentDown(Key::MouseLeft));
    // Space has a lower code than the mouse buttons, so this also shows that the press from frame
    // 2 has ended.
    EXPECT_EQ(in.FirstHeldKey(), Key::MouseLeft);
    backend.BeginFrame(); // 4
    EXPECT_TRUE(in.KeyHeld(Key::MouseLeft));
    backend.BeginFrame(); // 5
    EXPECT_TRUE(in.KeyWentUp(Key::MouseLeft));
    backend.BeginFrame(); // 6, at 0.1 s
    EXPECT_EQ(in.PointerPosition(), (Vec2{640, 360}));
    // Movement is the change since the frame before, (640 - 100, 360 - 200), and falls back to
    // zero on the next frame when the pointer rests.
    EXPECT_EQ(in.PointerMovement(), (Vec2{540, 160}));
    EXPECT_TRUE(in.KeyWentDown(Key::MouseLeft));
    backend.BeginFrame(); // 7
    EXPECT_TRUE(in.KeyWentUp(Key::MouseLeft));
    EXPECT_EQ(in.PointerMovement(), (Vec2{0, 0}));
    backend.BeginFrame(); // 8
    EXPECT_TRUE(in.KeyWentDown(Key::Return));
    backend.BeginFrame(); // 9
    EXPECT_EQ(in.Scroll(), (Vec2{0, -1}));
    EXPECT_TRUE(in.KeyHeld(Key::Return));
    backend.BeginFrame(); // 10
    EXPECT_TRUE(in.KeyWentUp(Key::Return));
    // Scroll lasts for the single frame that its step names, unlike a held key.
    EXPECT_EQ(in.Scroll(), (Vec2{0, 0}));
}

TEST(InputScript, ClickObjectClicksWhereTheLocatorFindsTheObject) {
    HeadlessBackend backend;
    backend.SetInputs(
        InputScript::Parse("1 click-object \"Canvas/Title Screen/Start\"", "t.inputs"));
    std::vector<std::string> asked;
    backend.SetObjectLocator([&](const std::string& path) -> std::optional<Vec2> {
        asked.push_back(path);
        return Vec2{30, 40};
    });
    backend.BeginFrame();
    backend.BeginFrame();
    // Exactly one entry: the locator is asked once for the click, not again on each frame.
    EXPECT_EQ(asked, std::vector<std::string>{"Canvas/Title Screen/Start"});
    // The pointer is already at the found point on the frame where the button goes down, so the
    // click lands on the object.
    EXPECT_EQ(backend.Input().PointerPosition(), (Vec2{30, 40}));
    EXPECT_TRUE(backend.Input().KeyWentDown(Key::MouseLeft));
}

TEST(InputScript, ClickingAnObjectThatIsNotThereNamesTheFileAndLine) {
    HeadlessBackend backend;
    backend.SetInputs(InputScript::Parse("# first\n1 click-object Canvas/Missing", "run.inputs"));
    backend.SetObjectLocator([](const std::string&) { return std::optional<Vec2>{}; });
    backend.BeginFrame();
    try {
        backend.BeginFrame();
        FAIL() << "expected an error";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "run.inputs:2: no GUI object at 'Canvas/Missing' to click at frame 1");
    }
}

TEST(InputScript, BadLinesAreReportedWithFileLineAndReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 press Spcae", "s.inputs:1: unknown key 'Spcae'"},
        {"\n\n1 jump Space", "s.inputs:3: unknown action 'jump'"},
        {"x press Space", "s.inputs:1: expected a frame number or a time"},
        {"-1 press Space", "s.inputs:1: a frame number is a whole number"},
        {"1.5 press Space", "s.inputs:1: a frame number is a whole number"},
        {"1 press", "s.inputs:1: expected 'FRAME press KEY'"},
        {"1 move 10", "s.inputs:1: expected 'FRAME move X Y'"},
        {"1 click 1 2 Space", "s.inputs:1: 'Space' is not a mouse button"},
        {"1 hold A 0", "s.inputs:1: a hold lasts a whole number of frames"},
        {"1", "s.inputs:1: expected a frame or time followed by an action"},
        // Numbers too large for what they become are refused, not converted past their range.
        {"57777777777777777777777 press A", "s.inputs:1: expected a frame number or a time such "
                                            "as 2.5s no larger than 1000000000000000"},
        {"1 hold A 1e12", "s.inputs:1: expected a number of frames no larger than 1000000000"},
        {"1 move 1e30 5", "s.inputs:1: expected a number no larger than 1000000000"},
    };
    for (const auto& [text, message] : cases) {
        try {
            InputScript::Parse(text, "s.inputs");
            // Records the failure and carries on, so one accepted line doesn't hide the remaining
            // cases.
            ADD_FAILURE() << "no error for: " << text;
        } catch (const InputScriptError& e) {
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix, and a table entry may leave off the end of a message.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
    // A file that can't be opened raises the same error type as a bad line.
    EXPECT_THROW(InputScript::Load(FIXTURES + "no-such.inputs"), InputScriptError);
}

TEST(InputDevices, FirstHeldKeyIsTheLowestCodeAcrossKeyboardMouseAndPad) {
    InputDevices d;
    EXPECT_EQ(d.FirstHeldKey(), Key::None);
    // Set from the highest code to the lowest, so an answer based on which key was pressed first
    // would give PadB and fail.
    d.SetKey(Key::PadB, true);
    d.SetKey(Key::MouseRight, true);
    d.SetKey(Key::Z, true);
    EXPECT_EQ(d.FirstHeldKey(), Key::Z);
    d.SetKey(Key::Z, false);
    EXPECT_EQ(d.FirstHeldKey(), Key::MouseRight);
    d.ReleaseAll();
    EXPECT_EQ(d.FirstHeldKey(), Key::None);
}

TEST(InputDevices, GamepadSticksAndDpadReadZeroWithoutAGamepad) {
    HeadlessBackend backend;
    backend.SetInputs(InputScript::Parse("0 stick left 0.5 -1\n0 hold PadDpadLeft\n"
                                         "1 gamepad Test Pad\n2 gamepad none",
                                         "g.inputs"));
    auto& in = backend.Input();
    backend.BeginFrame();
    // The stick and the D-pad were already set on this frame, but they read as zero until a
    // gamepad is present.
    EXPECT_EQ(in.Stick(GamepadStick::Left), (Vec2{0, 0}));
    EXPECT_EQ(in.Dpad(), (Vec2{0, 0}));
    EXPECT_EQ(in.GamepadName(), "");
    backend.BeginFrame();
    EXPECT_EQ(in.GamepadName(), "Test Pad");
    // The values scripted on frame 0 were kept and show as soon as the gamepad appears, without
    // being sent again.
    EXPECT_EQ(in.Stick(GamepadStick::Left), (Vec2{0.5f, -1}));
    EXPECT_EQ(in.Dpad(), (Vec2{-1, 0}));
    backend.BeginFrame();
    EXPECT_FALSE(in.GamepadPresent());
    // The script never releases this key: taking the gamepad away lets go of its held buttons, so
    // nothing stays stuck down.
    EXPECT_TRUE(in.KeyWentUp(Key::PadDpadLeft));
    EXPECT_EQ(in.Stick(GamepadStick::Left), (Vec2{0, 0}));
}
