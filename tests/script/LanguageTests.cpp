// The language's current additions: once, line and node groups, detours, enums, smart
// variables, shadow lines, calls, typing by use, and option sets with nothing to choose.

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace corvane::script {
namespace {

using testing::CompileOrFail;
using testing::RecordingView;
using Strings = std::vector<std::string>;

// Holds one dialogue with its storage, its recording view and the errors it reports. The storage
// is declared ahead of the dialogue because members are built in declaration order and the
// dialogue is constructed from it. Nothing here empties the storage between runs, so once flags,
// visit counts and variables set in one Run are seen by the next; the tests below build on that.
struct LanguageFixture : ::testing::Test {
    MemoryVariableStorage storage;
    Dialogue dialogue{storage};
    RecordingView view;
    std::vector<std::string> errors;

    // Compiles the script and makes it the dialogue's program. The storage is left as it is, so a
    // test that loads a second script and needs a fresh state has to clear it first.
    void Load(const std::string& script) {
        dialogue.SetErrorHandler([this](const std::string& message) { errors.push_back(message); });
        dialogue.AddView(view);
        dialogue.SetProgram(CompileOrFail(script));
    }
    /// Runs `node` from the start, choosing the first available option of every set.
    Strings Run(const std::string& node = "Start") {
        // The lines are emptied so that the result holds this run's texts alone. The option sets,
        // completed nodes and completion count keep growing across runs, which is why tests look
        // at optionSets.back() or clear a list themselves.
        view.lines.clear();
        dialogue.Start(node);
        while (dialogue.IsActive() && view.pendingChoice.size() > 0) {
            // The callback is moved out and the list cleared before it is called, because calling
            // it carries the dialogue on and may bring the next option set. Clearing afterwards
            // would throw away that new callback and end the loop early.
            auto chosen = std::move(view.pendingChoice.back());
            view.pendingChoice.clear();
            // Stays NO_OPTION when no option of the set is available, and that is then the answer
            // given to the dialogue.
            int pick = Dialogue::NO_OPTION;
            const auto& set = view.optionSets.back();
            for (const Option& option : set)
                if (option.available) {
                    pick = option.index;
                    break;
                }
            // Comes after the last use of `set`, since going on may add another option set and
            // move the one the reference points to.
            chosen(pick);
        }
        return view.Texts();
    }
};

// The value's bytes are cb f4 39 26 from the most significant down; written from the other end
// they give 2639f4cb. Names built from these checksums appear as storage keys and node names, so a
// change of byte order would make stored flags unreachable.
TEST(Names, ChecksumsAreWrittenLeastSignificantByteFirst) {
    EXPECT_EQ(Crc32Name("123456789"), "2639f4cb"); // CRC-32 0xCBF43926
    // The checksum of no bytes is zero, and it is still padded to eight digits.
    EXPECT_EQ(Crc32Name(""), "00000000");
}

// Runs one script three times on the same storage. The block, the line and the option each have a
// flag of their own: the block's is named by a checksum, while the other two use their #line: ID.
TEST_F(LanguageFixture, OnceContentRunsOnceAndItsFlagsLiveInTheStorage) {
    Load("title: Start\n---\n"
         "<<once>>\n    First visit.\n<<else>>\n    Again.\n<<endonce>>\n"
         "Dawn. <<once if $late>> #line:dawn\n"
         "-> Fare? <<once>> #line:fare\n    Two coins.\n-> Go.\n"
         "===\n");
    // $late has no value yet and counts as false, so the Dawn line is passed over without using up
    // its one showing. Fare is the first available option, so Run takes it and its body gives the
    // second text.
    EXPECT_EQ(Run(), (Strings{"First visit.", "Two coins."}))
        << "the once option's body runs; the once line waits for its condition";
    EXPECT_TRUE(view.optionSets.back()[0].available);
    EXPECT_TRUE(storage.Contains("$Yarn.Internal.Once.line:fare"));
    storage.SetValue("$late", true);
    // The block now takes its else branch, and Dawn appears for the first time because its
    // condition holds at last. Fare is spent, so Run picks Go, which has no body and adds no text.
    EXPECT_EQ(Run(), (Strings{"Again.", "Dawn."}));
    ASSERT_EQ(view.optionSets.back().size(), 2u);
    EXPECT_FALSE(view.optionSets.back()[0].available) << "a used once option stays, unavailable";
    // Dawn has now been shown, so a true $late no longer brings it back.
    EXPECT_EQ(Run(), (Strings{"Again."}));
    std::string block = "$Yarn.Internal.Once." +
                        Crc32Name("'once' statement in file test.yarn, node Start, line 3");
    bool seen = false;
    EXPECT_TRUE(storage.TryGetValue(block, seen) && seen);
    EXPECT_TRUE(storage.TryGetValue("$Yarn.Internal.Once.line:dawn", seen) && seen);
    EXPECT_TRUE(errors.empty());
}

// With both conditions false there is no index for Run to pick. The text after the set must still
// run, the body of A must not, and no value may be left on the stack once the dialogue has ended.
TEST_F(LanguageFixture, AnOptionSetWithNothingChosenGoesOnAfterTheSet) {
    Load("title: Start\n---\n-> A <<if false>>\n    In A.\n-> B <<if false>>\nAfter.\n===\n");
    EXPECT_EQ(Run(), (Strings{"After."}));
    EXPECT_FALSE(dialogue.IsActive());
    EXPECT_EQ(dialogue.StackDepth(), 0u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LanguageFixture, SaliencyStrategiesChooseAmongTheItemsWhoseConditionsPass) {
    const char* script = "title: Start\n---\n"
                         "=> Plain #line:plain\n"
                         "=> Specific <<if $a and $b>> #line:specific\n"
                         "=> Failing <<if false>> #line:failing\n"
                         "=> Once <<once>> #line:once\n"
                         "===\n";
    // One strategy with the item it should pick on each of several runs in a row; the number of
    // picks sets the number of runs.
    struct Case {
        SaliencyStrategy strategy;
        Strings picks; // one line per run
    };
    // First takes the earliest passing item, Plain. Best prefers Specific, whose condition uses
    // two variables, however often it was seen. BestLeastRecentlySeen starts with Specific too;
    // then Once and Plain are both unseen and Once wins by having a condition; on the third run
    // Once is spent, and Plain with no views comes before Specific with one.
    const Case cases[] = {
        {SaliencyStrategy::First, {"Plain", "Plain", "Plain"}},
        {SaliencyStrategy::Best, {"Specific", "Specific", "Specific"}},
        {SaliencyStrategy::BestLeastRecentlySeen, {"Specific", "Once", "Plain"}},
    };
    for (const Case& test : cases) {
        // Wipes the once flags and view counts that the previous strategy left behind. It has to
        // come before $a and $b are set, or Specific would fail its condition.
        storage.Clear();
        storage.SetValue("$a", true);
        storage.SetValue("$b", true);
        Load(script);
        dialogue.SetSaliencyStrategy(test.strategy);
        Strings picks;
        for (size_t run = 0; run < test.picks.size(); ++run) {
            Strings lines = Run();
            ASSERT_EQ(lines.size(), 1u);
            picks.push_back(lines[0]);
        }
        EXPECT_EQ(picks, test.picks);
    }
    float views = 0;
    // The storage still holds the last case, BestLeastRecentlySeen, in which Specific was picked
    // on the first run only.
    EXPECT_TRUE(storage.TryGetValue("$Yarn.Internal.Content.ViewCount.line:specific", views));
    EXPECT_EQ(views, 1);
    // Nothing passes: the group is skipped.
    storage.Clear();
    // Writing the flag by hand marks item B as already used without running it. Together with a
    // false $a this leaves the group without a candidate.
    storage.SetValue("$Yarn.Internal.Once.line:once", true);
    storage.SetValue("$a", false);
    Load("title: Start\n---\n=> A <<if $a>>\n=> B <<once>> #line:once\nAfter.\n===\n");
    EXPECT_EQ(Run(), (Strings{"After."}));
    EXPECT_TRUE(errors.empty());
}

// Two nodes share the title Keeper, each with a when: header, and Start enters the group only if
// has_any_content finds a member that can run. The three runs cover one member available, none,
// and then the other.
TEST_F(LanguageFixture, NodeGroupsChooseAMemberAndAnswerWhetherAnyIsAvailable) {
    Load("title: Start\n---\n<<if has_any_content(\"Keeper\")>>\n    <<detour Keeper>>\n<<endif>>\n"
         "Done {visited_count(\"Keeper\")}.\n===\n"
         "title: Keeper\nwhen: once\nsubtitle: intro\n---\nNew face.\n===\n"
         "title: Keeper\nwhen: $papers\n---\nAll in order.\n===\n");
    const Program& program = *dialogue.GetProgram();
    ASSERT_NE(program.GetNode("Keeper.intro"), nullptr);
    EXPECT_NE(program.GetNode("Keeper." + Crc32Name("test.yarnKeeper14")), nullptr)
        << "a member without a subtitle is named by a checksum of its place";
    dialogue.SetSaliencyStrategy(SaliencyStrategy::Best);
    // $papers is unset and counts as false, so only the intro member passes. visited_count is
    // asked for the group's title and counts the visit to its member.
    EXPECT_EQ(Run(), (Strings{"New face.", "Done 1."}));
    EXPECT_EQ(Run(), (Strings{"Done 1."})) << "no member available: nothing runs";
    storage.SetValue("$papers", true);
    // The intro member is spent, but $papers now lets the second one in. The count reaches 2
    // although each member ran once, so it adds up over the group.
    EXPECT_EQ(Run(), (Strings{"All in order.", "Done 2."}));
    EXPECT_TRUE(errors.empty());
}

// The first script shows a detour that returns early and one that ends in <<stop>> two levels
// down; the second shows a jump made from inside a detour.
TEST_F(LanguageFixture, DetoursReturnAndJumpsAndStopsLeaveEveryNode) {
    Load("title: Start\n---\nA\n<<detour Side>>\nB {visited(\"Side\")}\n<<detour "
         "Deep>>\nNever\n===\n"
         "title: Side\n---\nIn side\n<<if true>>\n    <<return>>\n<<endif>>\nNot shown\n===\n"
         "title: Deep\n---\n<<detour Deeper>>\nNever either\n===\n"
         "title: Deeper\n---\nDeepest\n<<stop>>\n===\n");
    EXPECT_EQ(Run(), (Strings{"A", "In side", "B True", "Deepest"}));
    // Side completes at its <<return>>. The <<stop>> in Deeper then closes the nodes from the
    // innermost outwards, so Deep and Start are reported complete although their remaining lines
    // never ran.
    EXPECT_EQ(view.completedNodes, (Strings{"Side", "Deeper", "Deep", "Start"}));
    // Leaving three nodes at once still ends the dialogue a single time.
    EXPECT_EQ(view.completions, 1);
    EXPECT_TRUE(dialogue.ReturnStack().empty());

    // Run does not clear this list, so the nodes of the first script would otherwise show up in
    // the next comparison.
    view.completedNodes.clear();
    Load("title: Start\n---\n<<detour Side>>\nNever\n===\n"
         "title: Side\n---\n<<jump End>>\n===\ntitle: End\n---\nEnd\n===\n");
    EXPECT_EQ(Run(), (Strings{"End"}));
    // The jump gives up the return to Start: Side and the waiting Start both complete before End
    // begins, and the line after the detour is not shown.
    EXPECT_EQ(view.completedNodes, (Strings{"Side", "Start", "End"}));
    EXPECT_TRUE(errors.empty());
}

// Shows what a save has to keep to resume inside a detour: the current node, the return stack and
// the variable storage.
TEST_F(LanguageFixture, ASaveInsideADetourResumesThereAndReturnsWhereItShould) {
    Load("title: Start\n---\nBefore\n<<detour Side>>\nAfter\n===\n"
         "title: Side\n---\nOne\nTwo\n===\n");
    // The view now keeps each line's completion callback instead of finishing the line at once,
    // which lets the test stop in the middle of a node.
    view.holdLines = true;
    dialogue.Start("Start");
    // Finishes "Before"; the dialogue then enters the detour and halts again at "One".
    view.pendingDone.back()();
    ASSERT_EQ(view.Texts(), (Strings{"Before", "One"}));
    // Taken as a copy, so it stays as it was whatever the first dialogue does next. Its one frame
    // names Start, the node to return to, not Side, where the dialogue stands.
    std::vector<ReturnFrame> saved = dialogue.ReturnStack();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].node, "Start");
    std::string node = dialogue.CurrentNode();

    // A new dialogue resumes at the saved node and gets its return points back.
    view.lines.clear();
    Dialogue resumed(storage);
    RecordingView other;
    resumed.AddView(other);
    resumed.SetProgram(dialogue.GetProgram());
    // Set before Start, which must leave the frames in place for the resumed run.
    resumed.SetReturnStack(saved);
    resumed.Start(node);
    // The saved node begins again from its top, so "One" is repeated. At the end of Side the
    // restored frame leads to the point behind the detour, so "After" follows and "Before" does
    // not.
    EXPECT_EQ(other.Texts(), (Strings{"One", "Two", "After"}));
    EXPECT_FALSE(resumed.IsActive());
}

// Weather has no raw values, so its cases are numbers and Fog, the second, prints as 1. Dish gives
// its cases strings, and those are what is printed and stored. A case written with a leading dot
// takes its enum from the variable beside it or from `as`.
TEST_F(LanguageFixture, EnumsAreTheirRawValuesAndCompareOnlyWithTheirOwnType) {
    Load("title: Start\n---\n"
         "<<enum Weather>>\n    <<case Clear>>\n    <<case Fog>>\n<<endenum>>\n"
         "<<enum Dish>>\n<<case Soup = \"soup\">>\n<<case Stew = \"stew\">>\n<<endenum>>\n"
         "<<declare $sky = Weather.Clear>>\n<<declare $order = .Stew as Dish>>\n"
         "<<set $sky = .Fog>>\n"
         "<<if $sky == Weather.Fog and $order != .Soup>>\n    {$sky} {$order}\n<<endif>>\n"
         "<<set $text = Dish.Soup>>\n===\n");
    EXPECT_EQ(Run(), (Strings{"1 stew"}));
    std::string text;
    // The host reads the enum variable as a plain string, the raw value of Soup.
    EXPECT_TRUE(storage.TryGetValue("$text", text));
    EXPECT_EQ(text, "soup");
    EXPECT_TRUE(errors.empty());
}

// With 2 coins $broke is true, which makes $hire false. With 9 coins $broke turns false without
// being set; $hire then depends on the visit to Harbour, which never happened, so it stays false.
TEST_F(LanguageFixture, SmartVariablesAreComputedAtEveryRead) {
    Load("title: Start\n---\n<<declare $coins = 2>>\n<<declare $broke = $coins < 5>>\n"
         "<<declare $hire = not $broke and visited(\"Harbour\")>>\n"
         "{$broke} {$hire}\n<<set $coins = 9>>\n{$broke} {$hire}\n===\n"
         "title: Harbour\ntracking: always\n---\n===\n");
    EXPECT_EQ(Run(), (Strings{"True False", "False False"}));
    // A smart variable has neither a stored value nor an initial one. A copy in either place could
    // go stale when $coins changes.
    EXPECT_FALSE(storage.Contains("$broke"));
    EXPECT_EQ(dialogue.GetProgram()->initialValues.count("$broke"), 0u);
}

// Checks the host's side: the declaration compiles to a tagged node named after the variable, and
// GetSmartVariable evaluates it on request.
TEST_F(LanguageFixture, ASmartVariableIsANodeThatAHostReadsItThrough) {
    Load("title: Start\n---\n<<declare $coins = 2>>\n<<declare $broke = $coins < 5>>\n"
         "{$broke}\n===\n");
    const Node* node = dialogue.GetProgram()->GetNode("$broke");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->tags, (Strings{"Yarn.SmartVariable"}));
    EXPECT_EQ(dialogue.GetVariableKind("$broke"), Dialogue::VariableKind::Smart);
    EXPECT_EQ(dialogue.GetVariableKind("$coins"), Dialogue::VariableKind::Stored);
    EXPECT_EQ(dialogue.GetVariableKind("$nothing"), Dialogue::VariableKind::Unknown);
    Value value;
    ASSERT_TRUE(dialogue.GetSmartVariable("$broke", value));
    EXPECT_EQ(value, Value(true));
    // The host changes the storage directly, with no dialogue running, and the next read must
    // already reflect it: 9 < 5 is false.
    storage.SetValue("$coins", 9.0f);
    ASSERT_TRUE(dialogue.GetSmartVariable("$broke", value)) << "computed afresh at every read";
    EXPECT_EQ(value, Value(false));
    EXPECT_FALSE(dialogue.GetSmartVariable("$coins", value)) << "a stored variable is read, "
                                                                "not computed";
    EXPECT_FALSE(storage.Contains("$broke"));
    EXPECT_TRUE(errors.empty());
    // The node computes a value: it never runs as dialogue.
    EXPECT_FALSE(dialogue.Start("$broke"));
    // The list was empty just before Start, so this one error comes from the refused start.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot run as dialogue"), std::string::npos) << errors[0];
}

