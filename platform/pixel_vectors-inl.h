// Vector loads and stores of 8-bit channel values as wider numbers, for the pixel kernels that Highway
// compiles once per instruction set. Included after <hwy/highway.h> in each such file, once per target.
#if defined(TESS_PLATFORM_PIXEL_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TESS_PLATFORM_PIXEL_VECTORS_INL_H_
#undef TESS_PLATFORM_PIXEL_VECTORS_INL_H_
#else
#define TESS_PLATFORM_PIXEL_VECTORS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D> HWY_INLINE hn::Vec<D> LoadBytes(D d, const std::uint8_t* p)
{
    const hn::Rebind<std::int32_t, D> di;
    const hn::Rebind<std::uint8_t, D> du8;
    return hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du8, p)));
}

// `v >= 0` is false for a value that is no number, which so becomes 0.
template <class D> HWY_INLINE hn::Vec<D> LimitToChannel(D d, hn::Vec<D> v)
{
    return hn::Min(hn::IfThenElseZero(hn::Ge(v, hn::Zero(d)), v), hn::Set(d, 255.0));
}

// Truncates values already limited to 0 .. 255.
template <class D> HWY_INLINE void StoreAsBytes(D d, hn::Vec<D> v, std::uint8_t* p)
{
    (void)d;
    const hn::Rebind<std::int32_t, D> di;
    const hn::Rebind<std::uint8_t, D> du8;
    hn::StoreU(hn::DemoteTo(du8, hn::DemoteTo(di, v)), du8, p);
}

} // namespace HWY_NAMESPACE
} // namespace platform
HWY_AFTER_NAMESPACE();

#endif
