#include "engineplay/book_choice.h"

namespace korvane::engineplay {

std::optional<int> choose_book_slot(int n, double r, double p, double single_odds) {
    if (n < 1 || n > 8) return std::nullopt;
    if (n == 1 && !(r < single_odds)) return std::nullopt;
    const double total = n * (n + 1) / 2.0;
    const float pick = static_cast<float>(p * total);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        sum += n - i + 1;
        if (pick < sum) return i;
    }
    return n;
}

}  // namespace korvane::engineplay
