// The engine's camera raw driver: the browser's thumbnail decode and the full decode of each input.
#include "FuzzInput.h"

#include "engine/core/DibImage.h"
#include "engine/core/RawFile.h"

#include <atomic>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::InputPath(data, size);
    const std::atomic<std::int32_t> running { 1 };
    platform::SIZE rawSize {};
    platform::SYSTEMTIME shot {};
    engine::RawDecoderObject thumbnails;
    delete engine::LoadRawImageEx(thumbnails, path, &running, &rawSize, &shot);
    engine::RawDecoderObject decoder;
    delete engine::LoadRawImage(decoder, path);
    return 0;
}
