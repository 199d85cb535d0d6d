#pragma once
// A named set of inputs and axes; one set of the controller is active at a time.

#include "game/input/InputBlock.h"

#include <string>
#include <vector>

namespace Tallowmere::RebindableKeys {

class InputSet {
public:
    std::string setName;
    std::vector<InputBlock> inputs;
    std::vector<AxisBlock> inputAxes;

    InputSet() = default;
    explicit InputSet(std::string name) : setName(std::move(name)) {}

    /// Appends a block with the default key `default_input`.
    void CreateNewInput(const std::string& name, KeyCode default_input);
    /// The block at `index`. Throws std::out_of_range.
    InputBlock& GetInputBlock(int index);
    /// The first block named `name`. Throws InputException
    /// ("The Input Block named: " + name + " does not exist.").
    InputBlock& GetFirstInput(const std::string& name);
    /// The first block named `name`, or nullptr.
    InputBlock* FindFirstInput(const std::string& name);

    void Fields(corvane::FieldVisitor& f) {
        f("setName", setName);
        f("inputs", inputs);
        f("inputAxes", inputAxes);
    }
};

} // namespace Tallowmere::RebindableKeys
