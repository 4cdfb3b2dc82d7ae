#pragma once

// The pages ExperimentView::ShowPage shows, by id: the experiment window's
// own pages and the settings pages (the ids of the settings panel's pages).
namespace experiment_pages {
inline constexpr int kSpotDetectionSettings = 4;
inline constexpr int kNormalizationSettings = 8;
inline constexpr int kMatchMatrixSettings = 9;
inline constexpr int kMultiMatcherSettings = 12;
inline constexpr int kAverageGelsSettings = 13;
inline constexpr int kExperiment = 17;
inline constexpr int kZoomTab = 18;  // the zoom view's "Tab" page; the window stays on its page
inline constexpr int kPairMatches = 19;
inline constexpr int kPicker = 20;  // the "Spot Picker" page, while it holds a picker image
}  // namespace experiment_pages
