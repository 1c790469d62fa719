/*
 * Drives CHttpRequestReader with literal request text and checks the state it reaches, the fields
 * it parsed or the status it gives for a refusal. Read wraps one reader per text and can deliver
 * the text whole or byte by byte, because a result must not depend on how the network splits the
 * data. A reader asks for more until it reports Done or Error, and Closed tells it that the stream
 * has ended. The later tests check the two neighbours of that step: QueryParameter, which decodes
 * a value from the raw query, and the functions that turn a result into response bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/pwtexport/HttpRequest.h"

namespace {

struct Outcome {
    HttpParse state;
    int status;
};

// Runs one text through a fresh reader. The status is read only after an Error and is 0 otherwise,
// so a text that is wrongly accepted also fails the comparison with its expected status.
Outcome Read(const std::string& text, bool oneByteAtATime = false) {
    CHttpRequestReader r;
    HttpParse s = HttpParse::More;
    if (oneByteAtATime) {
        // Stops at the first state other than More, so the result is the one at which the reader
        // made up its mind, even with bytes still left.
        for (char c : text)
            if ((s = r.Feed(&c, 1)) != HttpParse::More) break;
    } else {
        s = r.Feed(text.data(), text.size());
    }
    return {s, s == HttpParse::Error ? r.ErrorStatus() : 0};
}

TEST(HttpRequestReader, ReadsARequestWhicheverWayItArrives) {
    const std::string text =
        "GET /probe?target=ipp%3A%2F%2Fh%2Fp&module=x HTTP/1.1\r\nHost: 127.0.0.1:9863\r\n"
        "X-Prometheus-Scrape-Timeout-Seconds:  4.5 \r\nAccept: */*\r\n\r\n";
    for (bool bytewise : {false, true}) {
        CHttpRequestReader r;
        HttpParse s = HttpParse::More;
        if (bytewise) {
            // There is no early exit here: s ends as the answer to the last byte, the one that
            // completes the blank line.
            for (char c : text) s = r.Feed(&c, 1);
        } else {
            s = r.Feed(text.data(), text.size());
        }
        ASSERT_EQ(s, HttpParse::Done) << bytewise;
        EXPECT_EQ(r.Request().method, "GET");
        EXPECT_EQ(r.Request().path, "/probe");
        // The query stays percent-encoded in the request; decoding is left to QueryParameter.
        EXPECT_EQ(r.Request().query, "target=ipp%3A%2F%2Fh%2Fp&module=x");
        // The name is looked up in lower case although the request spells it in mixed case, and
        // the value is expected without the blanks around it.
        ASSERT_NE(r.Request().Header("x-prometheus-scrape-timeout-seconds"), nullptr);
        EXPECT_EQ(*r.Request().Header("x-prometheus-scrape-timeout-seconds"), "4.5");
        // Bytes after the request are not another request: the connection closes.
        EXPECT_EQ(r.Feed("GET / HTTP/1.1\r\n", 16), HttpParse::Done);
    }
    // Bare line feeds, and HTTP/1.0 needs no Host.
    EXPECT_EQ(Read("GET /metrics HTTP/1.0\n\n").state, HttpParse::Done);
    // An empty line ahead of the request line is skipped.
    EXPECT_EQ(Read("\r\nHEAD / HTTP/1.1\nHost: a\n\n").state, HttpParse::Done);
}

