#include "tools/pwtexport/Exposition.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not a well-formed one
// (overlong forms, surrogates and values above U+10FFFF included).
size_t Utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t n;
    unsigned v;
    if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        v = (v << 6) | (d & 0x3F);
    }
    if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
        return 0;
    return n;
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        const size_t n = Utf8Length(value, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (c == '\\') {
            out += "\\\\", ++i;
        } else if (c == '"') {
            out += "\\\"", ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else {
            out.append(value, i, n);
            i += n;
        }
    }
    return out;
}

std::string FormatSampleValue(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char buf[40];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

void CExposition::Add(const MetricFamily& family, const MetricLabels& labels, double value) {
    Block* block = nullptr;
    for (Block& b : m_blocks)
        if (b.family == &family) block = &b;
    if (!block) {
        m_blocks.push_back({&family, std::string()});
        block = &m_blocks.back();
    }
    std::string& s = block->samples;
    s += family.name;
    if (!labels.empty()) {
        s += '{';
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i) s += ',';
            s += labels[i].first;
            s += "=\"";
            s += EscapeLabelValue(labels[i].second);
            s += '"';
        }
        s += '}';
    }
    s += ' ';
    s += FormatSampleValue(value);
    s += '\n';
}

std::string CExposition::Text() const {
    std::string out;
    for (const Block& b : m_blocks) {
        // HELP text escapes only backslash and line feed.
        std::string help;
        for (const char* p = b.family->help; *p; ++p) {
            if (*p == '\\') help += "\\\\";
            else if (*p == '\n') help += "\\n";
            else help += *p;
        }
        out += "# HELP ";
        out += b.family->name;
        out += ' ';
        out += help;
        out += "\n# TYPE ";
        out += b.family->name;
        out += b.family->type == MetricType::Counter ? " counter\n" : " gauge\n";
        out += b.samples;
    }
    return out;
}
