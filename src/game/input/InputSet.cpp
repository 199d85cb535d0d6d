/*
 * Appends input blocks to a set and finds them by position or name. A name search runs front to
 * back, so among blocks sharing a name the earliest is found.
 */
#include "game/input/InputSet.h"

namespace Tallowmere::RebindableKeys {

void InputSet::CreateNewInput(const std::string& name, KeyCode default_input) {
    // Growing the vector can move its blocks, which invalidates references and pointers handed out
    // earlier.
    inputs.emplace_back(name, default_input);
}

InputBlock& InputSet::GetInputBlock(int index) {
    // With three blocks, 0 to 2 pass, while -1 and 3 throw.
    if (index < 0 || static_cast<size_t>(index) >= inputs.size())
        throw std::out_of_range("Input set " + setName + " has no input block at index " +
                                std::to_string(index) + ".");
    return inputs[static_cast<size_t>(index)];
}

InputBlock* InputSet::FindFirstInput(const std::string& name) {
    for (InputBlock& block : inputs) {
        if (block.inputName == name)
            return &block;
    }
    return nullptr;
}

InputBlock& InputSet::GetFirstInput(const std::string& name) {
    if (InputBlock* block = FindFirstInput(name))
        return *block;
    throw InputException("The Input Block named: " + name + " does not exist.");
}

} // namespace Tallowmere::RebindableKeys
