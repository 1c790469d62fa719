// One HTTP/1.1 connection to a printer: the stream it runs on and whether the printer
// keeps it open for the next request. It carries one request and its whole response at a
// time; whether a failed exchange may be tried again is the caller's to decide, from what
// the exchange reports. TLS is one more stream under it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxStream.h"

class CHttpConnection {
public:
    CHttpConnection(std::function<std::unique_ptr<CKxStream>()> makeStream, std::string host, unsigned short port);

    // What became of the last exchange, beyond its code.
    struct Outcome {
        bool reused = false;    // it ran on a connection kept from an earlier exchange
        bool answered = false;  // the printer sent some of a response
        int httpStatus = 0;     // the response's status, 0 before its header came
    };
    // The request's bytes out and the response's body back, on the kept connection or a
    // new one; 0 or a negative code. After a failure the connection is closed; a caller
    // that finds the body is not the answer to its request closes it too.
    int Exchange(const std::vector<uint8_t>& request, const CDeadline& d, std::vector<uint8_t>& body, Outcome& outcome);
    void Close();
    // The fixed text of the last failure, "" after a success.
    const char* LastFailure() const { return m_failure; }

private:
    int Fail(int code, const char* text);

    std::function<std::unique_ptr<CKxStream>()> m_makeStream;
    std::string m_host;
    unsigned short m_port;
    std::unique_ptr<CKxStream> m_stream;
    const char* m_failure = "";
};