TEST_F(LanguageFixture, ALooseCaseTakesTheEnumOfTheUndeclaredVariableItMeets) {
    // Fog is a case of both enums; what $sky and $mood hold is settled by their other uses,
    // wherever in the script those are.
    Load("title: Start\n---\n"
         "<<enum Weather>>\n<<case Clear>>\n<<case Fog>>\n<<endenum>>\n"
         "<<enum Mood>>\n<<case Calm>>\n<<case Fog>>\n<<endenum>>\n"
         "<<if $sky == .Fog>>\n    Fog at first.\n<<endif>>\n"
         "<<set $sky = Weather.Fog>>\n"
         "<<if $sky == .Fog>>\n    Fog now.\n<<endif>>\n"
         "<<if $mood == Mood.Calm>>\n    Calm.\n<<endif>>\n"
         "<<set $mood = .Fog>>\n{$sky} {$mood}\n===\n");
    // Without a declaration, $sky begins at Clear and $mood at Calm, the first case of its enum.
    // So the first test of $sky fails, the one after the <<set>> passes, and $mood equals Calm
    // until it is set. Fog is the second case of both enums, hence 1 and 1.
    EXPECT_EQ(Run(), (Strings{"Fog now.", "Calm.", "1 1"}));
    EXPECT_TRUE(errors.empty());
}

