// x86-64 form of the hardware half rows: F16C's vector conversions, eight channels (two pixels)
// per instruction. Only these functions are compiled for AVX and F16C, and they run only after
// the CPU (and the system's saving of the wide registers) has been checked, so the program still
// runs on a processor without them.
//
// Narrowing with the rounding given in the instruction (nearest, ties to even) is the scalar
// narrowing for every one of the 2^32 float patterns, NaNs included (sign, top ten payload bits,
// quiet bit set), and ignores flush-to-zero, denormals-are-zero and the rounding mode. Widening
// is exact too, but the instruction quiets a signalling NaN that the table widening keeps as it
// is: groups holding one take the scalar path. Integer channels are converted exactly and
// scaled as the codec's tables were filled, in the same IEEE single-precision steps (division,
// multiplication, the added half, clamping and truncation); those round by the thread's mode,
// so every row runs in the default state and puts the caller's back afterwards.
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "ChannelCodec.h"
#include "HalfRows.h"
#include "VectorFloatState.h"

namespace fringelux::detail {
namespace {

// Float lanes within each pixel (four lanes): ARGB to RGBA and back.
constexpr int kArgbToRgba = _MM_SHUFFLE(0, 3, 2, 1);
constexpr int kRgbaToArgb = _MM_SHUFFLE(2, 1, 0, 3);

// Eight consecutive channels (two pixels) as floats, integers converted exactly.
[[gnu::target("avx,f16c")]] inline __m256 loadChannels(const float* channels) {
    return _mm256_loadu_ps(channels);
}
[[gnu::target("avx,f16c")]] inline __m256 loadChannels(const std::uint16_t* channels) {
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(channels));
    const __m128i low = _mm_cvtepu16_epi32(values);
    const __m128i high = _mm_cvtepu16_epi32(_mm_srli_si128(values, 8));
    return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
}
[[gnu::target("avx,f16c")]] inline __m256 loadChannels(const std::uint8_t* channels) {
    const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(channels));
    const __m128i low = _mm_cvtepu8_epi32(values);
    const __m128i high = _mm_cvtepu8_epi32(_mm_srli_si128(values, 4));
    return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
}

// The single-precision scaling of each channel rule (ChannelRule in PixelCaster.h).
[[gnu::target("avx,f16c")]] inline __m256 scale(U8Rule, __m256 v) {
    return _mm256_div_ps(v, _mm256_set1_ps(255.0f));
}
[[gnu::target("avx,f16c")]] inline __m256 scale(AeU16Rule, __m256 v) {
    return _mm256_mul_ps(v, _mm256_set1_ps(0.000030517578125f));
}
[[gnu::target("avx,f16c")]] inline __m256 scale(DvU16Rule, __m256 v) {
    return _mm256_div_ps(v, _mm256_set1_ps(65535.0f));
}
[[gnu::target("avx,f16c")]] inline __m256 scale(F32Rule, __m256 v) {
    return v;
}

template <class Src>
constexpr bool kArgb =
    std::is_same_v<Src, ae::Pix8> || std::is_same_v<Src, ae::Pix16> || std::is_same_v<Src, ae::Pix32>;

// Out of line, so that no arithmetic of a row moves across the state changes around it.
template <class Src>
[[gnu::target("avx,f16c"), gnu::noinline]] void narrowRow(const Src* in, dv::PixHalf* out, int count) {
    using Channel = std::remove_cvref_t<decltype(in->red)>;
    using Rule = typename ChannelRule<Src>::Rule;
    const auto* channels = reinterpret_cast<const Channel*>(in);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m256 front = scale(Rule{}, loadChannels(channels + 4 * x));
        __m256 back = scale(Rule{}, loadChannels(channels + 4 * x + 8));
        if constexpr (kArgb<Src>) {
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

// Floats: widened, groups with a signalling NaN by the table. Out of line like narrowRow.
template <class Dst>
[[gnu::target("avx,f16c"), gnu::noinline]] void widenRowToFloats(const dv::PixHalf* in, Dst* out, int count) {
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
        if constexpr (kArgb<Dst>) {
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

// clampTruncate of PixelCaster.h on eight lanes: truncation toward zero within 0..max. MAXPS
// gives its second operand when the first is a NaN, so a NaN, like anything not above zero,
// becomes 0.
[[gnu::target("avx,f16c")]] inline __m256i clampTruncate(__m256 value, float max) {
    const __m256 low = _mm256_max_ps(value, _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_min_ps(low, _mm256_set1_ps(max)));
}

// The way back of each integer channel rule, in the same single-precision steps.
[[gnu::target("avx,f16c")]] inline __m256i scaleBack(U8Rule, __m256 x) {
    return clampTruncate(_mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)),
                         255.0f);
}
[[gnu::target("avx,f16c")]] inline __m256i scaleBack(AeU16Rule, __m256 x) {
    return clampTruncate(_mm256_mul_ps(x, _mm256_set1_ps(32768.0f)), 32768.0f);
}
[[gnu::target("avx,f16c")]] inline __m256i scaleBack(DvU16Rule, __m256 x) {
    return clampTruncate(_mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)),
                         65535.0f);
}

