// Fuzzes what a host hands the plug-in for a frame, without the GPU:
// - parameter values of every kind (any 32-bit integer, any double bit pattern, missing or failing
//   parameters) through the After Effects and the OpenFX sources and the framework's fetch: what
//   reaches the uniforms must lie inside the table's declared ranges;
// - frame geometry (sizes, row bytes of either sign, formats known and unknown) and pixel contents
//   (NaN and infinities included) through the conversions into and out of the half-float array:
//   a call is refused exactly when its rows cannot be walked inside the frame, a refused call
//   writes nothing, and an accepted one touches no byte outside the pixels of its rows. Every
//   frame is an exact-sized heap allocation, so AddressSanitizer reports the first byte beyond it.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "AESource.h"
#include "FringeluxUniforms.h"
#include "OFXSource.h"
#include "ParamTable.h"
#include "PixelConversion.h"
#include "PixelFormat.h"
#include "Pixels.h"
#include "UParams.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// ---- Parameter values ------------------------------------------------------------------------

// A member the fetch wrote must lie inside its entry's range; one whose read failed keeps the 0
// of the zeroed block.
template <class Entry>
void requireHeld(const Entry& entry, const FringeluxUniforms& u, bool readFailed) {
    if constexpr (requires { entry.member; }) {
        const auto value = u.*entry.member;
        if (readFailed) {
            require(value == 0);
            return;
        }
        using Value = std::remove_cv_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, float>) {
            require(!std::isnan(value));
            require(value >= up::uniformValue(entry, entry.validMin));
            require(value <= up::uniformValue(entry, entry.validMax));
        } else if constexpr (requires { entry.choices; }) {
            require(value < static_cast<Value>(up::choiceCount(entry.choices)));
        } else {
            const auto host = static_cast<std::int32_t>(value);
            require(host >= entry.validMin && host <= entry.validMax);
        }
    }
}

template <class Set, class Failed>
void requireAllHeld(const Set& set, const FringeluxUniforms& u, Failed failed) {
    std::apply([&](const auto&... entry) { (requireHeld(entry, u, failed(entry)), ...); }, set.entries());
    // The largest declared setting bounds the pass's loop count.
    require(u.samples <= static_cast<std::uint32_t>(fringelux::params::kSamplesMax));
}

double anyDouble(FuzzedDataProvider& input) {
    return std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
}

// What the After Effects host holds for each parameter index (1 to 8) of one frame.
struct AeParams {
    PF_ParamDefUnion values[9]{};
    bool failing[9]{};
};

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* def) {
    const auto* params = reinterpret_cast<const AeParams*>(ref);
    if (index < 1 || index > 8) {
        return PF_Err_INVALID_INDEX;
    }
    if (params->failing[index]) {
        return PF_Err_OUT_OF_MEMORY;
    }
    def->u = params->values[index];
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr, PF_ParamDef*) {
    return PF_Err_NONE;
}

void fetchFromAfterEffects(FuzzedDataProvider& input) {
    // The table as parameter set-up leaves it: host indices 1 to 8 in table order.
    static const auto table = [] {
        auto set = fringelux::params::makeAeParams();
        std::int32_t index = 1;
        std::apply([&](auto&... entry) { ((entry.handle = index++), ...); }, set.entries());
        return set;
    }();
    AeParams params;
    for (int index = 1; index <= 8; ++index) {
        params.failing[index] = input.ConsumeProbability<float>() < 0.1f;
    }
    params.values[3].sd.value = input.ConsumeIntegral<A_long>();    // Samples
    params.values[4].fd.value = input.ConsumeIntegral<PF_Fixed>();  // Strength, 16.16
    params.values[5].fd.value = input.ConsumeIntegral<PF_Fixed>();  // Separation, 16.16
    params.values[6].fs_d.value = anyDouble(input);                 // Edge Attraction Power
    params.values[7].pd.value = input.ConsumeIntegral<A_long>();    // Direction, 1-based
    params.values[8].pd.value = input.ConsumeIntegral<A_long>();    // Edge Mode, 1-based

    PF_InData in{};
    in.effect_ref = reinterpret_cast<PF_ProgPtr>(&params);
    in.inter.checkout_param = checkoutParam;
    in.inter.checkin_param = checkinParam;
    FringeluxUniforms u{};
    table.fetch(up::AESource::over(&in, nullptr), u);
    requireAllHeld(table, u, [&](const auto& entry) { return params.failing[entry.handle]; });
}