// Compiles each addition twice, with the default options and as version 2. The first compile
// proves the snippet valid, so the error in the second can only come from the version.
TEST(LanguageVersion, TheAdditionsOfVersion3AreErrorsInScriptsOfVersion2) {
    const char* additions[] = {
        "<<enum E>>\n<<case A>>\n<<endenum>>\n",
        "<<declare $a = 1 < 2>>\n",
        "=> One\n=> Two\n",
        "<<once>>\nA\n<<endonce>>\n",
        "A line. <<once>>\n",
        "-> An option <<once>>\n    B\n",
    };
    CompileOptions version2;
    version2.languageVersion = 2;
    for (const char* addition : additions) {
        std::string script = std::string("title: Start\n---\n") + addition + "===\n";
        EXPECT_TRUE(Compile({{"v.yarn", script}}).Succeeded()) << addition;
        CompileResult old = Compile({{"v.yarn", script}}, version2);
        ASSERT_EQ(old.errors.size(), 1u) << addition;
        EXPECT_EQ(old.errors[0].line, 3) << addition;
        EXPECT_NE(old.errors[0].message.find("needs version 3 of the script language"),
                  std::string::npos)
            << old.errors[0].ToString();
    }
    // A plain <<declare>> and an option with <<if>> still compile under version 2, and the program
    // records the version it was compiled for.
    CompileResult plain = Compile({{"v.yarn", "title: Start\n---\n<<declare $n = 1>>\n"
                                              "-> Again <<if $n > 0>>\n    <<jump Start>>\n===\n"}},
                                  version2);
    ASSERT_TRUE(plain.Succeeded());
    EXPECT_EQ(plain.project.Compiled().languageVersion, 2);
    EXPECT_EQ(
        Compile({{"v.yarn", "title: Start\n---\nA\n===\n"}}).project.Compiled().languageVersion,
        CURRENT_LANGUAGE_VERSION);
    // The numbers just below and just above the supported range. The error belongs to the options
    // rather than to a place in the script, so it is reported at 0:0.
    for (int unknown : {1, CURRENT_LANGUAGE_VERSION + 1}) {
        CompileOptions options;
        options.languageVersion = unknown;
        CompileResult result = Compile({{"v.yarn", "title: Start\n---\nA\n===\n"}}, options);
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_EQ(result.errors[0].ToString(),
                  "v.yarn:0:0: the script language has versions 2 and 3, not " +
                      std::to_string(unknown));
    }
}

