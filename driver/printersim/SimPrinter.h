// The simulated printer's state and everything it says, without any sockets: device ID,
// channel list, status replies, answers to control commands (local packets and SNMP),
// scenario steps and the control port's line commands. Pure code, built natively too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class SimFault { None, Drop, Hang, Malformed, Model, Late };

class CSimPrinter {
public:
    CSimPrinter(const std::string& model, bool network);

    // NAME=VALUE for one field (see README.md); false with a reason when refused.
    bool Set(const std::string& name, const std::string& value, std::string& error);
    // Every field as NAME=VALUE lines.
    std::string Describe() const;
    void SetFault(SimFault fault, const std::string& otherModel = std::string());
    SimFault Fault() const { return m_fault; }

    std::string DeviceId() const;
    // 8-byte entries: channel number, attributes (both u32 little-endian).
    std::vector<uint8_t> Channels() const;
    bool HasChannel(uint32_t number) const;
    bool CanGiveStatus(uint32_t number) const;
    std::vector<uint8_t> StatusReply() const;
    // How long a status request waits before it is answered ("delay", milliseconds).
    int DelayMs() const;

    // The answer to a command packet (local, direct, reset or an SNMP GetRequest); empty
    // when the printer does not answer. Applies the scenario's "on command" steps.
    std::vector<uint8_t> OnCommand(const uint8_t* data, size_t length);

    // Scenario text: lines "at SECONDS set NAME=VALUE ...", "at SECONDS fault MODE" and
    // "on command ID|any set NAME=VALUE ..."; '#' starts a comment. False with the line
    // and reason in `error`.
    bool LoadScenario(const std::string& text, std::string& error);
    // Applies every timed step due at `seconds` since the start that has not run yet.
    void Tick(double seconds);

    // One line of the control port; the answer ends with "ok\n" or "error: ...\n".
    // `log` is the command log kept by the caller; quit is set by "quit".
    std::string Control(const std::string& line, const std::vector<std::string>& log, bool& quit);

private:
    struct Step {
        double at = 0;
        int onCommand = -2;  // -2 timed step, -1 any command, else the command ID
        std::vector<std::string> words;
        bool done = false;
    };
    bool Apply(const std::vector<std::string>& words, std::string& error);
    void RunCommandSteps(int id);
    std::vector<uint8_t> SnmpAnswer(const uint8_t* data, size_t length, int& id);

    std::string m_model;
    bool m_network;
    SimFault m_fault = SimFault::None;
    std::string m_otherModel;
    std::map<std::string, long> m_numbers;
    std::string m_host;
    std::string m_community;  // empty: any community is answered
    std::map<int, int> m_bytes;  // raw overrides of reply bytes
    std::vector<Step> m_steps;
};

// Splits a line into words; a double-quoted part keeps its blanks (NAME="  x").
std::vector<std::string> SplitWords(const std::string& line);
std::string HexBytes(const uint8_t* data, size_t length);
bool ParseFault(const std::string& word, SimFault& fault);
