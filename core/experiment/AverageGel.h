#pragma once

class GelGroup;

// The average gel of a gel group: a computed gel at the head of the group
// that stands for the group as a whole. Its spots are one per superspot that
// enough of the group's gels hold (the setting "Average spot percentage"),
// its image either the pixel mean of the group's gels warped onto its frame
// or, with "Artificial average image", Gaussian bumps painted from its spots.
// A group keeps at most one average gel, and only while it has two or more
// ordinary gels and "Create average gel images" is on.

// Creates, refreshes or removes the group's average gel under the operation.
// A group that should have none loses every average gel; otherwise one is
// kept (the last one; a new one when there is none, named after the group)
// and its spots, matches and image are made anew, so that a second run keeps
// the gel and its id. Nothing for a group without an experiment.
void CreateAverageGel(GelGroup& group, int operation);
