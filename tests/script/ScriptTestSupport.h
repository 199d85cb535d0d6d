/*
 * Script tests compile a piece of text into a Project and watch what a dialogue sends to its view.
 * RecordingView stores each call; lines finish at once or wait in `pendingDone`, while options
 * wait in `pendingChoice` until the test calls the stored callback.
 */
#pragma once
// Helpers shared by the script tests: compiling from text and a view that records what it gets.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "script/Compiler.h"
#include "script/Dialogue.h"

namespace corvane::script::testing {

inline Project CompileOrFail(const std::string& text, const std::string& name = "test.yarn") {
    CompileResult result = Compile({{name, text}});
    // These failures are non-fatal, so the project is returned even after errors and the calling
    // test keeps running.
    for (const Diagnostic& error : result.errors)
        ADD_FAILURE() << error.ToString();
    return result.project;
}

/// Remembers every line and option set; finishes lines at once unless told to hold them.
class RecordingView : public DialogueView {
public:
    bool holdLines = false;
    std::vector<Line> lines;
    std::vector<std::vector<Option>> optionSets;
    std::vector<std::function<void()>> pendingDone;
    std::vector<std::function<void(int)>> pendingChoice;
    int interrupts = 0;
    std::vector<std::string> completedNodes;
    int completions = 0;

    void RunLine(const Line& line, std::function<void()> done) override {
        // Recorded before `done` is called, so the order holds even if `done` leads straight to
        // the next line.
        lines.push_back(line);
        if (holdLines)
            pendingDone.push_back(std::move(done));
        else
            done();
    }
    void InterruptLine(const Line&, std::function<void()> done) override {
        ++interrupts;
        done();
    }
    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        optionSets.push_back(options);
        // Stored at the same index as its option set, so `pendingChoice[i]` answers
        // `optionSets[i]`.
        pendingChoice.push_back(std::move(chosen));
    }
    void NodeComplete(const std::string& node) override { completedNodes.push_back(node); }
    void DialogueComplete() override { ++completions; }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Line& line : lines)
            texts.push_back(line.fullText);
        return texts;
    }
};

} // namespace corvane::script::testing
