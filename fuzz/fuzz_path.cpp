// The path file: the input read as "[PATH]" blocks; every block accepted must write back to a
// text that reads the same (coordinates truncated), and turn into a curve and a mask.
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const engine::PathReadResult read
        = engine::PathReadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const engine::PathRecord& block : read.blocks) {
        if (block.points.empty())
            __builtin_trap();
        const engine::PathReadResult again = engine::PathReadText(engine::PathWriteText(block));
        if (!again.failure.empty() || again.blocks.size() != 1
            || again.blocks[0].points.size() != block.points.size() || again.blocks[0].state != block.state)
            __builtin_trap();
        for (std::size_t i = 0; i < block.points.size(); ++i) {
            const engine::PathPoint& was = block.points[i];
            const engine::PathPoint& now = again.blocks[0].points[i];
            if (now.type != was.type || now.x != std::trunc(was.x) || now.y != std::trunc(was.y))
                __builtin_trap();
        }
        engine::BezierCurve* curve = engine::BezierFromPath(&block);
        if (!curve)
            __builtin_trap();
        if (engine::PathFromBezier(curve).size() != block.points.size())
            __builtin_trap();
        engine::BezierConvertToMaskSized(curve, 40, 30, nullptr, engine::kBezierSubdivisions, true);
        engine::BezierCurveDelete(curve);
    }
    return 0;
}
