#pragma once

class Experiment;
class OutlinePolygon;

// The crop template of an experiment: the polygon that copying a gel's crop
// polygon fills and pasting applies to other gels. Memory only, kept per
// experiment id for the program run (empty at first).
OutlinePolygon& CropTemplateOf(const Experiment& experiment);
// Empties every experiment's template (a new program run within the same
// process starts without them).
void ClearCropTemplates();
