#pragma once

// The ids of the work-flow steps (WorkflowStep::id), in work-flow order.
namespace workflow_steps {
inline constexpr int kExperimentBuilding = 101;
inline constexpr int kSpotDetection = 102;
inline constexpr int kSpotEditing = 103;
inline constexpr int kPairMatching = 104;
inline constexpr int kMatchEditing = 105;
inline constexpr int kMfaQuantification = 106;
inline constexpr int kMultiMatching = 107;
inline constexpr int kSuperSpotEditing = 108;
inline constexpr int kNormalization = 109;
inline constexpr int kAverageGels = 110;
inline constexpr int kAnalysis = 111;
}  // namespace workflow_steps
