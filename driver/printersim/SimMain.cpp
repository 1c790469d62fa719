// printersim: one simulated laser printer on 127.0.0.1, for the demo, the tests and for
// trying the monitor by hand. See README.md beside this file.
#define FD_SETSIZE 256
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxapi/KxWire.h"
#include "driver/printersim/SimPrinter.h"

namespace {

// A port of -1 means the option was not given. That is allowed for snmpPort and control, whose
// sockets are then never opened, while ParseArgs insists on port and model.
struct Options {
    int port = -1;
    std::string model;
    bool network = false;
    int snmpPort = -1;
    int control = -1;
    std::string scenario, log, ready;
};

// The stream decides the exit code: help that was asked for goes to stdout with 0, a bad command
// line to stderr with 2.
int Usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: printersim --port TCPPORT --model MODEL [--network] [--snmp-port UDPPORT]\n"
                 "                  [--scenario FILE] [--log FILE] [--control TCPPORT] [--ready FILE]\n"
                 "A port of 0 picks a free one; --ready FILE receives the ports in use.\n"
                 "Control port lines: set NAME=VALUE ... | get | fault drop|hang|malformed|model NAME|none\n"
                 "                    | log | quit (see README.md beside the program's sources)\n");
    return out == stderr ? 2 : 0;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as the option's value and moves i past it. When a value is
        // missing, as in a trailing "--port", it returns false, no later comparison matches, and
        // the chain ends in the final else.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--network") o.network = true;
        else if (a == "--port" && next(v)) o.port = std::atoi(v.c_str());
        else if (a == "--model" && next(v)) o.model = v;
        else if (a == "--snmp-port" && next(v)) o.snmpPort = std::atoi(v.c_str());
        else if (a == "--control" && next(v)) o.control = std::atoi(v.c_str());
        else if (a == "--scenario" && next(v)) o.scenario = v;
        else if (a == "--log" && next(v)) o.log = v;
        else if (a == "--ready" && next(v)) o.ready = v;
        else return false;
    }
    return o.port >= 0 && o.port <= 65535 && !o.model.empty() && o.snmpPort <= 65535 && o.control <= 65535;
}

// Opens a non-blocking socket, listening too if it is TCP. On failure the socket is closed and
// bound keeps its old value.
SOCKET Listen(int type, int port, int& bound) {
    SOCKET s = ::socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    if (s == INVALID_SOCKET) return s;
    // A restarted simulator must get its old port back while the connections of the
    // killed one linger (Wine keeps the host's rule for them). On Windows the option would
    // also let two copies share a port: give each copy its own port, or 0.
    BOOL reuse = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    // Bound to loopback, so only programs on the same machine can reach the simulator.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (type == SOCK_STREAM && ::listen(s, 16) != 0)) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    // Asks the system for the port really in use, which is the only way to learn it when port was
    // 0.
    int len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    // select may report a socket whose connection or datagram is gone by the time it is read. A
    // blocking call would then stop the one loop that serves everybody.
    u_long nb = 1;
    ::ioctlsocket(s, FIONBIO, &nb);
    return s;
}

// One accepted connection, either a printer client or a control client. Bytes gather in the buffer
// "in" because TCP may split or join requests, and channel counts only once open is true.
struct Client {
    SOCKET s = INVALID_SOCKET;
    bool control = false;
    uint32_t channel = 0;
    bool open = false;
    std::vector<uint8_t> in;
    std::string pending;  // control port: text not yet ended by a newline
};

// One printer behind up to three sockets, all served in turn by the loop in Run, so its state
// needs no locks. Start must succeed before Run, and Winsock must be up before Start; the
// constructor opens no socket.
class CSimulator {
public:
    CSimulator(const Options& o) : m_o(o), m_printer(o.model, o.network), m_start(::GetTickCount()) {}

    bool Start(std::string& error);
    int Run();

private:
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
    // gives 512 ms, or 0.512 s.
    double Seconds() const { return (::GetTickCount() - m_start) / 1000.0; }
    void Log(const char* via, const uint8_t* data, size_t length);
    void Accept(SOCKET listener, bool control);
    bool ServeRequests(Client& c);
    bool ServeControl(Client& c);
    void ServeDatagram();
    bool SendAll(SOCKET s, const std::vector<uint8_t>& bytes);

