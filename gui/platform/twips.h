// Layout measures of the main window are twips (1440 per inch); the widgets
// take pixels of the screen they are on.
#pragma once

namespace korvane::platform {

inline constexpr int kTwipsPerInch = 1440;

// Returns twips as pixels at dots_per_inch, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips, int dots_per_inch) {
    const long long scaled = static_cast<long long>(twips) * dots_per_inch;
    const long long half = kTwipsPerInch / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kTwipsPerInch
                                        : -((-scaled + half) / kTwipsPerInch));
}

static_assert(twipsToPixels(1440, 96) == 96);
static_assert(twipsToPixels(15, 96) == 1);
static_assert(twipsToPixels(200, 96) == 13);  // 13.33 rounds down
static_assert(twipsToPixels(-15, 96) == -1);

}  // namespace korvane::platform