// Covers malformed, unsupported and oversized requests. The 414 and 431 texts have no line end, so
// the reader has to refuse them on length alone instead of waiting for more. The run of bare
// newlines shows that skipping empty lines ahead of a request has a bound too.
TEST(HttpRequestReader, RefusesWhatItCannotServe) {
    const std::string host = "Host: a\r\n";
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\n\r\n", 400},                       // no Host
        {"GET / HTTP/1.1\r\n" + host + host + "\r\n", 400},           // two
        {"GET  / HTTP/1.1\r\n" + host + "\r\n", 400},                 // two blanks
        {"GET / HTTP/1.1 x\r\n" + host + "\r\n", 400},
        {"GET http://a/metrics HTTP/1.1\r\n" + host + "\r\n", 400},   // absolute form
        {"GET /a#b HTTP/1.1\r\n" + host + "\r\n", 400},
        {"GET /a\x01 HTTP/1.1\r\n" + host + "\r\n", 400},
        {"GET / HTTX/1.1\r\n" + host + "\r\n", 400},
        {"GET / HTTP/2.0\r\n" + host + "\r\n", 505},
        {"POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"BREW / HTTP/1.1\r\n" + host + "\r\n", 501},
        {"G@T / HTTP/1.1\r\n" + host + "\r\n", 400},
        {"GET / HTTP/1.1\r\n" + host + "Content-Length: 4\r\n\r\nabcd", 400},
        {"GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n" + host + " folded\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n" + host + "NoColon\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n" + host + "X: a\x7f\r\n\r\n", 400},
        {"GET /" + std::string(kHttpMaxRequestLine, 'a'), 414},      // refused before its end
        {"GET / HTTP/1.1\r\n" + host + "X: " + std::string(kHttpMaxHeaderBytes, 'a'), 431},
        {std::string(kHttpMaxRequestLine + 2, '\n'), 400},
    };
    for (const Case& c : cases) {
        for (bool bytewise : {false, true}) {
            const Outcome o = Read(c.text, bytewise);
            // The message is cut to 60 characters because some texts are as long as the reader's
            // limits.
            EXPECT_EQ(o.state, HttpParse::Error) << c.text.substr(0, 60);
            EXPECT_EQ(o.status, c.status) << c.text.substr(0, 60);
        }
    }
    // Host plus kHttpMaxHeaders further fields makes one field more than the constant, which is
    // enough for a 431.
    std::string many = "GET / HTTP/1.1\r\n" + host;
    for (int i = 0; i < kHttpMaxHeaders; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(Read(many + "\r\n").status, 431);
}

TEST(HttpRequestReader, EndOfStream) {
    CHttpRequestReader silent;
    EXPECT_EQ(silent.Closed(), HttpParse::Error);
    EXPECT_EQ(silent.ErrorStatus(), 0);  // nothing asked: closed without an answer
    CHttpRequestReader half;
    // The length must match the literal: 16 bytes of request line with its line end, then the 2
    // bytes of "Ho".
    EXPECT_EQ(half.Feed("GET / HTTP/1.1\r\nHo", 18), HttpParse::More);
    EXPECT_EQ(half.Closed(), HttpParse::Error);
    // Part of a request had arrived, so unlike the silent connection this one is owed an answer.
    EXPECT_EQ(half.ErrorStatus(), 400);
}

// The result is 1 for a value found, 0 for an absent name and -1 for a query that is refused: a
// broken escape, an encoded NUL or the name given twice. Names are decoded before they are
// compared, so "ta%72get" matches "target". A name without "=" counts as present with an empty
// value.
TEST(QueryParameter, DecodesOneValue) {
    struct Case {
        const char* query;
        int result;
        const char* value;
    } cases[] = {
        {"target=ipp%3A%2F%2Fh%3A631%2Fipp%2Fprint", 1, "ipp://h:631/ipp/print"},
        {"module=a&target=snmp://c%40t@h:161", 1, "snmp://c@t@h:161"},
        {"target=a+b", 1, "a b"},
        {"target=", 1, ""},
        {"target", 1, ""},
        {"other=1", 0, ""},
        {"", 0, ""},
        {"target=%zz", -1, ""},
        {"target=%4", -1, ""},
        {"target=a%00b", -1, ""},
        {"target=a&target=b", -1, ""},
        {"ta%72get=x", 1, "x"},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(QueryParameter(c.query, "target", value), c.result) << c.query;
        if (c.result == 1) EXPECT_EQ(value, c.value) << c.query;
    }
}

// "no such page" has 12 characters and the body ends with a newline, hence the length 13. The
// headers-only form keeps that length although it ends at the blank line.
TEST(HttpResponse, ClosesAndCountsTheBody) {
    HttpResponse r = TextResponse(404, "no such page");
    EXPECT_EQ(FormatHttpResponse(r, false),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 13\r\n"
              "Connection: close\r\n\r\nno such page\n");
    const std::string head = FormatHttpResponse(r, true);
    EXPECT_NE(head.find("Content-Length: 13\r\n"), std::string::npos);
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
    EXPECT_NE(FormatHttpResponse(TextResponse(405, "x"), false).find("Allow: GET, HEAD\r\n"), std::string::npos);
}

}  // namespace