    Options m_o;
    CSimPrinter m_printer;
    DWORD m_start;
    SOCKET m_tcp = INVALID_SOCKET, m_udp = INVALID_SOCKET, m_controlListener = INVALID_SOCKET;
    std::vector<Client> m_clients;
    std::vector<std::string> m_log;
    std::vector<uint8_t> m_lateAnswer;  // held back by "fault late" for the next command
    bool m_quit = false;
};

bool CSimulator::Start(std::string& error) {
    if (!m_o.scenario.empty()) {
        FILE* f = std::fopen(m_o.scenario.c_str(), "rb");
        if (!f) {
            error = "cannot read the scenario " + m_o.scenario;
            return false;
        }
        std::string text;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
        if (!m_printer.LoadScenario(text, error)) {
            error = m_o.scenario + ": " + error;
            return false;
        }
        // Called for time 0 before any port is open, so no client can get in ahead of it.
        m_printer.Tick(0);
    }
    // A port that was not asked for stays 0 here and is reported that way: with just --port 9100
    // the line reads port=9100 snmp=0 control=0.
    int port = 0, snmp = 0, control = 0;
    m_tcp = Listen(SOCK_STREAM, m_o.port, port);
    if (m_tcp == INVALID_SOCKET) {
        error = "cannot listen on TCP port " + std::to_string(m_o.port);
        return false;
    }
    if (m_o.snmpPort >= 0) {
        m_udp = Listen(SOCK_DGRAM, m_o.snmpPort, snmp);
        if (m_udp == INVALID_SOCKET) {
            error = "cannot bind UDP port " + std::to_string(m_o.snmpPort);
            return false;
        }
    }
    if (m_o.control >= 0) {
        m_controlListener = Listen(SOCK_STREAM, m_o.control, control);
        if (m_controlListener == INVALID_SOCKET) {
            error = "cannot listen on control port " + std::to_string(m_o.control);
            return false;
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, "port=%d snmp=%d control=%d\n", port, snmp, control);
    std::printf("printersim %s%s: %s", m_o.model.c_str(), m_o.network ? " (network)" : "", line);
    // Output to a pipe is buffered, so without the flush a parent process waiting for this line
    // might not see it while the simulator runs.
    std::fflush(stdout);
    // Comes after every socket is bound, so whoever finds the file can connect at once.
    if (!m_o.ready.empty()) {
        // Written whole under another name and renamed, so a reader never sees half a line.
        const std::string temp = m_o.ready + ".tmp";
        FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f) {
            error = "cannot write " + m_o.ready;
            return false;
        }
        std::fputs(line, f);
        std::fclose(f);
        // Replaces a ready file left by an earlier run, which a plain rename would refuse to do on
        // Windows.
        if (!::MoveFileExA(temp.c_str(), m_o.ready.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            error = "cannot write " + m_o.ready;
            return false;
        }
    }
    return true;
}

// Keeps each command in memory for the control port and, if a log file was named, appends it there
// too. The file is opened and closed for every line, so others can read it up to the latest
// command; if it cannot be opened, the line stays in memory alone.
void CSimulator::Log(const char* via, const uint8_t* data, size_t length) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    std::string line = std::string(stamp) + " " + via + " " + HexBytes(data, length);
    m_log.push_back(line);
    // At the 10001st line the oldest one goes, which bounds the memory of a long run.
    if (m_log.size() > 10000) m_log.erase(m_log.begin());
    if (!m_o.log.empty()) {
        FILE* f = std::fopen(m_o.log.c_str(), "ab");
        if (f) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

// The sockets are non-blocking, so one send may take only part of the bytes; done marks where the
// next one goes on. On false the callers give up the connection, since part of an answer may
// already be out.
bool CSimulator::SendAll(SOCKET s, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    // Set once for the whole answer: progress does not extend the 2 s. No other client is served
    // meanwhile.
    const DWORD start = ::GetTickCount();
    while (done < bytes.size()) {
        const int n = ::send(s, reinterpret_cast<const char*>(bytes.data() + done), static_cast<int>(bytes.size() - done), 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A client that does not read its answers within 2 s is dropped, never waited on.
        if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK && ::GetTickCount() - start < 2000) {
            ::Sleep(5);
            continue;
        }
        return false;
    }
    return true;
}

void CSimulator::Accept(SOCKET listener, bool control) {
    SOCKET s = ::accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    // Under the drop fault a client sees its connection accepted and closed at once. Control
    // connections are exempt, or nobody could connect to switch the fault off.
    if (!control && m_printer.Fault() == SimFault::Drop) {
        ::closesocket(s);
        return;
    }
    // An fd_set holds FD_SETSIZE sockets, and Winsock's FD_SET silently ignores any beyond that.
    // Stopping at 248 clients leaves room for the two listeners and the UDP socket.
    if (m_clients.size() >= FD_SETSIZE - 8) {
        ::closesocket(s);
        return;
    }
    u_long nb = 1;
    ::ioctlsocket(s, FIONBIO, &nb);
    Client c;
    c.s = s;
    c.control = control;
    m_clients.push_back(c);
}

// Answers every whole request that has arrived; false closes the connection.
bool CSimulator::ServeRequests(Client& c) {
    for (;;) {
        KxFrame frame;
        size_t used = 0;
        // A negative result closes the connection; 0 means the request is still incomplete, so its
        // bytes stay in c.in until Run has received more.
        const int p = KxParseRequest(c.in.data(), c.in.size(), frame, &used);
        if (p < 0) return false;
        if (p == 0) return true;
        // Read once, before the command is carried out, so the whole request is treated under the
        // fault in force when it was taken up.
        const SimFault fault = m_printer.Fault();
        if (fault == SimFault::Drop) return false;
        std::vector<uint8_t> reply;
        int32_t code = 0;
        switch (frame.op) {
        case KXOP_DEVICE_ID: {
            const std::string id = m_printer.DeviceId();
            reply.assign(id.begin(), id.end());
            break;
        }
        case KXOP_CHANNELS: reply = m_printer.Channels(); break;
        case KXOP_OPEN:
            // The length is tested first, so KxGet32 reads only a payload of exactly four bytes. A
            // refused open answers -1 and leaves an earlier channel open; a successful one
            // replaces it.
            if (frame.length != 4 || !m_printer.HasChannel(KxGet32(frame.payload))) code = -1;
            else {
                c.channel = KxGet32(frame.payload);
                c.open = true;
            }
            break;
        case KXOP_STATUS:
            // Status needs an open channel that can give it. A refusal is an answer with code -1
            // and no data, and the connection lives on.
            if (!c.open || !m_printer.CanGiveStatus(c.channel)) code = -1;
            else {
                // A slow printer: everything waits, as on a busy single-threaded device.
                if (m_printer.DelayMs() > 0) ::Sleep(static_cast<DWORD>(m_printer.DelayMs()));
                reply = m_printer.StatusReply();
            }
            break;
        case KXOP_SEND:
            if (!c.open) code = -1;
            else {
                char via[32];
                std::snprintf(via, sizeof via, "tcp %08X", c.channel);
                Log(via, frame.payload, frame.length);
                reply = m_printer.OnCommand(frame.payload, frame.length);
            }
            break;
        default: code = -1; break;
        }
        // Removes just this request, after the switch has finished with frame; a second one that
        // arrived with it is parsed in the next round. Under the hang fault the command has by now
        // been logged and carried out, and only its answer is withheld.
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(used));
        if (fault == SimFault::Hang) continue;  // read and forget: the client waits in vain
        if (!SendAll(c.s, KxResponse(frame.op, code, reply.data(), reply.size()))) return false;
    }
}

// Gathers control text and answers it line by line; an unfinished line waits in pending for the
// next call.
bool CSimulator::ServeControl(Client& c) {
    c.pending.append(c.in.begin(), c.in.end());
    c.in.clear();
    // Checked before any line is taken out, so the limit covers finished lines as well as an
    // endless one.
    if (c.pending.size() > 65536) return false;
    size_t nl;
    while ((nl = c.pending.find('\n')) != std::string::npos) {
        std::string line = c.pending.substr(0, nl);
        c.pending.erase(0, nl + 1);
        // Control is handed m_quit, which nothing else here can change. Run looks at it only at
        // the top of its loop, so the answer to the line that sets it is still sent.
        const std::string answer = m_printer.Control(line, m_log, m_quit);
        if (!SendAll(c.s, std::vector<uint8_t>(answer.begin(), answer.end()))) return false;
    }
    return true;
}

void CSimulator::ServeDatagram() {
    // Larger than any UDP payload, so a datagram is never cut short. Each one is a whole request
    // and needs no gathering as on TCP.
    std::vector<uint8_t> buffer(65536);
    sockaddr_in from;
    int fromLen = sizeof from;
    const int n = ::recvfrom(m_udp, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Covers an empty datagram and also errors: Windows can report here that an earlier answer
    // went to a port already closed.
    if (n <= 0) return;
    Log("udp snmp", buffer.data(), static_cast<size_t>(n));
    const SimFault fault = m_printer.Fault();
    std::vector<uint8_t> answer = m_printer.OnCommand(buffer.data(), static_cast<size_t>(n));
    // The command was logged and carried out all the same; only the answer is missing.
    if (fault == SimFault::Drop || fault == SimFault::Hang || answer.empty()) return;
    // A late answer goes out only when the next command comes, just before that one's.
    if (fault == SimFault::Late) {
        // With requests A and B, A's answer is stored and the fault cleared, so A's sender hears
        // nothing yet. When B is answered, A's answer goes first and B's second, both to B's
        // sender.
        m_lateAnswer = answer;
        m_printer.SetFault(SimFault::None);
        return;
    }
    for (const std::vector<uint8_t>* a : {&m_lateAnswer, &answer})
        if (!a->empty())
            ::sendto(m_udp, reinterpret_cast<const char*>(a->data()), static_cast<int>(a->size()), 0,
                     reinterpret_cast<sockaddr*>(&from), fromLen);
    m_lateAnswer.clear();
}

// The single loop behind everything: advance the printer, wait for traffic, take new connections,
// then serve those that have data. It ends when a control line sets m_quit.
int CSimulator::Run() {
    char chunk[8192];
    while (!m_quit) {
        m_printer.Tick(Seconds());
        // Filled anew each round because select overwrites the set, leaving only the sockets that
        // are ready.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_tcp, &readable);
        if (m_udp != INVALID_SOCKET) FD_SET(m_udp, &readable);
        if (m_controlListener != INVALID_SOCKET) FD_SET(m_controlListener, &readable);
        for (const Client& c : m_clients) FD_SET(c.s, &readable);
        // At most 50 ms of waiting, so that Tick keeps being called when no client sends anything.
        timeval tv = {0, 50 * 1000};
        const int r = ::select(0, &readable, nullptr, nullptr, &tv);
        // After an error the set tells nothing, so the round is skipped; the pause keeps a lasting
        // error from using a whole processor.
        if (r < 0) {
            ::Sleep(50);
            continue;
        }
        // Accepting comes before the client loop because it may grow m_clients, which would
        // invalidate the reference c held there. A new client is not in this round's set and is
        // first read in the next.
        if (FD_ISSET(m_tcp, &readable)) Accept(m_tcp, false);
        if (m_controlListener != INVALID_SOCKET && FD_ISSET(m_controlListener, &readable))
            Accept(m_controlListener, true);
        if (m_udp != INVALID_SOCKET && FD_ISSET(m_udp, &readable)) ServeDatagram();
        // i moves on only when the client is kept; erasing one shifts its successor into the same
        // place.
        for (size_t i = 0; i < m_clients.size();) {
            Client& c = m_clients[i];
            bool keep = true;
            if (FD_ISSET(c.s, &readable)) {
                const int n = ::recv(c.s, chunk, sizeof chunk, 0);
                // Zero bytes mean that the other side has closed, which ends the client.
                // Would-block is merely a false alarm and keeps it.
                if (n <= 0) keep = n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK;
                else {
                    c.in.insert(c.in.end(), chunk, chunk + n);
                    keep = c.control ? ServeControl(c) : ServeRequests(c);
                }
            }
            if (!keep) {
                ::closesocket(c.s);
                m_clients.erase(m_clients.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        // Faults switched on later apply to connections already open.
        if (m_printer.Fault() == SimFault::Drop) {
            for (size_t i = 0; i < m_clients.size();) {
                // Control clients stay connected, so the one that switched the fault on can switch
                // it off again.
                if (!m_clients[i].control) {
                    ::closesocket(m_clients[i].s);
                    m_clients.erase(m_clients.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
        }
    }
    for (Client& c : m_clients) ::closesocket(c.s);
    return 0;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when Winsock or a port, scenario or ready file fails, 0
// after help or a normal quit.
int main(int argc, char** argv) {
    Options o;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
    if (!ParseArgs(argc, argv, o)) return Usage();
    WSADATA data;
    // Has to precede sim.Start, because no socket call works until Winsock is started.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::fprintf(stderr, "printersim: no socket library\n");
        return 1;
    }
    CSimulator sim(o);
    std::string error;
    if (!sim.Start(error)) {
        std::fprintf(stderr, "printersim: %s\n", error.c_str());
        return 1;
    }
    const int rc = sim.Run();
    ::WSACleanup();
    return rc;
}