// An OpenFX instance as the source reads it: a value per unique name, or no such parameter.
struct OfxInstance {
    int samples = 0, direction = 0, edgeMode = 0;
    double strength = 0, separation = 0, power = 0;
    std::string missing;

    int getInt(const std::string& name, int& value) const {
        return lookup(name, value, {{"param_1_samples", samples}});
    }
    int getChoice(const std::string& name, int& value) const {
        return lookup(name, value, {{"param_11_direction", direction}, {"param_7_edge_mode", edgeMode}});
    }
    int getDouble(const std::string& name, double& value) const {
        return lookup(name, value,
                      {{"param_2_strength", strength},
                       {"param_10_separation", separation},
                       {"param_9_edge_attraction_power", power}});
    }

    template <class Value>
    int lookup(const std::string& name, Value& value,
               std::initializer_list<std::pair<const char*, Value>> known) const {
        if (name == missing) {
            return 1;
        }
        for (const auto& [key, held] : known) {
            if (name == key) {
                value = held;
                return 0;
            }
        }
        return 1;
    }
};

void fetchFromOpenFx(FuzzedDataProvider& input) {
    OfxInstance instance;
    instance.samples = input.ConsumeIntegral<int>();
    instance.direction = input.ConsumeIntegral<int>();
    instance.edgeMode = input.ConsumeIntegral<int>();
    instance.strength = anyDouble(input);
    instance.separation = anyDouble(input);
    instance.power = anyDouble(input);
    const char* const names[] = {"",
                                 "param_1_samples",
                                 "param_2_strength",
                                 "param_10_separation",
                                 "param_9_edge_attraction_power",
                                 "param_11_direction",
                                 "param_7_edge_mode"};
    instance.missing = names[input.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];

    FringeluxUniforms u{};
    fringelux::kOfxParams.fetch(up::BasicOFXSource<const OfxInstance>{instance}, u);
    requireAllHeld(fringelux::kOfxParams, u,
                   [&](const auto& entry) { return entry.uniqueName == instance.missing; });
}

// ---- Frame geometry --------------------------------------------------------------------------

constexpr std::size_t kLargestFrame = 1 << 20;  // bytes; larger accepted frames are not tried
constexpr std::uint8_t kGuard = 0xEE;

struct Geometry {
    PixelFormat format;
    int width, height;
    std::size_t rowBytes;  // a signed stride widened with its sign, or any size_t
};

Geometry anyGeometry(FuzzedDataProvider& input) {
    Geometry g{};
    g.format = static_cast<PixelFormat>(input.ConsumeIntegralInRange<int>(0, 9));
    g.width = input.ConsumeIntegralInRange<int>(-2, 48);
    g.height = input.ConsumeIntegralInRange<int>(-2, 48);
    const auto row =
        static_cast<std::int64_t>(g.width) * static_cast<std::int64_t>(pixelFormatBytes(g.format));
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {  // near a row of pixels, either way up, as hosts pad their rows
            const std::int64_t stride = row + input.ConsumeIntegralInRange<std::int64_t>(-20, 40);
            g.rowBytes = static_cast<std::size_t>(input.ConsumeBool() ? -stride : stride);
            break;
        }
        case 1:  // a host's signed 32-bit row bytes, widened with their sign
            g.rowBytes =
                static_cast<std::size_t>(static_cast<std::int64_t>(input.ConsumeIntegral<std::int32_t>()));
            break;
        default:  // anything a direct caller could pass
            g.rowBytes = input.ConsumeIntegral<std::size_t>();
            break;
    }
    return g;
}

