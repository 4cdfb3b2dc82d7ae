#pragma once

#include "core/journal/ObjectInfoRecord.h"

class SuperSpot;

// SuperSpotAnnotationBinding: the object-info record under which older
// databases keep a superspot's three texts, NAME, ANNOT and URL: object type
// "SUPER_SPOT", the superspot's database id. Superspot ids are unique in the
// database, so the rows are matched in any experiment.
class SuperSpotAnnotationBinding : public ObjectInfoRecord {
public:
    explicit SuperSpotAnnotationBinding(const SuperSpot& superSpot);

    int GetExperimentId() const override { return -1; }
    int GetObjectId() const override;

private:
    const SuperSpot& superSpot_;
};

// Copies the stored NAME, ANNOT and URL texts of a superspot that belongs to
// a multi-match into its name, annotation and URL; other keys are ignored
// and a missing key leaves its text as it is. Nothing without a database.
void LoadSuperSpotAnnotation(SuperSpot& superSpot);
