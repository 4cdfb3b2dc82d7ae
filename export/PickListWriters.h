#pragma once

#include "export/PickListFields.h"

#include <ostream>
#include <string>

class Gel;
struct PickListJob;

// The plain-text pick lists of the spot cutters. Each writer takes the job
// (command gel, picker state, spots in the order the file lists them) and an
// open binary stream; lines end with CR LF and numbers are written in the C
// locale, whatever the user's decimal separator. Text fields that hold the
// separator, a double quote or a line break are quoted, so that a name such
// as "a,b" stays one column. The CSV writers sort the job's spots first.
//
// The CSV writers stop at the first spot whose picked mark cannot be stored
// and return false; the rows before it stay written.

// "ID,X,Y,I,PI,MW", sorted by normalized intensity, ascending.
bool WriteCortinelPickList(std::ostream& out, PickListJob& job);
// "GEL NAME" and the ticked fields, sorted as chosen.
bool WriteGelPixPickList(std::ostream& out, PickListJob& job, const PickFieldChoice& choice);
// The two reference markers (landmark slots 0 and 1) and every spot at its
// gel position; not sorted, not converted, nothing marked picked. The marker
// lines are numbered from the last spot's id (0 for an empty list) + 10000.
void WriteEttanPickList(std::ostream& out, const PickListJob& job);
// The TDS list of Shimadzu Xcise and Genomic Solutions ProPic (one format).
void WriteTdsPickList(std::ostream& out, PickListJob& job);

// What the Ettan markers of a gel allow.
enum class EttanMarkers {
    Ready,     // both set, IR1 left of IR2
    OnlyOne,   // "Only one ETTAN reference marker defined..."
    None,      // "No ETTAN reference marker defined..."
    Swapped,   // IR2 lies left of IR1: the user decides
};
EttanMarkers CheckEttanMarkers(const Gel& gel);

// A number as printf's "%.<decimals>f" writes it in the C locale.
std::string FormatFixed(double value, int decimals);
