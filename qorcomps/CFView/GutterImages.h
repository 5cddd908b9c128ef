// The twelve 16 x 16 images of the script editor's gutter, drawn once:
// 0 breakpoint (red crossed circle), 1 the same in grey, 2 and 3 a cyan and
// a grey "#", 4 run-time error (red "!"), 5 grey "!", 6 current line (green
// arrow), 7 grey arrow, 8 executing line (blue arrow), 9 grey "?",
// 10 compiler warning (blue "?"), 11 compiler error (red cross).
#pragma once

#include <QPixmap>

constexpr int kGutterImageCount = 12;
constexpr int kGutterImageSize = 16;

const QPixmap& GutterImage(int index);
