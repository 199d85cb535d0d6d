#include "game/dialogue/YarnOptionViewGUI.h"

#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;

namespace {

// A screen that shows nothing and remembers what it was asked, so tests can pick for it.
struct ProbeView : YarnOptionViewGUI {
    OptionSelected pick;
    int shown = 0, hidden = 0;
    Sequence Show() override {
        ++shown;
        co_return;
    }
    Sequence Hide() override {
        ++hidden;
        co_return;
    }
    void ResolveOptions(const std::vector<script::Option>&, OptionSelected selected) override {
        choiceMade = false;
        pick = std::move(selected);
    }
};

struct OptionViewTest : ::testing::Test {
    Scene scene;
    DialogueRunner* runner = nullptr;
    OptionHandler* handler = nullptr;
    ProbeView* view = nullptr;
    std::vector<std::string> lines;

    struct Lines : DialogueObserver {
        std::vector<std::string>* out;
        void LineEnded(const script::Line& l) override { out->push_back(l.text); }
    } observer;

    void SetUp() override {
        Log::ResetOnce();
        Object* o = scene.CreateObject("Dialogue");
        o->AddComponent<GameStateHandler>();
        runner = o->AddComponent<DialogueRunner>();
        runner->variableStorage = o->GetComponent<GameStateHandler>();
        handler = o->AddComponent<OptionHandler>();
        view = scene.CreateObject("Screen")->AddComponent<ProbeView>();
        handler->activeOptionView = view;
        observer.out = &lines;
        runner->AddObserver(&observer);
        auto result = script::Compile({{"menu.yarn", "title: Start\n---\n-> A\n    Chose A.\n-> B\n"
                                                     "    Chose B.\n-> C\n    Chose C.\n<<jump Start>>\n===\n"}});
        ASSERT_TRUE(result.Succeeded());
        runner->SetProject(result.project);
    }
    void TearDown() override { AutomatedTester::ForceFlags(false, false); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(1.0 / 60);
    }
};

TEST_F(OptionViewTest, TwoReportsForOneOptionSetMakeOneChoiceAndTheViewHides) {
    auto once = script::Compile({{"once.yarn", "title: Start\n---\n-> A\n    Chose A.\n-> B\n"
                                               "    Chose B.\n-> C\n    Chose C.\n===\n"}});
    ASSERT_TRUE(once.Succeeded());
    runner->SetProject(once.project);
    runner->StartDialogue("Start");
    ASSERT_TRUE(view->pick);
    OptionSelected pick = view->pick;
    view->ResolveOption(pick, 1);
    view->ResolveOption(pick, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose B."}));
    EXPECT_EQ(view->hidden, 1);
}

TEST_F(OptionViewTest, AViewThatStaysOpenIsNotHidden) {
    view->dontHideOnChoice = true;
    runner->StartDialogue("Start");
    view->ResolveOption(view->pick, 0);
    EXPECT_EQ(view->hidden, 0);
}

TEST_F(OptionViewTest, TheAutomatedWalkGoesFromTheLastOptionDownAndStartsOver) {
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Start");
    Run(30 * 4 + 10); // half a second for each of four choices
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose C.", "Chose B.", "Chose A.", "Chose C."}));
}

TEST_F(OptionViewTest, ADestroyedViewReceivesNothingAndTheWaitIsReportedOnce) {
    Object::Destroy(view->GetObject());
    Run(1);
    LogCapture log;
    runner->StartDialogue("Start");
    runner->StartDialogue("Start");
    EXPECT_TRUE(lines.empty());
    int reports = 0;
    for (auto& e : log.Entries())
        reports += e.message.find("node Start arrived with no option screen") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

} // namespace
