#pragma once
// What the script shows soon, read from the instructions that follow the line on show, so that
// the pictures it needs can be made ready before the frame that first shows them: the
// background of a location that a "LoadLocation" loads before the next line, the emotion the
// next line gives its speaker when that speaker's portrait is on the stage already, and in a
// courtroom the judge's or the assistant's view when its speaker speaks next. Only the
// straight run of the node up to the next line is read (a jump, a detour or the node's end stop
// it); where it reaches options, each option's first line is read too, and a speaker whose
// emotion differs from option to option expects each (what an option's commands load is left to
// the choice). Nothing of it runs. The stage's images are only told which sprites they
// will show (Image::SetUpcomingSprites); what they show does not change.

namespace corvane::script {
struct Node;
struct Program;
} // namespace corvane::script

namespace corvane::game {

/// Reads ahead of instruction `index` of `node` (the line being shown) and tells the stage.
void AnnounceWhatFollows(const script::Program& program, const script::Node& node, int index);

} // namespace corvane::game
