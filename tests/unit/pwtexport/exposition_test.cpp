#include <gtest/gtest.h>

#include <string>

#include "tools/pwtexport/Exposition.h"
#include "tools/pwtexport/MetricSet.h"

namespace {

TEST(Exposition, EscapesLabelValues) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Office \"A\"", "Office \\\"A\\\""},
        {"C:\\queue", "C:\\\\queue"},
        {"two\nlines", "two\\nlines"},
        {"B\xC3\xBCro", "B\xC3\xBCro"},              // UTF-8 kept
        {"B\xFCro", "B\xEF\xBF\xBDro"},              // a stray byte replaced
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},    // overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},    // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeLabelValue(c.in), c.out) << c.in;
}

TEST(Exposition, Values) {
    EXPECT_EQ(FormatSampleValue(1), "1");
    EXPECT_EQ(FormatSampleValue(0), "0");
    EXPECT_EQ(FormatSampleValue(4235), "4235");
    EXPECT_EQ(FormatSampleValue(0.1), "0.1");
    EXPECT_EQ(FormatSampleValue(0.07), "0.07");
    EXPECT_EQ(FormatSampleValue(1.0 / 3), "0.3333333333333333");
}

TEST(Exposition, OneBlockPerFamily) {
    static const MetricFamily a = {"x_a", MetricType::Gauge, "A \\ help\nline."};
    static const MetricFamily b = {"x_b_total", MetricType::Counter, "B."};
    CExposition e;
    e.Add(a, {{"printer", "p1"}}, 1);
    e.Add(b, {}, 2);
    e.Add(a, {{"printer", "p2"}, {"k", "v"}}, 0.5);
    EXPECT_EQ(e.Text(),
              "# HELP x_a A \\\\ help\\nline.\n# TYPE x_a gauge\nx_a{printer=\"p1\"} 1\nx_a{printer=\"p2\",k=\"v\"} 0.5\n"
              "# HELP x_b_total B.\n# TYPE x_b_total counter\nx_b_total 2\n");
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MetricSet, WhatAPrinterUpAndOneDownShow) {
    PrinterSample up;
    up.printer = "Office";
    up.model = "FS-1";
    up.protocol = "native";
    up.up = true;
    up.statusCode = 4235;
    up.severity = SAMPLE_SEVERITY_ERROR;
    up.conditions = {{"door_open", true}, {"jam", false}};
    SupplySample toner;
    toner.supply = toner.kind = "toner";
    toner.colorant = "black";
    toner.levelKnown = true;
    toner.ratio = 0.07;
    toner.state = "low";
    SupplySample drum;
    drum.supply = "drum";
    drum.kind = "opc";
    drum.state = "unknown";
    up.supplies = {toner, drum};
    up.jobActive = true;
    up.jobHost = "PC1";
    AlertSample cover;
    cover.index = "2";
    cover.code = "coverOpen";
    cover.severity = "critical";
    cover.group = "cover";
    up.alerts = {cover};
    PrinterSample down;
    down.printer = "Hall";
    down.timedOut = true;
    ExporterFigures f;
    f.pollFailures["Hall"] = 3;
    const std::string text = RenderMetrics({up, down}, &f);

    EXPECT_NE(text.find("printwatch_up{printer=\"Office\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_up{printer=\"Hall\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_printer_info{printer=\"Office\",model=\"FS-1\",protocol=\"native\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("printwatch_condition{printer=\"Office\",condition=\"door_open\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_condition{printer=\"Office\",condition=\"jam\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_severity{printer=\"Office\",severity=\"error\"} 1\n"), std::string::npos);
    EXPECT_EQ(Count(text, "printwatch_severity{printer=\"Office\""), 3);
    EXPECT_EQ(Count(text, "printwatch_severity{printer=\"Office\",severity=\"error\"} 1"), 1);
    EXPECT_NE(text.find("printwatch_supply_level_ratio{printer=\"Office\",supply=\"toner\",kind=\"toner\","
                        "colorant=\"black\"} 0.07\n"),
              std::string::npos);
    // An unknown level has a state, never a made-up share.
    EXPECT_EQ(text.find("supply_level_ratio{printer=\"Office\",supply=\"drum\""), std::string::npos);
    EXPECT_NE(text.find("printwatch_supply_level_state{printer=\"Office\",supply=\"drum\",kind=\"opc\",colorant=\"\","
                        "state=\"unknown\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("printwatch_job_active{printer=\"Office\",origin_host=\"PC1\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_alert_active{printer=\"Office\",index=\"2\",code=\"coverOpen\","
                        "severity=\"critical\",group=\"cover\"} 1\n"),
              std::string::npos);
    // A printer that did not answer has no status, conditions or levels to tell.
    EXPECT_EQ(text.find("condition{printer=\"Hall\""), std::string::npos);
    EXPECT_EQ(text.find("status_code{printer=\"Hall\""), std::string::npos);
    EXPECT_NE(text.find("printwatch_exporter_poll_failures_total{printer=\"Hall\"} 3\n"), std::string::npos);
    EXPECT_NE(text.find("printwatch_exporter_poll_failures_total{printer=\"Office\"} 0\n"), std::string::npos);
    EXPECT_EQ(Count(text, "# TYPE printwatch_up gauge\n"), 1);
}

}  // namespace
