#pragma once
// The row-parallel loop that drives the per-pixel converters.
//
// Contract of `iterateParallelRaw` (every platform form keeps it; only the scheduling of the rows
// is platform code, in platform/<os>/RowScheduler.cpp):
// 1. It returns true, calling nothing and writing nothing, when `src`, `dst` or `fn` is null,
//    `width` < 1, `height` < 1, or a row-byte count does not give rows that can be walked: its
//    stride is shorter than `width` pixels of its type, or the last row would lie further from
//    the first than an address offset reaches. A count above PTRDIFF_MAX is a negative stride
//    (rows going down in memory), which is how the render function passes a host's signed row
//    bytes on; its length is what is compared.
// 2. Otherwise it runs one work item per row, concurrently. Row y calls
//    fn(refcon, x, y, in, out) for x = 0 .. width - 1 in order, with `in` at
//    src + y x srcRowBytes + x x sizeof(Src) and `out` at dst + y x dstRowBytes + x x sizeof(Dst)
//    (the products taken as signed offsets). The per-pixel result is ignored. Bytes past `width`
//    pixels of a row are never touched.
// 3. It returns false once every row is done; the calling thread waits for them.
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fringelux::detail {

// Runs task(context, y) for y = 0 .. rows - 1 on worker threads and returns when all are done.
void forEachRowParallel(int rows, void (*task)(void* context, int y), void* context);

// `rowBytes` as the signed step from one row to the next, or 0 when `height` rows of
// `rowLength` bytes cannot be walked with it (see the contract above).
inline std::ptrdiff_t rowStride(std::size_t rowBytes, std::size_t rowLength, int height) {
    const auto stride = static_cast<std::ptrdiff_t>(rowBytes);  // two's complement
    const std::size_t length = stride < 0 ? std::size_t{0} - rowBytes : rowBytes;
    if (length < rowLength) {
        return 0;
    }
    constexpr auto kReach = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const auto steps = static_cast<std::size_t>(height - 1);
    if (rowLength > kReach || (steps != 0 && length > (kReach - rowLength) / steps)) {
        return 0;
    }
    return stride;
}

}  // namespace fringelux::detail

// The loop with a whole row per call: rowFn(int y, const Src* in, Dst* out, int width) gets
// `in` at src + y x srcRowBytes and `out` at dst + y x dstRowBytes, and must convert the
// row's pixels in place of width calls of a per-pixel function. Same checks, same split.
template <class Src, class Dst, class RowFn>
bool iterateParallelRows(const RowFn& rowFn, const void* src, std::size_t srcRowBytes, void* dst,
                         std::size_t dstRowBytes, int width, int height) {
    if (src == nullptr || dst == nullptr || width < 1 || height < 1) {
        return true;
    }
    const auto columns = static_cast<std::size_t>(width);
    const std::ptrdiff_t srcStride = fringelux::detail::rowStride(srcRowBytes, columns * sizeof(Src), height);
    const std::ptrdiff_t dstStride = fringelux::detail::rowStride(dstRowBytes, columns * sizeof(Dst), height);
    if (srcStride == 0 || dstStride == 0) {
        return true;
    }

    struct Job {
        const RowFn* rowFn;
        const std::uint8_t* src;
        std::ptrdiff_t srcStride;
        std::uint8_t* dst;
        std::ptrdiff_t dstStride;
        int width;
    };
    Job job{&rowFn,    static_cast<const std::uint8_t*>(src),
            srcStride, static_cast<std::uint8_t*>(dst),
            dstStride, width};

    fringelux::detail::forEachRowParallel(
        height,
        [](void* context, int y) {
            const Job& j = *static_cast<const Job*>(context);
            const auto row = static_cast<std::ptrdiff_t>(y);
            (*j.rowFn)(y, reinterpret_cast<const Src*>(j.src + row * j.srcStride),
                       reinterpret_cast<Dst*>(j.dst + row * j.dstStride), j.width);
        },
        &job);
    return false;
}

// The same loop with the per-pixel function as any callable of that signature, so that it can
// be inlined into the row; `iterateParallelRaw` is this loop with a function pointer.
template <class Src, class Dst, class PixelFn>
bool iterateParallel(const PixelFn& fn, void* refcon, const void* src, std::size_t srcRowBytes, void* dst,
                     std::size_t dstRowBytes, int width, int height) {
    return iterateParallelRows<Src, Dst>(
        [&fn, refcon](int y, const Src* in, Dst* out, int columns) {
            // The source is read-only; the per-pixel signature takes a mutable pointer.
            auto* source = const_cast<Src*>(in);
            for (int x = 0; x < columns; ++x) {
                fn(refcon, x, y, source + x, out + x);
            }
        },
        src, srcRowBytes, dst, dstRowBytes, width, height);
}

template <class Src, class Dst>
bool iterateParallelRaw(bool (*fn)(void*, int, int, Src*, Dst*), void* refcon, const void* src,
                        std::size_t srcRowBytes, void* dst, std::size_t dstRowBytes, int width, int height) {
    if (fn == nullptr) {
        return true;
    }
    return iterateParallel<Src, Dst>(fn, refcon, src, srcRowBytes, dst, dstRowBytes, width, height);
}
