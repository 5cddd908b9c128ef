/*
 * Scales columns from exact widths rather than shown pixels, so rounding does not build up: 50.5
 * scaled by 1.25 and then by 0.8 is 50.5 again.
 */
#include "TextTimeEventPane/ColumnWidths.h"

#include <cstdlib>

ColumnWidths::ColumnWidths(std::vector<double> fractions)
    : fractions_(std::move(fractions)), exact_(fractions_.size(), 0.0), minimum_(fractions_.size(), 0) {}

void ColumnWidths::Reset(int clientWidth) {
    for (size_t i = 0; i < exact_.size(); ++i) exact_[i] = fractions_[i] * clientWidth;
    lastClientWidth_ = clientWidth;
}

double ColumnWidths::NewClientWidth(int clientWidth) {
    // Without an earlier width the factor is 1.0, which also avoids dividing by zero.
    const double ratio = lastClientWidth_ > 0 ? double(clientWidth) / lastClientWidth_ : 1.0;
    lastClientWidth_ = clientWidth;
    return ratio;
}

double ColumnWidths::Get(int col, int shown) {
    double& exact = exact_[size_t(col)];
    if (std::abs(shown - Pixels(col)) > 1) {
        exact = shown;
        int& minimum = minimum_[size_t(col)];
        minimum = std::min(minimum, shown);
    }
    return exact;
}
