// The engine's camera raw driver.
#include "FuzzInput.h"

#include "engine/core/DibImage.h"
#include "engine/core/RawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    engine::RawDecoderObject decoder;
    delete engine::LoadRawImage(decoder, fuzz::InputPath(data, size));
    return 0;
}