// $gold and $flag are each used twice but warned about once, at the earlier use. The declared
// $known, the smart $smart and the flag behind <<once>> give no warning. The type in each message
// is inferred: $gold is set from a sum, $flag serves as a condition.
TEST(CompilerWarnings, NameEachUndeclaredVariableAtItsFirstUseAndEachEmptyNode) {
    CompileResult result =
        Compile({{"w.yarn", "title: Start\n---\n<<declare $known = 1>>\n"
                            "<<set $gold = $known + 1>>\n<<if $flag>>\n{$gold}\n<<endif>>\n"
                            "<<declare $smart = $known > 0>>\n{$smart} {$flag}\n"
                            "<<once>>\nOnce.\n<<endonce>>\n===\n"
                            "title: Empty\n---\n===\n"}});
    ASSERT_TRUE(result.Succeeded()) << result.errors[0].ToString();
    Strings warnings;
    for (const Diagnostic& warning : result.warnings)
        warnings.push_back(warning.ToString());
    // Warnings come in script order. The one for $flag points at the variable itself, column 6 of
    // its line, while the one for $gold points at the start of its <<set>>.
    EXPECT_EQ(warnings,
              (Strings{"w.yarn:4:1: $gold is used without a <<declare>>; its uses make it a number",
                       "w.yarn:5:6: $flag is used without a <<declare>>; its uses make it a bool",
                       "w.yarn:14:1: the node 'Empty' is empty"}));
}

