// The byte stream over memory and over a file.
#include "app/imagefiles/ByteStream.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace app;

namespace {

const std::uint8_t kBytes[] = { 0x34, 0x12, 0x01, 0x02, 0x00, 0x00, 0xFF };

// Runs the same reads over the memory form and the file form.
template <typename Check> void ForBothForms(Check check)
{
    ByteStream memory;
    ByteStreamInit(&memory);
    ByteStreamAttachMemory(kBytes, sizeof kBytes, &memory);
    check(memory);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(kBytes, 1, sizeof kBytes, file);
    std::rewind(file);
    ByteStream onFile;
    ByteStreamInit(&onFile);
    ASSERT_EQ(ByteStreamAttachFile(file, &onFile), 1);
    check(onFile);
    ByteStreamClose(&onFile);
    std::fclose(file);
}

TEST(ByteStream, IntegerReadsInBothByteOrdersAndTheEnd)
{
    ForBothForms([](ByteStream& s) {
        EXPECT_EQ(ByteStreamSize(&s), 7);
        EXPECT_EQ(ByteStreamReadWordLE(&s), 0x1234);
        EXPECT_EQ(ByteStreamSeek(&s, 0, kSeekSet), 0);
        EXPECT_EQ(ByteStreamReadWordBE(&s), 0x3412);
        EXPECT_EQ(ByteStreamReadDwordLE(&s), 513u);
        EXPECT_EQ(ByteStreamTell(&s), 6);
        EXPECT_EQ(ByteStreamReadByte(&s), 255); // a real 0xFF byte
        EXPECT_FALSE(ByteStreamAtEnd(&s));
        EXPECT_EQ(ByteStreamReadByte(&s), -1); // nothing left: never 255
        EXPECT_TRUE(ByteStreamAtEnd(&s));
        EXPECT_EQ(ByteStreamReadWordLE(&s), 0xFFFF);
        EXPECT_EQ(ByteStreamReadWordBE(&s), 0xFFFF);
        EXPECT_EQ(ByteStreamReadDwordLE(&s), 0xFFFFFFFFu);
        // A partial value keeps the bytes that were there.
        EXPECT_EQ(ByteStreamSeek(&s, -1, kSeekEnd), 6);
        EXPECT_EQ(ByteStreamReadDwordLE(&s), 0xFFu);
    });
}

TEST(ByteStream, MemorySeeksStayInsideTheBlock)
{
    ByteStream s;
    ByteStreamInit(&s);
    ByteStreamAttachMemory(kBytes, sizeof kBytes, &s);
    EXPECT_EQ(ByteStreamSeek(&s, 7, kSeekSet), 7); // exactly the size is allowed
    std::uint8_t buffer[4];
    EXPECT_EQ(ByteStreamRead(&s, 4, buffer), 0u);
    EXPECT_TRUE(ByteStreamAtEnd(&s));
    EXPECT_EQ(ByteStreamSeek(&s, 2, kSeekSet), 2);
    EXPECT_FALSE(ByteStreamAtEnd(&s));
    EXPECT_EQ(ByteStreamSeek(&s, -8, kSeekEnd), -1);
    EXPECT_EQ(ByteStreamSeek(&s, -3, kSeekCur), -1);
    EXPECT_EQ(ByteStreamSeek(&s, 8, kSeekSet), -1);
    EXPECT_EQ(ByteStreamSeek(&s, 0x7FFFFFFF, kSeekCur), -1); // no overflow
    EXPECT_EQ(ByteStreamTell(&s), 2);
    EXPECT_EQ(ByteStreamRead(&s, 4, buffer), 4u);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(ByteStreamRead(&s, 4, buffer), 1u); // short read sets the flag
    EXPECT_TRUE(ByteStreamAtEnd(&s));
}

} // namespace
