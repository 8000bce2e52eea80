// The moving live picture of a simulated monochrome camera, as a pane shows it.
#pragma once

#include <optional>

#include <QImage>

namespace kdx::viewer::test {

// The seed s of a monochrome picture whose every row is the moving pattern
// ((x + y + s) & 1023) >> 2 with one and the same s; none when a row fits no
// seed or two rows fit different seeds (a torn frame).
inline std::optional<int> SeedOf(const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return std::nullopt;
    std::optional<int> seed;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        std::optional<int> rowSeed;
        for (int s = 0; s < 1024 && !rowSeed; ++s) {
            bool fits = true;
            for (int x = 0; x < image.width() && fits; ++x) fits = row[x] == (((x + y + s) & 1023) >> 2);
            if (fits) rowSeed = s;
        }
        if (!rowSeed || (seed && *seed != *rowSeed)) return std::nullopt;
        seed = rowSeed;
    }
    return seed;
}

}  // namespace kdx::viewer::test