// The shadow line repeats the text but keeps an ID of its own, so the two can be told apart. Its
// tags are its own as well, and the #shadow: reference is not among them. The <<call>> between
// them adds no line.
TEST_F(LanguageFixture, ShadowLinesShareTheTextOfTheLineTheyName) {
    Load("title: Start\n---\nLio: I should go. #line:leave\n<<call string(1)>>\n"
         "Lio: I should go. #shadow:leave #mood:tired\n===\n");
    EXPECT_EQ(Run(), (Strings{"Lio: I should go.", "Lio: I should go."}));
    EXPECT_NE(view.lines[1].id, "line:leave");
    EXPECT_EQ(view.lines[1].tags, (Strings{"mood:tired"}));
}

TEST(LanguageLimits, DeepChainsAreErrorsNotCrashes) {
    // A long chain of smart variables, each using the next.
    std::string chain = "title: Start\n---\n";
    // Builds $v0 to $v4999, each reading the next, with $v5000 as the end. There is no cycle, so
    // the error must come from the limit on depth.
    for (int i = 0; i < 5000; ++i)
        chain +=
            "<<declare $v" + std::to_string(i) + " = $v" + std::to_string(i + 1) + " or true>>\n";
    chain += "<<declare $v5000 = true>>\n{$v0}\n===\n";
    CompileResult result = Compile({{"chain.yarn", chain}});
    ASSERT_FALSE(result.Succeeded());
    EXPECT_NE(result.errors[0].message.find("smart variables refer to each other more than"),
              std::string::npos)
        << result.errors[0].ToString();
}