// The distance between rows, whichever way they go.
std::size_t strideLength(const Geometry& g) {
    return static_cast<std::ptrdiff_t>(g.rowBytes) < 0 ? std::size_t{0} - g.rowBytes : g.rowBytes;
}

// What the conversions' contract says, worked out independently: the bytes from the lowest to
// the highest byte the rows' pixels occupy, or 0 when the rows cannot be walked.
std::size_t frameExtent(const Geometry& g) {
    const std::size_t bpp = pixelFormatBytes(g.format);
    if (bpp == 0 || g.width < 1 || g.height < 1) {
        return 0;
    }
    const std::size_t length = strideLength(g);
    const std::size_t row = static_cast<std::size_t>(g.width) * bpp;
    std::size_t steps = 0;
    std::size_t extent = 0;
    if (length < row || __builtin_mul_overflow(static_cast<std::size_t>(g.height - 1), length, &steps) ||
        __builtin_add_overflow(steps, row, &extent) || extent > static_cast<std::size_t>(PTRDIFF_MAX)) {
        return 0;
    }
    return extent;
}

// True for the bytes of a walkable frame that are pixels of a row, not padding between rows
// (offsets from the lowest row in memory, which is row 0 or, for a negative stride, the last).
bool isPixel(const Geometry& g, std::size_t offset) {
    return offset % strideLength(g) < static_cast<std::size_t>(g.width) * pixelFormatBytes(g.format);
}

void convertFrames(FuzzedDataProvider& input) {
    const Geometry g = anyGeometry(input);
    const std::size_t extent = frameExtent(g);
    const bool walkable = extent != 0;
    if (extent > kLargestFrame) {
        return;
    }
    // A refused call gets a small frame: if it were wrongly accepted, ASan would see it leave.
    const std::size_t frameBytes = walkable ? extent : 16;
    const std::size_t pixels =
        walkable ? static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) : 1;
    // Row 0 of a negative stride is the last row in memory.
    const bool downwards = static_cast<std::ptrdiff_t>(g.rowBytes) < 0;
    const std::size_t firstRow =
        walkable && downwards ? static_cast<std::size_t>(g.height - 1) * strideLength(g) : 0;

    const std::unique_ptr<std::uint8_t[]> host(new std::uint8_t[frameBytes]);
    const std::string contents = input.ConsumeRemainingBytesAsString();
    for (std::size_t i = 0; i < frameBytes; ++i) {
        host[i] = contents.empty() ? static_cast<std::uint8_t>(i)
                                   : static_cast<std::uint8_t>(contents[i % contents.size()]);
    }
    const std::unique_ptr<dv::PixHalf[]> gpu(new dv::PixHalf[pixels]);
    std::memset(gpu.get(), kGuard, pixels * sizeof(dv::PixHalf));

    const bool intoRefused =
        fringelux::convertToGPU(host.get() + firstRow, g.rowBytes, gpu.get(), g.width, g.height, g.format);
    require(intoRefused == !walkable);
    if (intoRefused) {
        for (std::size_t i = 0; i < pixels * sizeof(dv::PixHalf); ++i) {
            require(reinterpret_cast<const std::uint8_t*>(gpu.get())[i] == kGuard);
        }
    }

    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[frameBytes]);
    std::memset(out.get(), kGuard, frameBytes);
    const bool fromRefused =
        fringelux::convertFromGPU(gpu.get(), out.get() + firstRow, g.rowBytes, g.width, g.height, g.format);
    require(fromRefused == !walkable);
    for (std::size_t i = 0; i < frameBytes; ++i) {
        if (!walkable || !isPixel(g, i)) {
            require(out[i] == kGuard);  // padding between rows, and refused frames, stay as they were
        }
    }
    // 8-bit channels come back exactly.
    if (walkable && (g.format == PixelFormat::AE_U8_ARGB || g.format == PixelFormat::DV_U8_RGBA)) {
        for (std::size_t i = 0; i < frameBytes; ++i) {
            if (isPixel(g, i)) {
                require(out[i] == host[i]);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    fetchFromAfterEffects(input);
    fetchFromOpenFx(input);
    convertFrames(input);
    return 0;
}
