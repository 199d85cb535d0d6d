#include <gtest/gtest.h>

#include "engine/services/ResourcePath.h"

namespace corvane {
namespace {

struct PathCase {
    const char* authored;
    const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << '"' << c.authored << '"';
}

class ParseResourcePathCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(ParseResourcePathCases, GivesTheResourcePathOfAnAuthoredAssetPath) {
    EXPECT_EQ(ParseResourcePath(GetParam().authored), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ExamplesAndEdgeCases, ParseResourcePathCases,
    ::testing::Values(
        // The documented examples.
        PathCase{"Assets/Art/Resources/Characters/Maid.png", "Characters/Maid"},
        PathCase{"Characters/Maid.png", "Characters/Maid"},
        PathCase{"Assets/Resources", "Assets/Resources"},
        // A "." in a folder after "Resources" cuts the path at that folder.
        PathCase{"Assets/Resources/Chars.v2/Maid.png", "Chars"},
        // With two "Resources" parts, everything after the first is kept, the second included.
        PathCase{"A/Resources/B/Resources/C.png", "B/Resources/C"},
        PathCase{"Resources/Resources/X.json", "Resources/X"},
        // Nothing after "Resources" (trailing "/" leaves an empty last part): the whole path.
        PathCase{"Assets/Resources/", "Assets/Resources/"},
        // Only whole parts named "Resources" count.
        PathCase{"Assets/MyResources/Maid.png", "Assets/MyResources/Maid"},
        PathCase{"Assets/resources/Maid.png", "Assets/resources/Maid"},
        // The cut at "." applies to the whole path too, even to a folder before "Resources".
        PathCase{"Assets.old/Art/Maid.png", "Assets"},
        PathCase{"Assets.old/Resources/Maid.png", "Maid"},
        // Only the first "." counts.
        PathCase{"Resources/Sounds/blip.wav.meta", "Sounds/blip"},
        // Empty parts after "Resources" are kept as they are.
        PathCase{"Resources//Maid.png", "/Maid"}, PathCase{"Maid", "Maid"}, PathCase{"", ""},
        PathCase{".png", ""},
        // Leading "./" and "../" parts are kept whole, so the content root refuses the path for
        // what it is (leaving the root) instead of as empty.
        PathCase{"../Art/Maid.png", "../Art/Maid"}, PathCase{"./Maid.png", "./Maid"},
        PathCase{"Resources/../../x.png", "../../x"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace corvane
