/*
 * Computes on the CPU, in double precision, the frame that the GPU pass is expected to produce.
 * For each pixel and colour channel, modelChromatic averages samples taken along a line through
 * the frame centre. Each sample passes through the edge-mode check, then a bilinear blend of four
 * texels whose indices are wrapped one by one. Nothing is kept between calls, so a result depends
 * only on the frame and the uniforms. A separate helper measures how steep a frame is, which
 * callers can use to set a tolerance.
 */
#include "ShaderModel.h"

#include <algorithm>
#include <cmath>

namespace effecttest {
namespace {

int wrapIndex(int i, int size, std::uint32_t edgeMode) {
    switch (edgeMode) {
        case 1: {  // mirror repeat
            // With size 4 the period is 8: index 4 gives 3, and -1 becomes 7, then 0, so the edge
            // texel appears twice in a row.
            const int period = 2 * size;
            int t = i % period;
            // The remainder of a negative number is negative in C++, so it is moved into range
            // first.
            if (t < 0) {
                t += period;
            }
            return t >= size ? period - 1 - t : t;
        }
        case 3: {  // repeat
            int t = i % size;
            return t < 0 ? t + size : t;
        }
        default:  // clamp to edge (also Transparency inside the frame and unknown modes)
            return std::clamp(i, 0, size - 1);
    }
}

Rgba bilinear(const Frame& f, double cx, double cy, std::uint32_t edgeMode) {
    // Texel centres lie at half positions: with width 4, cx = 0.375 gives u = 1, exactly texel 1.
    const double u = cx * f.width - 0.5;
    const double v = cy * f.height - 0.5;
    // Rounding must go down, not toward zero: u = -0.5 needs texels -1 and 0.
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const double au = u - fu;
    const double av = v - fv;
    const int i0 = static_cast<int>(fu);
    const int j0 = static_cast<int>(fv);
    const int xs[2] = {wrapIndex(i0, f.width, edgeMode), wrapIndex(i0 + 1, f.width, edgeMode)};
    const int ys[2] = {wrapIndex(j0, f.height, edgeMode), wrapIndex(j0 + 1, f.height, edgeMode)};
    const double wx[2] = {1.0 - au, au};
    const double wy[2] = {1.0 - av, av};
    Rgba sum;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const Rgba& p = f.at(xs[i], ys[j]);
            const double weight = wx[i] * wy[j];
            sum.r += p.r * weight;
            sum.g += p.g * weight;
            sum.b += p.b * weight;
            sum.a += p.a * weight;
        }
    }
    return sum;
}

Rgba sampleTex(const Frame& f, double cx, double cy, std::uint32_t edgeMode) {
    // Positions exactly on the border still count as inside.
    if (edgeMode == 0 && (cx < 0.0 || cx > 1.0 || cy < 0.0 || cy > 1.0)) {
        return {};
    }
    return bilinear(f, cx, cy, edgeMode);
}

double signedPower(double d, double power) {
    // Zero stays zero even for power 0, where pow would give 1.
    if (d == 0.0) {
        return 0.0;
    }
    return (d < 0 ? -1.0 : 1.0) * std::pow(std::abs(d), power);
}

}  // namespace

Frame modelChromatic(const Frame& input, const FringeluxUniforms& u) {
    Frame out{input.width, input.height, std::vector<Rgba>(input.pixels.size())};
    // With zero samples the inner loop never runs, so nothing is divided and the pixel stays
    // transparent black.
    const int n = static_cast<int>(u.samples);
    const auto strength = static_cast<double>(u.strength);
    const auto overlap = static_cast<double>(u.overlap);
    const auto power = static_cast<double>(u.power);
    const double count = static_cast<double>(u.samples);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const double uvx = (x + 0.5) / input.width;
            const double uvy = (y + 0.5) / input.height;
            const double diffX = signedPower(uvx - 0.5, power);
            const double diffY = signedPower(uvy - 0.5, power);
            Rgba acc[3];
            for (int c = 0; c < 3; ++c) {
                // For red, green and blue this gives 0, 0.5, 1 for direction 1, then -1, -0.5, 0
                // for direction 2, and -1, 0, 1 otherwise.
                const double k = u.direction == 1 ? c * 0.5 : u.direction == 2 ? (c - 2) * 0.5 : c - 1.0;
                for (int i = 0; i < n; ++i) {
                    // Four samples give the offsets 0.5, 0.25, 0 and -0.25, so the spread is not
                    // symmetric.
                    const double t = strength * (k * overlap + (static_cast<double>(n - i) / count - 0.5));
                    const double th = std::tanh(t);
                    const Rgba s = sampleTex(input, uvx - diffX * th, uvy - diffY * th, u.border_type);
                    acc[c].r += s.r / count;
                    acc[c].g += s.g / count;
                    acc[c].b += s.b / count;
                    acc[c].a += s.a / count;
                }
            }
            out.at(x, y) = {acc[0].r, acc[1].g, acc[2].b, (acc[0].a + acc[1].a + acc[2].a) / 3.0};
        }
    }
    return out;
}

double largestNeighbourStep(const Frame& frame) {
    double step = 0.0;
    const auto compare = [&step](const Rgba& a, const Rgba& b) {
        step = std::max(
            {step, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    };
    // Looking only right and down visits each pair once; a single pixel gives 0.
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (x + 1 < frame.width) {
                compare(frame.at(x, y), frame.at(x + 1, y));
            }
            if (y + 1 < frame.height) {
                compare(frame.at(x, y), frame.at(x, y + 1));
            }
        }
    }
    return step;
}

}  // namespace effecttest
