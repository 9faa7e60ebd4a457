// The blend row kernels, compiled once per instruction set and picked at run time. Every lane
// gives the bytes the scalar formulas give: the division of the over blend goes through a
// reciprocal raised just enough that truncation lands on the exact quotient for every byte mix.
#include "engine/pixel/blend_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/pixel/blend_rows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace engine {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// (t + (t >> 8)) >> 8 of t = x * w + bias: the rounded x * w / 255 of Mul255 for x >= 0.
template <class D> HWY_INLINE hn::Vec<D> Div255(D d, hn::Vec<D> t)
{
    (void)d;
    return hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t)));
}

void BlendRow3Impl(
    const std::uint8_t* lower, const std::uint8_t* upper, const std::uint8_t* weight, std::uint8_t* dest, int count)
{
    // 16-bit lanes: |a - b| x w + 128 stays below 65536. Mul255 of a negative difference
    // rounds ties the other way, which a bias of 127 in place of 128 gives.
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::RebindToSigned<decltype(d16)> ds16; // bytes narrow from signed lanes
    const int N = static_cast<int>(hn::Lanes(d16));
    const auto bias = hn::Set(d16, 128);
    int p = 0;
    for (; p + N <= count; p += N) {
        hn::Vec<decltype(d8)> l8[3], u8[3], o8[3];
        hn::LoadInterleaved3(d8, lower + 3 * p, l8[0], l8[1], l8[2]);
        hn::LoadInterleaved3(d8, upper + 3 * p, u8[0], u8[1], u8[2]);
        const auto w = hn::PromoteTo(d16, hn::LoadU(d8, weight + p));
        for (int k = 0; k < 3; ++k) {
            const auto a = hn::PromoteTo(d16, u8[k]);
            const auto b = hn::PromoteTo(d16, l8[k]);
            const auto below = hn::Lt(a, b);
            const auto diff = hn::Sub(hn::Max(a, b), hn::Min(a, b));
            // Adding an all-ones lane takes one off the bias.
            const auto r = Div255(d16, hn::Add(hn::Add(hn::Mul(diff, w), bias), hn::VecFromMask(d16, below)));
            o8[k] = hn::DemoteTo(d8, hn::BitCast(ds16, hn::IfThenElse(below, hn::Sub(b, r), hn::Add(b, r))));
        }
        hn::StoreInterleaved3(o8[0], o8[1], o8[2], d8, dest + 3 * p);
    }
    for (; p < count; ++p)
        for (int k = 0; k < 3; ++k)
            dest[3 * p + k] = Blend255(upper[3 * p + k], lower[3 * p + k], weight[p]);
}

void OverRow3Impl(const std::uint8_t* lower, const std::uint8_t* lowerAlpha, const std::uint8_t* upper,
    const std::uint8_t* strength, std::uint8_t* dest, std::uint8_t* coverage, int count)
{
    const hn::ScalableTag<float> df;
    const hn::Rebind<std::int32_t, decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const int N = static_cast<int>(hn::Lanes(df));
    const auto full = hn::Set(di, 255);
    const auto bias = hn::Set(di, 128);
    const auto one = hn::Set(di, 1);
    // 1 + 2^-21: the product of a mix (at most 255 n) and the raised reciprocal of n then
    // truncates to the exact quotient for every n up to 255.
    const auto raise = hn::Set(df, 1.0f + 1.0f / 2097152.0f);
    int p = 0;
    for (; p + N <= count; p += N) {
        hn::Vec<decltype(d8)> l8[3], u8[3], o8[3];
        hn::LoadInterleaved3(d8, lower + 3 * p, l8[0], l8[1], l8[2]);
        hn::LoadInterleaved3(d8, upper + 3 * p, u8[0], u8[1], u8[2]);
        const auto a1 = hn::PromoteTo(di, hn::LoadU(d8, lowerAlpha + p));
        const auto s = hn::PromoteTo(di, hn::LoadU(d8, strength + p));
        const auto n = hn::Add(a1, Div255(di, hn::Add(hn::Mul(hn::Sub(full, a1), s), bias)));
        // Where nothing covers the pixel (n = 0, so s = 0) a divisor of 1 keeps the lower byte.
        const auto divisor = hn::Max(n, one);
        const auto lowerShare = hn::Sub(divisor, s);
        const auto reciprocal = hn::Mul(hn::Div(hn::Set(df, 1.0f), hn::ConvertTo(df, divisor)), raise);
        for (int k = 0; k < 3; ++k) {
            const auto mix = hn::Add(
                hn::Mul(hn::PromoteTo(di, l8[k]), lowerShare), hn::Mul(hn::PromoteTo(di, u8[k]), s));
            o8[k] = hn::DemoteTo(d8, hn::ConvertTo(di, hn::Mul(hn::ConvertTo(df, mix), reciprocal)));
        }
        hn::StoreInterleaved3(o8[0], o8[1], o8[2], d8, dest + 3 * p);
        if (coverage)
            hn::StoreU(hn::DemoteTo(d8, n), d8, coverage + p);
    }
    for (; p < count; ++p) {
        const int s = strength[p];
        const int n = OverCoverage(lowerAlpha[p], s);
        for (int k = 0; k < 3; ++k)
            dest[3 * p + k] = OverByte(lower[3 * p + k], upper[3 * p + k], s, n);
        if (coverage)
            coverage[p] = static_cast<std::uint8_t>(n);
    }
}

