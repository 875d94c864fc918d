#pragma once
// `qv::gpu::FrameResourcePool`: the large per-frame objects of the frame render function kept
// between frames of one size and format.
//
// Contract: a `FrameResources` set holds the source and target textures of one frame size and
// texture format (the target keeps its read-back staging buffer, see texture.h) and the two
// host pixel arrays of that size. `checkout` hands a set to one frame alone: an idle set of the
// same size and format when the pool has one, otherwise a new one made through the session
// (its creation errors are thrown as `RenderSession::createTexture` throws them, before
// anything is kept). The set goes back to the pool when the `Lease` dies. Any thread may check
// sets out and return them at once; frames rendering at the same time always hold different
// sets. Idle sets are bounded (`FrameResourceLimits`): at most `maxIdleSets`, and beyond
// `maxIdleBytes` only the most recently returned set is kept; the longest idle go first.
// `clear` releases every idle set, and a set that is out at that moment is released when it
// comes back instead of being kept: the engine calls it when the device is lost and before it
// releases the device, so no set outlives its device by more than the frame that holds it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "pix_half.h"
#include "texture.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

class RenderSession;

struct FrameResources {
    int width = 0;
    int height = 0;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    Texture input;
    Texture output;
    // width x height pixels each; their contents are whatever the last frame left.
    std::unique_ptr<qv::dv::PixHalf[]> upload;
    std::unique_ptr<qv::dv::PixHalf[]> readback;

    // Memory the set holds on the device and in the host arrays (staging buffer included).
    [[nodiscard]] std::uint64_t bytes() const;
};

struct FrameResourceLimits {
    // Enough for a host rendering on several threads at once.
    std::size_t maxIdleSets = 8;
    // Three idle 4K sets; a single larger set (8K) is still kept alone.
    std::uint64_t maxIdleBytes = std::uint64_t{1} << 30;
};

class FrameResourcePool {
public:
    // One frame's use of a set; gives it back to the pool when it dies.
    class Lease {
    public:
        Lease(FrameResourcePool& pool, std::unique_ptr<FrameResources> set, std::uint64_t epoch) noexcept
            : pool_(&pool), set_(std::move(set)), epoch_(epoch) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;

        FrameResources& operator*() const noexcept { return *set_; }
        FrameResources* operator->() const noexcept { return set_.get(); }

    private:
        FrameResourcePool* pool_;
        std::unique_ptr<FrameResources> set_;
        std::uint64_t epoch_;
    };

    explicit FrameResourcePool(FrameResourceLimits limits = {}) : limits_(limits) {}
    FrameResourcePool(const FrameResourcePool&) = delete;
    FrameResourcePool& operator=(const FrameResourcePool&) = delete;

    // A set for frames of width x height in `format`, made on `session`'s engine when none is idle.
    [[nodiscard]] Lease checkout(RenderSession& session, int width, int height, WGPUTextureFormat format);
    void clear();
    // Sets kept idle now.
    [[nodiscard]] std::size_t idleCount();

private:
    void giveBack(std::unique_ptr<FrameResources> set, std::uint64_t epoch);

    const FrameResourceLimits limits_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<FrameResources>> idle_;  // the most recently returned last
    std::uint64_t epoch_ = 0;                            // advanced by every clear
};

}  // namespace qv::gpu
