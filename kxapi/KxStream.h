// The transports under the links: a TCP or UDP socket, or TLS over TCP, behind one
// interface. A link talks to a stream instead of a raw socket, so its framing, request IDs,
// retries and reconnects can be driven by a scripted stream in a unit test, and TLS is one
// more stream. Every call is bounded by the caller's deadline and returns a KX_ERR_* code
// on failure; a stream keeps the cause of its last failure as a fixed text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxSocket.h"

class CKxStream {
public:
    virtual ~CKxStream() = default;
    // Connects (and for TLS, completes the handshake); 0 or a code.
    virtual int Connect(const std::string& host, unsigned short port, const CDeadline& d) = 0;
    // All of the bytes (one datagram for UDP); 0 or a code.
    virtual int Send(const uint8_t* data, size_t size, const CDeadline& d) = 0;
    // Some bytes appended (one datagram for UDP): their count, 0 at the peer's close, or a
    // negative code.
    virtual int Receive(std::vector<uint8_t>& into, const CDeadline& d) = 0;
    // True when something can be read without waiting: data, a close or an error. A link
    // asks before it reuses a kept connection or sends a command, to drop what is stale.
    virtual bool Pending() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // A fixed text for the last failure ("" after a success); never a secret.
    virtual const char* LastFailure() const = 0;
};

std::unique_ptr<CKxStream> CreateTcpStream();
std::unique_ptr<CKxStream> CreateUdpStream();
