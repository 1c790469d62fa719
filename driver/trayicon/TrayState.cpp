#include "driver/trayicon/TrayState.h"

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

int TrayStateOf(int statusNumber, int severity) {
    switch (statusNumber) {
    case 10: return TRAY_WAITING;
    case 20:
    case 30:
    case 40: return TRAY_NO_CONNECTION;
    default: break;
    }
    if (severity == 1) return TRAY_ERROR;
    if (severity == 2) return TRAY_WARNING;
    return TRAY_READY;
}

int TrayStateOf(const SDecodedStatus& s) {
    switch (s.severity) {
    case EStatusSeverity::Waiting: return TRAY_WAITING;
    case EStatusSeverity::NoConnection: return TRAY_NO_CONNECTION;
    case EStatusSeverity::Error: return TRAY_ERROR;
    case EStatusSeverity::Warning: return TRAY_WARNING;
    default: return TRAY_READY;
    }
}

const char* TrayStateName(int state) {
    static const char* const names[TRAY_STATE_COUNT] = {"waiting", "ready", "warning", "error", "no-connection"};
    return state >= 0 && state < TRAY_STATE_COUNT ? names[state] : "unknown";
}

uint32_t TrayMarkColour(int state) {
    switch (state) {
    case TRAY_READY: return 0xFF1E9E3Au;
    case TRAY_WARNING: return 0xFFF0A000u;
    case TRAY_ERROR: return 0xFFD81E1Eu;
    case TRAY_NO_CONNECTION: return 0xFF6E6E6Eu;
    default: return 0;
    }
}

void DrawTrayMark(uint32_t* pixels, int size, int state) {
    const uint32_t colour = TrayMarkColour(state);
    if (!pixels || size < 8 || colour == 0) return;
    // The disc takes a little over half the side: it still reads at 16 pixels and
    // leaves most of the picked icon visible.
    const int d = size * 5 / 8;
    const int x0 = size - d, y0 = size - d;
    // Doubled coordinates keep the centre of an even disc between two pixels.
    const int c2 = d - 1;            // centre * 2, relative to x0/y0
    const int r2 = d * d;            // (2r)^2 with r = d / 2
    const int inner2 = (d - 2) * (d - 2);
    for (int y = 0; y < d; ++y) {
        for (int x = 0; x < d; ++x) {
            const int dx = 2 * x - c2, dy = 2 * y - c2;
            const int dist = dx * dx + dy * dy;
            if (dist > r2) continue;
            pixels[(y0 + y) * size + (x0 + x)] = dist > inner2 ? kWhite : colour;
        }
    }
    // The sign: ready a dot-free disc, warning "!", error a bar, no connection a cross.
    const int mid = x0 + d / 2, top = y0 + d / 4, bottom = y0 + d - 1 - d / 4;
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < size && y < size) pixels[y * size + x] = kWhite;
    };
    if (state == TRAY_WARNING) {
        for (int y = top; y <= bottom - 2; ++y) set(mid, y), set(mid - ((d & 1) ? 0 : 1), y);
        set(mid, bottom), set(mid - ((d & 1) ? 0 : 1), bottom);
    } else if (state == TRAY_ERROR) {
        const int y = y0 + d / 2;
        for (int x = x0 + d / 4; x <= x0 + d - 1 - d / 4; ++x) set(x, y), set(x, y - ((d & 1) ? 0 : 1));
    } else if (state == TRAY_NO_CONNECTION) {
        for (int k = 0; k <= bottom - top; ++k) set(x0 + d / 4 + k, top + k), set(x0 + d - 1 - d / 4 - k, top + k);
    }
}