// Eight 32-bit lanes, each within 0..65535, as eight 16-bit ones.
[[gnu::target("avx,f16c")]] inline __m128i packTo16(__m256i lanes) {
    return _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extractf128_si256(lanes, 1));
}

// Out of line like narrowRow. A NaN, signalling or not, ends as 0 either way.
template <class Dst>
[[gnu::target("avx,f16c"), gnu::noinline]] void widenRowToIntegers(const dv::PixHalf* in, Dst* out,
                                                                   int count) {
    using Channel = std::remove_cvref_t<decltype(out->red)>;
    using Rule = typename ChannelRule<Dst>::Rule;
    auto* channels = reinterpret_cast<Channel*>(out);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m256 front = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        __m256 back = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 2)));
        if constexpr (kArgb<Dst>) {
            front = _mm256_permute_ps(front, kRgbaToArgb);
            back = _mm256_permute_ps(back, kRgbaToArgb);
        }
        const __m128i front16 = packTo16(scaleBack(Rule{}, front));
        const __m128i back16 = packTo16(scaleBack(Rule{}, back));
        if constexpr (sizeof(Channel) == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(channels + 4 * x), _mm_packus_epi16(front16, back16));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(channels + 4 * x), front16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(channels + 4 * x + 8), back16);
        }
    }
    const FromGpuPixel<Dst> pixel{};
    for (; x < count; ++x) {
        pixel(in[x], out[x]);
    }
}

// Integer channels are scaled in single precision, which rounds by the thread's mode, and
// every conversion may raise exception flags the scalar path never raises: each row runs in
// the default floating-point state and puts the caller's back afterwards, flags included.
template <class In, class Out, void (*kRow)(const In*, Out*, int)>
void inDefaultFloatState(const In* in, Out* out, int count) {
    const DefaultVectorFloatState defaults;
    kRow(in, out, count);
}

template <class Src>
constexpr IntoGpuKernel<Src> kNarrow = &inDefaultFloatState<Src, dv::PixHalf, &narrowRow<Src>>;
template <class Dst>
constexpr FromGpuKernel<Dst> kWidenToInts = &inDefaultFloatState<dv::PixHalf, Dst, &widenRowToIntegers<Dst>>;
template <class Dst>
constexpr FromGpuKernel<Dst> kWidenToFloats = &inDefaultFloatState<dv::PixHalf, Dst, &widenRowToFloats<Dst>>;

bool cpuHasF16c() {
    __builtin_cpu_init();
    // F16C from CPUID leaf 1 (ECX bit 29) directly: not every compiler's feature test names it.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
    return __builtin_cpu_supports("avx") != 0 && f16c;
}

}  // namespace

const HalfRowKernels* hardwareHalfRows() {
    static constexpr HalfRowKernels kF16c{"f16c",
                                          kNarrow<ae::Pix8>,
                                          kNarrow<dv::Pix8>,
                                          kNarrow<ae::Pix16>,
                                          kNarrow<dv::Pix16>,
                                          kNarrow<ae::Pix32>,
                                          kNarrow<dv::Pix32>,
                                          kWidenToInts<ae::Pix8>,
                                          kWidenToInts<dv::Pix8>,
                                          kWidenToInts<ae::Pix16>,
                                          kWidenToInts<dv::Pix16>,
                                          kWidenToFloats<ae::Pix32>,
                                          kWidenToFloats<dv::Pix32>};
    static const bool supported = cpuHasF16c();
    return supported ? &kF16c : nullptr;
}

}  // namespace fringelux::detail
