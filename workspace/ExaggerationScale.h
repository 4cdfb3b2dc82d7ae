#pragma once

// The zoom view's 3-D exaggeration slider (positions 0 to 100) and the
// factor of the view set. The lower half is linear up to 0.98, the upper
// half runs from 1 to 10: 0 gives 0, 49 gives 0.98, 50 gives 1.0, 100 gives
// 10.0. Positions outside 0..100 are held at the ends.
double ExaggerationOfPosition(int position);
// The slider position of a factor, truncated toward zero and held within
// 0..100: 0.5 gives 25, 1.0 gives 50.
int PositionOfExaggeration(double factor);
