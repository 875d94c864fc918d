// x86-64 form of the hardware float rows: F16C's vector conversions, eight channels (two
// pixels) per instruction. Only these functions are compiled for AVX and F16C, and they run
// only after the CPU (and the system's saving of the wide registers) has been checked, so the
// program still runs on a processor without them.
//
// Narrowing with the rounding given in the instruction (nearest, ties to even) is the scalar
// narrowing for every one of the 2^32 float patterns, NaNs included (sign, top ten payload bits,
// quiet bit set), and ignores flush-to-zero, denormals-are-zero and the rounding mode. Widening
// is exact too, but the instruction quiets a signalling NaN that the table widening keeps as it
// is: groups holding one take the scalar path.
#include <immintrin.h>

#include "ChannelCodec.h"
#include "FloatRows.h"

namespace fringelux::detail {
namespace {

// Float lanes within each pixel (four lanes): ARGB to RGBA and back.
constexpr int kArgbToRgba = _MM_SHUFFLE(0, 3, 2, 1);
constexpr int kRgbaToArgb = _MM_SHUFFLE(2, 1, 0, 3);

template <class Src, bool kReorder>
[[gnu::target("avx,f16c")]] void intoGpu(const Src* in, dv::PixHalf* out, int count) {
    const auto* floats = reinterpret_cast<const float*>(in);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m256 front = _mm256_loadu_ps(floats + 4 * x);
        __m256 back = _mm256_loadu_ps(floats + 4 * x + 8);
        if constexpr (kReorder) {
            front = _mm256_permute_ps(front, kArgbToRgba);
            back = _mm256_permute_ps(back, kArgbToRgba);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm256_cvtps_ph(front, _MM_FROUND_TO_NEAREST_INT));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2),
                         _mm256_cvtps_ph(back, _MM_FROUND_TO_NEAREST_INT));
    }
    const IntoGpuPixel<Src> pixel{};
    for (; x < count; ++x) {
        pixel(in[x], out[x]);
    }
}

// All-ones in the 16-bit lanes that hold a signalling NaN (exponent all ones, quiet bit clear,
// payload not zero).
[[gnu::target("avx,f16c")]] inline __m128i signallingNans(__m128i halves) {
    const __m128i magnitude = _mm_and_si128(halves, _mm_set1_epi16(0x7FFF));
    return _mm_and_si128(_mm_cmpgt_epi16(magnitude, _mm_set1_epi16(0x7C00)),
                         _mm_cmplt_epi16(magnitude, _mm_set1_epi16(0x7E00)));
}

template <class Dst, bool kReorder>
[[gnu::target("avx,f16c")]] void fromGpu(const dv::PixHalf* in, Dst* out, int count) {
    auto* floats = reinterpret_cast<float*>(out);
    const FromGpuPixel<Dst> pixel{};
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 2));
        if (_mm_movemask_epi8(_mm_or_si128(signallingNans(front), signallingNans(back))) != 0) {
            for (int k = x; k < x + 4; ++k) {
                pixel(in[k], out[k]);
            }
            continue;
        }
        __m256 frontFloats = _mm256_cvtph_ps(front);
        __m256 backFloats = _mm256_cvtph_ps(back);
        if constexpr (kReorder) {
            frontFloats = _mm256_permute_ps(frontFloats, kRgbaToArgb);
            backFloats = _mm256_permute_ps(backFloats, kRgbaToArgb);
        }
        _mm256_storeu_ps(floats + 4 * x, frontFloats);
        _mm256_storeu_ps(floats + 4 * x + 8, backFloats);
    }
    for (; x < count; ++x) {
        pixel(in[x], out[x]);
    }
}

bool cpuHasF16c() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0 && __builtin_cpu_supports("f16c") != 0;
}

}  // namespace

const FloatRowKernels* hardwareFloatRows() {
    static constexpr FloatRowKernels kF16c{"f16c", &intoGpu<ae::Pix32, true>, &intoGpu<dv::Pix32, false>,
                                           &fromGpu<ae::Pix32, true>, &fromGpu<dv::Pix32, false>};
    static const bool supported = cpuHasF16c();
    return supported ? &kF16c : nullptr;
}

}  // namespace fringelux::detail