int RunEndImpl(const std::uint8_t* row, int from, int end, std::uint8_t value)
{
    const hn::ScalableTag<std::uint8_t> d;
    const int N = static_cast<int>(hn::Lanes(d));
    const auto v = hn::Set(d, value);
    int x = from;
    for (; x + N <= end; x += N) {
        const intptr_t first = hn::FindFirstTrue(d, hn::Ne(hn::LoadU(d, row + x), v));
        if (first >= 0)
            return x + static_cast<int>(first);
    }
    while (x < end && row[x] == value)
        ++x;
    return x;
}

int NextFullOrClearImpl(const std::uint8_t* row, int from, int end)
{
    const hn::ScalableTag<std::uint8_t> d;
    const int N = static_cast<int>(hn::Lanes(d));
    // Adding 1 turns 255 into 0 and 0 into 1: both then lie below 2.
    const auto one = hn::Set(d, 1), two = hn::Set(d, 2);
    int x = from;
    for (; x + N <= end; x += N) {
        const intptr_t first = hn::FindFirstTrue(d, hn::Lt(hn::Add(hn::LoadU(d, row + x), one), two));
        if (first >= 0)
            return x + static_cast<int>(first);
    }
    while (x < end && row[x] != 0 && row[x] != 255)
        ++x;
    return x;
}

} // namespace HWY_NAMESPACE
} // namespace engine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace engine {

HWY_EXPORT(BlendRow3Impl);
HWY_EXPORT(OverRow3Impl);
HWY_EXPORT(RunEndImpl);
HWY_EXPORT(NextFullOrClearImpl);

void BlendRow3(
    const std::uint8_t* lower, const std::uint8_t* upper, const std::uint8_t* weight, std::uint8_t* dest, int count)
{
    HWY_DYNAMIC_DISPATCH(BlendRow3Impl)(lower, upper, weight, dest, count);
}

void OverRow3(const std::uint8_t* lower, const std::uint8_t* lowerAlpha, const std::uint8_t* upper,
    const std::uint8_t* strength, std::uint8_t* dest, std::uint8_t* coverage, int count)
{
    HWY_DYNAMIC_DISPATCH(OverRow3Impl)(lower, lowerAlpha, upper, strength, dest, coverage, count);
}

int RunEnd(const std::uint8_t* row, int from, int end, std::uint8_t value)
{
    return HWY_DYNAMIC_DISPATCH(RunEndImpl)(row, from, end, value);
}

int NextFullOrClear(const std::uint8_t* row, int from, int end)
{
    return HWY_DYNAMIC_DISPATCH(NextFullOrClearImpl)(row, from, end);
}

} // namespace engine
#endif