// To decide whether G can run, its condition asks whether G has anything to run, which evaluates
// the same condition again. The nesting is cut off at a limit with one error, and the dialogue
// ends instead of being left half started.
TEST_F(LanguageFixture, AGroupWhoseConditionAsksAboutItselfStopsWithAnError) {
    Load("title: Start\n---\n<<jump G>>\n===\n"
         "title: G\nwhen: has_any_content(\"G\")\n---\nNever.\n===\n");
    EXPECT_TRUE(Run().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ask about each other more than"), std::string::npos) << errors[0];
    EXPECT_FALSE(dialogue.IsActive());
}

// A script that must not compile and a part of the error it must give. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct CompileErrorCase {
    const char* name;
    const char* script;
    const char* error;
};

class LanguageErrors : public ::testing::TestWithParam<CompileErrorCase> {};

// The errors are joined and searched for the expected part, so a script may report others besides
// it, and an entry may leave out the place or the end of the message.
TEST_P(LanguageErrors, AreReportedAtTheirPlace) {
    CompileResult result = Compile({{"test.yarn", GetParam().script}});
    ASSERT_FALSE(result.Succeeded());
    std::string all;
    for (const Diagnostic& error : result.errors)
        all += error.ToString() + "\n";
    EXPECT_NE(all.find(GetParam().error), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageErrors,
    ::testing::Values(
        CompileErrorCase{"OnceWithoutEnd", "title: Start\n---\n<<once>>\nA\n===\n",
                         "test.yarn:3:1: this <<once>> has no <<endonce>>"},
        CompileErrorCase{
            "OnceTwoElses",
            "title: Start\n---\n<<once>>\nA\n<<else>>\nB\n<<else>>\n<<endonce>>\n===\n",
            "test.yarn:7:1: <<else>> inside a <<once>>"},
        CompileErrorCase{"OnceConditionNotBool",
                         "title: Start\n---\n<<once if 3>>\nA\n<<endonce>>\n===\n",
                         "test.yarn:3:11: the condition of <<once if>> must be a bool"},
        CompileErrorCase{"GroupMemberWithoutWhen",
                         "title: G\nwhen: always\n---\nA\n===\ntitle: G\n---\nB\n===\n",
                         "test.yarn:6:1: the nodes titled 'G' form a group"},
        CompileErrorCase{"SameSubtitleTwice",
                         "title: G\nwhen: always\nsubtitle: a\n---\nA\n===\n"
                         "title: G\nwhen: always\nsubtitle: a\n---\nB\n===\n",
                         "test.yarn:7:1: two nodes of the group 'G' have the subtitle 'a'"},
        CompileErrorCase{"SetSmartVariable",
                         "title: Start\n---\n<<declare $a = 1 < 2>>\n<<set $a = true>>\n===\n",
                         "test.yarn:4:1: $a is a smart variable"},
        CompileErrorCase{"SmartCycle",
                         "title: Start\n---\n<<declare $a = not $b>>\n<<declare $b = not $a>>\n"
                         "{$a}\n===\n",
                         "refers to itself through its own value"},
        CompileErrorCase{"EnumAgainstString",
                         "title: Start\n---\n<<enum E>>\n<<case A>>\n<<endenum>>\n"
                         "<<if E.A == \"A\">>\nx\n<<endif>>\n===\n",
                         "test.yarn:6:10: '==' compares two values of the same type, not a E"},
        CompileErrorCase{"EnumOrdering",
                         "title: Start\n---\n<<enum E>>\n<<case A>>\n<<case B>>\n<<endenum>>\n"
                         "<<if E.A < E.B>>\nx\n<<endif>>\n===\n",
                         "'<' does not work on enums"},
        CompileErrorCase{
            "EnumMixedRawValues",
            "title: Start\n---\n<<enum E>>\n<<case A = 1>>\n<<case B>>\n<<endenum>>\n===\n",
            "either every case of E has a raw value or none has"},
        CompileErrorCase{"EnumUnknownCase",
                         "title: Start\n---\n<<enum E>>\n<<case A>>\n<<endenum>>\n"
                         "<<set $e = E.Z>>\n===\n",
                         "test.yarn:6:12: the enum E has no case called Z"},
        CompileErrorCase{"SetEnumToString",
                         "title: Start\n---\n<<enum E>>\n<<case A = \"a\">>\n<<endenum>>\n"
                         "<<declare $e = E.A>>\n<<set $e = \"a\">>\n===\n",
                         "test.yarn:7:12: $e is a E and cannot be set to a string"},
        CompileErrorCase{"ShadowOfNothing", "title: Start\n---\nHi #shadow:missing\n===\n",
                         "test.yarn:3:1: #shadow: names the line line:missing"},
        CompileErrorCase{"ShadowTextDiffers",
                         "title: Start\n---\nHi #line:a\nHello #shadow:a\n===\n",
                         "test.yarn:4:1: a shadow line's text must be that of line:a"},
        CompileErrorCase{"LineAndShadow", "title: Start\n---\nHi #line:a #shadow:a\n===\n",
                         "a line takes one #line: or #shadow: ID"},
        CompileErrorCase{"InferredArgumentCount",
                         "title: Start\n---\n<<call f(1)>>\n<<call f(1, 2)>>\n===\n",
                         "test.yarn:4:8: f is called with 2 argument(s) here but with 1 at "
                         "test.yarn:3"},
        CompileErrorCase{"InferredArgumentType",
                         "title: Start\n---\n<<call f(1)>>\n<<call f(\"x\")>>\n===\n",
                         "argument 1 of f must be a number (as in its other calls)"},
        CompileErrorCase{"CallNeedsACall", "title: Start\n---\n<<call $x>>\n===\n",
                         "test.yarn:3:1: <<call>> takes one function call"},
        CompileErrorCase{"DetourToNothing", "title: Start\n---\n<<detour Nowhere>>\n===\n",
                         "test.yarn:3:1: <<detour>> to 'Nowhere', but no node has that title"},
        CompileErrorCase{"JumpToACondition",
                         "title: Start\n---\n<<jump $Yarn.Internal.G.G.a.Condition.0>>\n===\n"
                         "title: G\nwhen: always\nsubtitle: a\n---\nA\n===\n",
                         "test.yarn:3:1: <<jump>> to '$Yarn.Internal.G.G.a.Condition.0', which "
                         "computes a value"},
        CompileErrorCase{
            "LooseCaseOfTwoEnums",
            "title: Start\n---\n<<enum A>>\n<<case X>>\n<<endenum>>\n"
            "<<enum B>>\n<<case X>>\n<<endenum>>\n<<if $v == .X>>\nx\n<<endif>>\n===\n",
            "test.yarn:9:12: several enums have a case called X"}),
    [](const ::testing::TestParamInfo<CompileErrorCase>& info) { return info.param.name; });

} // namespace
} // namespace corvane::script
