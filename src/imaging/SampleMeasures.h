#pragma once

#include "imaging/RgbImage.h"

// The three measures of one sample. They keep no state and touch only the
// sample, so pages may be measured in parallel.

// 0 (black) to 99: the mean over the pixels of round(99 * max(R, G, B) / 255).
double SampleLightness(const TRgbView &sample);
// The variance of the Sobel edge image of the sample's grey image, or -1 for a
// flat sample: one whose variance is below 50 and that holds no ink, such as
// blank paper. A sample with ink but no sharp edge keeps its low value. Thin
// straight printed lines are left out when there is ink beside them; a sample
// holding nothing but sharp ones is flat. The sample becomes the edge image.
double SampleBlur(const TRgbView &sample);
// Stops at the first pixel whose channels differ (isColored); otherwise
// maxColor is the brightest grey level.
void SampleColorTest(const TRgbView &sample, bool &isColored, int &maxColor);
