#pragma once

// The states in which the program-level tests meet the batch experiment,
// each reached from a fresh copy the way a person gets there (ProgramGui::
// EnterState).
#include <vector>

namespace programtest {

enum class State : unsigned {
    NoExperiment = 1u << 0,      // the program started, no experiment window
    Step101 = 1u << 1,           // Experiment Building, one gel view (ctl1) in the zoom view
    Step103 = 1u << 2,           // Spot Editing, one gel view (ctl1) in the zoom view
    Step103Selection = 1u << 3,  // as Step103, one superspot of many selected by a click
    Step111 = 1u << 4,           // Analysis, every gel in the analysis, one gel view (ctl1), all spots selected
    ReadOnly = 1u << 5,          // as Step111, opened while another user holds it (MariaDB only)
    HistoryView = 1u << 6,       // as Step111, the history view of the operation history
    PairMatch = 1u << 7,         // Analysis, the Pair-Matches page with a pair match shown
    Step102 = 1u << 8,           // Spot Detection, one gel view (ctl1) in the zoom view
    Step104 = 1u << 9,           // Pair Matching, one gel view (ctl1) in the zoom view
    Step105 = 1u << 10,          // Match Editing, the Pair-Matches page with a pair match shown
    Step110 = 1u << 11,          // Average Gels, one gel view (ctl1) in the zoom view
    Mfa = 1u << 12,              // a new MFA experiment of two gel sets at Experiment Building, one gel view
    Picker = 1u << 13,           // Analysis, every gel in the analysis, the Spot Picker page with a picker image of ctl1
};
inline constexpr unsigned kAllStates = 0x3fff;

// A set of states.
struct States {
    unsigned bits = 0;
    constexpr States() = default;
    constexpr States(unsigned set) : bits(set) {}
    constexpr States(State state) : bits(static_cast<unsigned>(state)) {}
};
constexpr States operator|(States a, States b) { return States(a.bits | b.bits); }
constexpr States operator|(State a, State b) { return States(a) | States(b); }
constexpr States Without(States a, States b) { return States(a.bits & ~b.bits); }
constexpr bool Has(States states, State state) { return (states.bits & static_cast<unsigned>(state)) != 0; }
constexpr bool Empty(States states) { return states.bits == 0; }
const char* StateName(State state);
std::vector<State> AllStates();

}  // namespace programtest
