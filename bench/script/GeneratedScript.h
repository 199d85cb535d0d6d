/*
 * Builds the benchmark script as one string, node by node, from fixed text and the node number, so
 * repeated calls give the same script. Each node is padded to the same line count and ends in a
 * jump to the next, so a run from Node0 passes through them in order. The script variables
 * declared in the first node carry state from node to node and steer the branches.
 */
#pragma once
// A generated script for the benchmarks: 500 nodes of 40 lines each (20,000 lines) with lines,
// inline expressions, markup, options with conditions, if/else, commands and jumps, in syntax that
// other runtimes of the language read too (no compound assignment), so they can be timed on it.

#include <string>

namespace corvane::script::bench {

constexpr int NODE_COUNT = 500;
// Node 0 needs 28 lines before any filler: 3 of header, 3 declarations, 20 of body and 2 to close.
// Below that, nodes would outgrow this number.
constexpr int LINES_PER_NODE = 40;

inline std::string GenerateScript() {
    std::string out;
    out.reserve(2'000'000);
    for (int i = 0; i < NODE_COUNT; ++i) {
        std::string n = std::to_string(i);
        std::string lines;
        int count = 0;
        // Each call must pass exactly one line, since the padding below relies on the count.
        auto add = [&](const std::string& line) {
            lines += line + "\n";
            ++count;
        };
        add("title: Node" + n);
        add("tags: bench chapter" + std::to_string(i / 50));
        add("---");
        if (i == 0) {
            add("<<declare $count = 0>>");
            add("<<declare $flag = false>>");
            add("<<declare $name = \"Mae\">>");
        }
        add("Mae: Line one of node " + n + " with value {$count}. #emo:Happy #line:n" + n + "a");
        add("Narrator: A plain line with [b]bold[/b] text and a [p/] pause.");
        add("<<set $count = $count + 1>>");
        add("<<if $count % 2 == 0>>");
        add("    Alder: Even line {$count} #thought");
        add("<<elseif $flag>>");
        add("    Alder: Flagged line.");
        add("<<else>>");
        add("    Alder: Odd line [plural value={$count} one=\"% time\" other=\"% times\"/].");
        add("<<endif>>");
        add("<<PlaySFX Door {$count}>>");
        add("-> Ask about the case <<if $count > 3>>");
        add("    Mae: About the case, {$name}.");
        add("    <<set $flag to not $flag>>");
        add("-> Present evidence #present");
        add("    Mae: That proves nothing.");
        add("    <<LoadChar Mae Angry>>");
        add("-> Leave");
        add("    Mae: Goodbye.");
        add("Rook: After the options, {$count * 2 + 1} and {round($count / 3)}.");
        // Leaves room for the jump and the end mark: node 1 arrives with 23 lines and gets 15
        // fillers, node 0 with 26 and gets 12.
        while (count < LINES_PER_NODE - 2) {
            if (count % 3 == 0)
                add("Rook: Filler line " + std::to_string(count) + " of node " + n + ". #skip:2");
            else if (count % 3 == 1)
                add("<<set $count = $count + 0>>");
            else
                add("Narrator: Filler [i]narration[/i] {$count} here.");
        }
        // The last node has no successor to jump to, so it stops the run.
        add(i + 1 < NODE_COUNT ? "<<jump Node" + std::to_string(i + 1) + ">>" : "<<stop>>");
        add("===");
        out += lines;
    }
    return out;
}

} // namespace corvane::script::bench
