// The Prometheus text exposition format (version 0.0.4): families with their HELP and
// TYPE lines once each, the samples of a family together, label values escaped. Pure.
#pragma once
#include <string>
#include <utility>
#include <vector>

enum class MetricType { Gauge, Counter };

struct MetricFamily {
    const char* name;
    MetricType type;
    const char* help;
};

using MetricLabels = std::vector<std::pair<const char*, std::string>>;

class CExposition {
public:
    // Families print in the order of their first sample.
    void Add(const MetricFamily& family, const MetricLabels& labels, double value);
    // Every family, each line ending with a newline; empty when nothing was added.
    std::string Text() const;

private:
    struct Block {
        const MetricFamily* family;
        std::string samples;
    };
    std::vector<Block> m_blocks;
};

// A label value as the format wants it: backslash, double quote and line feed escaped,
// and bytes that are not UTF-8 replaced by U+FFFD, so that no printer name can break the
// line or the parser.
std::string EscapeLabelValue(const std::string& value);
// Integers without a fraction, other values in the shortest form that reads back the same.
std::string FormatSampleValue(double value);
