// The bytes of the printer control commands sent on the command channel: the local
// packet, the direct packet, the reset packet and the SNMPv1 GetRequest used on the
// network channel. Pure code, built natively for fuzzing and for the simulator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 0x2B 06 01 04 01 9B 3D 01 01 03 01 08 01 01 02: the command object, followed in the
// request by the length-prefixed command itself.
extern const uint8_t kCommandPrefix[15];
enum { kCommandPrefixSize = 15, kNetworkChannel = 4, kUserCommandId = 0x77 };

std::vector<uint8_t> LocalCommandPacket(uint8_t code, uint8_t id);   // FF id C3 code
std::vector<uint8_t> DirectCommandPacket(uint8_t id);                // 71 id
std::vector<uint8_t> ResetCommandPacket();                          // FF FF C4 00
// The command as the network printer reads it; empty for codes it does not know.
std::vector<uint8_t> NetworkCommandBytes(uint8_t code, uint8_t id);
// A GetRequest for the command object with the network command bytes; lengths switch to
// the long form when the community makes them too large. The request ID (1 to 127, one
// byte like every other field) lets the library tell this command's answer from a late
// answer to an earlier one.
enum { kMaxCommandRequestId = 127 };
std::vector<uint8_t> SnmpCommandRequest(const std::string& community, uint8_t code, uint8_t id,
                                        uint8_t requestId = 1);
