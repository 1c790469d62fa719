/*
 * Fills and checks the record passed between copies: SetTrayField writes the sender's texts, and
 * ReadTrayRequest accepts a block by size and mark before it bounds the texts and reduces the
 * flags to 0 or 1.
 */
#include "driver/trayicon/TrayProtocol.h"

#include <cstring>

namespace {

template <typename T>
bool ReadRecord(const void* data, size_t size, uint32_t mark, T* out) {
    if (!data || !out || size != sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    // By now out is overwritten, even when the mark is wrong.
    return out->mark == mark;
}

template <size_t N>
void Terminate(char (&field)[N]) {
    field[N - 1] = '\0';
}

}  // namespace

void SetTrayField(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    size_t n = text ? std::strlen(text) : 0;
    // Longer text is cut: a 320-byte field keeps 319 bytes.
    if (n >= size) n = size - 1;
    if (n) std::memcpy(field, text, n);
    field[n] = '\0';
}

bool ReadTrayRequest(const void* data, size_t size, TrayRequest* out) {
    if (!ReadRecord(data, size, TRAY_REQUEST_MARK, out)) return false;
    Terminate(out->printer);
    Terminate(out->port);
    Terminate(out->model);
    out->remove = out->remove ? 1 : 0;
    out->uninstall = out->uninstall ? 1 : 0;
    return true;
}
