/*
 * Checks that a request packet survives being built, copied from raw bytes and read back, and that
 * inconsistent sizes are refused. Header writes the six leading 32-bit words by hand, so expected
 * and incoming bytes do not depend on the class's own layout code. Data goes from Build through
 * Bytes into a second packet's CopyFrom, and only then to GetData and FirstRequest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "monitor/RequestPacket.h"

namespace {

// Words that would not fit whole into `actual` bytes are left out and the rest stays zero. The six
// words take 24 bytes, so even the 30-byte case carries all of them.
std::vector<uint8_t> Header(uint32_t total, uint32_t header, uint32_t index, uint32_t itemSize, uint32_t count,
                            uint32_t dataLength, size_t actual) {
    std::vector<uint8_t> b(actual, 0);
    const uint32_t words[] = {total, header, index, itemSize, count, dataLength};
    for (int i = 0; i < 6 && 4 * i + 4 <= static_cast<int>(actual); ++i) std::memcpy(&b[4 * i], &words[i], 4);
    return b;
}

TEST(RequestPacketTest, RequestOfAStartIsFortyTwoBytes) {
    const uint8_t data[2] = {REQUEST_SHOW_WINDOW, 0};
    CRequestPacket p;
    ASSERT_TRUE(p.Build(0, REQUEST_ITEM_SIZE, data, 2));
    ASSERT_EQ(p.TotalSize(), 42u);
    const std::vector<uint8_t> expect = [] {
        auto h = Header(42, 40, 0, 520, 0, 2, 42);
        // The data follows the 40-byte header directly because there are no items, so its first
        // byte is at offset 40.
        h[40] = 9;
        return h;
    }();
    EXPECT_EQ(std::vector<uint8_t>(p.Bytes(), p.Bytes() + 42), expect);

    CRequestPacket received;
    ASSERT_TRUE(received.CopyFrom(p.Bytes(), 42));
    EXPECT_EQ(received.FirstRequest(), REQUEST_SHOW_WINDOW);
    uint8_t out[2] = {0xEE, 0xEE};
    EXPECT_EQ(received.GetData(out, sizeof out), 2);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(received.GetData(out, 1), -1);  // too small a buffer is not overrun
}

TEST(RequestPacketTest, ItemsSitBetweenIndexAndSizes) {
    const uint8_t data[3] = {1, REQUEST_MONITOR, REQUEST_SHOW_WINDOW};
    CRequestPacket p;
    ASSERT_TRUE(p.Build(2, 8, data, 3));
    // 3 data bytes, 16 item bytes, 32 index bytes and the 40-byte header make 91.
    EXPECT_EQ(p.TotalSize(), 3u + 2 * 8 + 2 * 16 + 40);
    CRequestPacket received;
    ASSERT_TRUE(received.CopyFrom(p.Bytes(), p.TotalSize()));
    EXPECT_EQ(received.FirstRequest(), REQUEST_MONITOR);  // the first asking byte wins
    uint8_t out[3];
    ASSERT_EQ(received.GetData(out, sizeof out), 3);
    EXPECT_EQ(std::memcmp(out, data, 3), 0);
    // The items alone would take 2^56 bytes, which the 32-bit size words cannot express.
    EXPECT_FALSE(p.Build(0x10000000, 0x10000000, data, 3));  // sizes beyond 32 bits
}

TEST(RequestPacketTest, ForgedPacketsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t available;
    } cases[] = {
        {"shorter than a header", Header(42, 40, 0, 520, 0, 2, 30), 30},
        {"claims more than arrived", Header(4000, 40, 0, 520, 0, 3960, 42), 42},
        {"data length beyond the packet", Header(42, 40, 0, 520, 0, 100, 42), 42},
        {"total below the header", Header(20, 40, 0, 520, 0, 0, 42), 42},
        {"wrong header size", Header(42, 24, 0, 520, 0, 2, 42), 42},
        {"index not 16 per item", Header(42 + 520 + 8, 40, 8, 520, 1, 2, 42 + 520 + 8), 42 + 520 + 8},
        {"items that do not fit", Header(42, 40, 16, 0xFFFFFFF0u, 1, 2, 42), 42},
        {"sizes that wrap", Header(26, 40, 0, 0, 0, 0xFFFFFFF2u, 42), 42},
    };
    // Two cases add up only in 32-bit arithmetic: 40 + 0xFFFFFFF2 wraps to the claimed 26, and 40
    // + 16 + 0xFFFFFFF0 + 2 wraps to the claimed 42.
    for (const Case& c : cases) {
        CRequestPacket p;
        EXPECT_FALSE(p.CopyFrom(c.bytes.data(), c.available)) << c.what;
        // A refused packet has to read as empty, with nothing kept from the bytes it looked at.
        EXPECT_EQ(p.TotalSize(), 0u) << c.what;
        EXPECT_EQ(p.FirstRequest(), 0) << c.what;
    }
    // More bytes than the packet says are fine; only the packet is taken.
    auto ok = Header(42, 40, 0, 520, 0, 2, 64);
    ok[40] = 7;
    CRequestPacket p;
    ASSERT_TRUE(p.CopyFrom(ok.data(), ok.size()));
    EXPECT_EQ(p.TotalSize(), 42u);
    EXPECT_EQ(p.FirstRequest(), 0);  // neither 9 nor 8
}

}  // namespace
