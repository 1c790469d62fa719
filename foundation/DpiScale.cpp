/*
 * Scales pixel lengths in proportion to the screen's DPI, while bitmaps come in three fixed sizes.
 */
#include "foundation/DpiScale.h"

#include "resources/pwtres.h"

int ScaleToDpi(int pixels, int dpi) {
    if (dpi <= 0 || dpi == DPI_BASE) return pixels;
    long long n = static_cast<long long>(pixels) * dpi;
    // Adding half the divisor with the number's sign rounds negative lengths like positive ones.
    n += n < 0 ? -DPI_BASE / 2 : DPI_BASE / 2;
    return static_cast<int>(n / DPI_BASE);
}

int ArtScaleForDpi(int dpi) {
    if (dpi <= DPI_BASE) return 100;
    if (dpi <= DPI_BASE * 3 / 2) return 150;
    return 200;
}

int BitmapIdForDpi(int id, int dpi) {
    switch (ArtScaleForDpi(dpi)) {
    case 150: return id + IDB_OFFSET_150;
    case 200: return id + IDB_OFFSET_200;
    default: return id;
    }
}
