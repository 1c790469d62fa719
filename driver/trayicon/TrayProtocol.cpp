#include "driver/trayicon/TrayProtocol.h"

#include <cstring>

namespace {

template <typename T>
bool ReadRecord(const void* data, size_t size, uint32_t mark, T* out) {
    if (!data || !out || size != sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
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

bool ReadTrayReport(const void* data, size_t size, TrayReport* out) {
    if (!ReadRecord(data, size, TRAY_REPORT_MARK, out)) return false;
    Terminate(out->printer);
    Terminate(out->message);
    if (out->state < 0 || out->state > 4) out->state = 0;
    out->balloon = out->balloon ? 1 : 0;
    return true;
}

std::string HexText(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool UnhexText(const char* hex, std::string* out) {
    if (!hex || !out) return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out->clear();
    const size_t n = std::strlen(hex);
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}
